// The Direct3D object on OpenGL: adapter, modes, format checks and caps.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "platform/d3d8.h"
#include "platform/software_rasteriser.h"
#include "platform/system.h"

namespace {

// Fixture holding a window and the Direct3D object for tests that need both; the window comes
// first because Direct3DCreate8 returns null without one, as the next test checks.
class GlDirect3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDialogsEnabled(false);
        window_ = CreateGameWindow("Dunmarrow test", 64, 64, DefWindowProcA);
        ASSERT_NE(window_, nullptr) << PlatformError();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    // Releases the Direct3D object before destroying the window it was created against; each guard
    // lets TearDown run after a SetUp that stopped at a failed ASSERT.
    void TearDown() override {
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
    }
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
};

// The first call runs before any window exists and must fail; the second has a window but passes
// the SDK version minus one, so each refusal is checked on its own.
TEST(Direct3DCreate8, NeedsAWindowAndTheRightVersion) {
    SetDialogsEnabled(false);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
    HWND window = CreateGameWindow("Dunmarrow test", 64, 64, DefWindowProcA);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION - 1), nullptr);
    DestroyWindow(window);
}

// A stride is the byte size of one vertex: 324 is XYZRHW, diffuse and one 2D texture pair, 4 + 1 +
// 2 = 7 DWORDs = 28 bytes, matching the Vertex324 struct; 338 and 594 likewise give 36 and 44.
TEST(FvfStride, MatchesTheGameVertexFormats) {
    EXPECT_EQ(FvfStride(324), 28u);
    EXPECT_EQ(FvfStride(338), 36u);
    EXPECT_EQ(FvfStride(594), 44u);
    EXPECT_EQ(FvfStride(D3DFVF_XYZ | D3DFVF_DIFFUSE), 16u);
    // TEXCOORDSIZE3 makes the one texture set three floats wide: 12 bytes of position plus 12 of
    // texture coordinates gives 24.
    EXPECT_EQ(FvfStride(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)), 24u);
    EXPECT_EQ(FvfStride(D3DFVF_DIFFUSE), 0u);  // no position
}

// A single adapter is reported, identified by the OpenGL renderer string, with caps at least these
// minimums.
TEST_F(GlDirect3DTest, DescribesTheOneAdapterByItsRenderer) {
    EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_NE(std::strstr(id.Description, "llvmpipe"), nullptr) << id.Description;
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_EXECUTEVIDEOMEMORY);
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(1, 0));
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_GE(caps.MaxTextureBlendStages, 3u);
}

TEST(SoftwareRasteriser, IsToldByTheRendererName) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer (swrast)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
}

// The current display mode must be the desktop size, and the mode list must be sorted by width
// then height, never larger than the desktop, and identical for both display formats.
TEST_F(GlDirect3DTest, OffersTheUsualModesUpToTheDesktopInBothDepths) {
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    int width = 0, height = 0;
    GetDesktopSize(&width, &height);
    EXPECT_EQ(desktop.Width, UINT(width));
    EXPECT_EQ(desktop.Height, UINT(height));
    std::set<std::pair<UINT, UINT>> x8, r5;
    D3DDISPLAYMODE previous{};
    // Any format other than X8R8G8B8 is filed under r5, so a third format appearing in the list
    // would make the two sets differ.
    for (UINT i = 0; i < d3d_->GetAdapterModeCount(0); ++i) {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d_->EnumAdapterModes(0, i, &mode), D3D_OK);
        EXPECT_LE(mode.Width, desktop.Width);
        EXPECT_LE(mode.Height, desktop.Height);
        EXPECT_TRUE(mode.Width > previous.Width ||
                    (mode.Width == previous.Width && mode.Height >= previous.Height));
        (mode.Format == D3DFMT_X8R8G8B8 ? x8 : r5).insert({mode.Width, mode.Height});
        previous = mode;
    }
    EXPECT_EQ(x8, r5);
    EXPECT_TRUE(x8.count({640, 480}));
    EXPECT_TRUE(x8.count({800, 600}));
    EXPECT_TRUE(x8.count({desktop.Width, desktop.Height}));
}

TEST_F(GlDirect3DTest, AnswersFormatChecksFromTheDriver) {
    const D3DFORMAT display = D3DFMT_X8R8G8B8;
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, display, display, FALSE), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE),
              D3D_OK);
    // Each depth format must be usable both as a depth-stencil surface and together with an
    // X8R8G8B8 target.
    for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}) {
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL,
                                          D3DRTYPE_SURFACE, depth),
                  D3D_OK)
            << depth;
        EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, display, display, depth), D3D_OK);
    }
    // The tests draw on llvmpipe, which decodes compressed texels on every
    // fetch: it offers no compressed format, so the game keeps pictures plain.
    for (D3DFORMAT dxt : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
        EXPECT_NE(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE, dxt),
                  D3D_OK);
    }
    // No multisampling must always be accepted; type 17 lies above D3DMULTISAMPLE_16_SAMPLES, the
    // largest the enum defines, so it must be refused.
    EXPECT_EQ(
        d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, display, FALSE, D3DMULTISAMPLE_NONE),
        D3D_OK);
    EXPECT_NE(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, display, FALSE,
                                               D3DMULTISAMPLE_TYPE(17)),
              D3D_OK);
    // Only the HAL device type is offered; asking about the reference device fails.
    EXPECT_NE(d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, display, display, FALSE), D3D_OK);
}

TEST_F(GlDirect3DTest, CreatesADeviceWithMultisamplingWhereOffered) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.MultiSampleType = D3DMULTISAMPLE_TYPE(4);
    // The check passes Windowed TRUE to match params, so the skip reflects the same configuration
    // CreateDevice receives.
    if (d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, params.BackBufferFormat, TRUE,
                                         params.MultiSampleType) != D3D_OK) {
        GTEST_SKIP() << "no 4x multisampling on this driver";
    }
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &params, &device),
              D3D_OK);
    // Capture is switched on before Present so GetPresentedFrame has a frame to return.
    device->CapturePresentedFrames(true);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204080, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const BYTE* rgba = nullptr;
    UINT w = 0, h = 0;
    ASSERT_TRUE(device->GetPresentedFrame(&rgba, &w, &h));
    // The clear colour is ARGB 0xFF204080, so red 0x20, green 0x40 and blue 0x80 appear as the
    // first three bytes of the RGBA frame.
    EXPECT_EQ(rgba[0], 0x20);
    EXPECT_EQ(rgba[1], 0x40);
    EXPECT_EQ(rgba[2], 0x80);
    device->Release();
}

}  // namespace
