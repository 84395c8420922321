// The widget font drawn from the content tool's atlas by the OpenGL device:
// a glyph's quad spans its whole cell height, so nothing of the glyph in the
// cell above may show along its top (it showed as a faint dash over "o", the
// cell under "_").

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formats/bmp_tga.h"
#include "formats/text_formats.h"
#include "gui/bitmap_font.h"
#include "gui/gui.h"
#include "platform/system.h"
#include "render/buffer_pool.h"
#include "render/texture_cache.h"
#include "support/captured_frame.h"
#include "support/temp_dir.h"
#include "support/test_device.h"

namespace {

constexpr UINT kSize = 128;

TEST(FontRender, AGlyphShowsNothingOfTheGlyphInTheCellAboveIt) {
    SetDialogsEnabled(false);
    ScopedGameDir dir;
    const content::FontAtlas atlas = content::RenderFontAtlas();
    const formats::Bytes tga = formats::WriteTga(atlas.image);
    dir.WriteFile("Data/GUI/Font.tga", std::string(tga.begin(), tga.end()));
    dir.WriteFile("Data/GUI/FontWidth.ini", formats::WriteFontWidths(atlas.widthTokens));

    HWND window = CreateGameWindow("Dunmarrow test", int(kSize), int(kSize), DefWindowProcA);
    ASSERT_NE(window, nullptr) << PlatformError();
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    IDirect3DDevice8* device = CreateWindowedTestDevice(d3d, window, kSize, kSize);
    ASSERT_NE(device, nullptr);
    device->CapturePresentedFrames(true);
    gTextureCache.BindDevice(d3d, device, D3DFMT_X8R8G8B8, window);
    gBufferPool.BindDevice(device, window);
    {
        BitmapFont font;
        font.Setup(128, 32, 32, 512, 256, 0.95f, "Font.tga", 0.8f, "Data//GUI//FontWidth.ini");
        font.CreateResources(device, false);

        // Magnified about three times: a bleeding cell edge is a row of pixels.
        const float x = 0.3f, y = 0.1f, size = 0.8f;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        font.DrawPlain("o", x, y, size, 0xFFFFFFFF);
        device->EndScene();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        CapturedFrame frame;
        ASSERT_TRUE(frame.Grab(device));

        const float width = font.MeasureText("o", size);
        const int left = int(x * kSize), right = int((x + width) * kSize);
        const int top = int(y * kSize), bottom = int((y + size) * kSize);
        int brightest = 0;
        for (int py = top; py < top + (bottom - top) / 8; ++py)
            for (int px = left; px <= right; ++px)
                brightest = std::max(brightest, frame.Pixel(UINT(px), UINT(py)).r);
        EXPECT_LE(brightest, 8) << "something of \"_\" shows over the \"o\"";
        // The "o" itself is drawn, in the middle of its quad.
        int ink = 0;
        for (int px = left; px <= right; ++px)
            ink = std::max(ink,
                           frame.Pixel(UINT(px), UINT((top + bottom) / 2 + (bottom - top) / 8)).r);
        EXPECT_GT(ink, 200);
        font.ReleaseResources();
    }
    gTextureCache.ReleaseAll();
    gBufferPool.ReleaseAll();
    gBufferPool.Unbind();
    gTextureCache.Unbind();
    device->Release();
    d3d->Release();
    DestroyWindow(window);
}

}  // namespace
