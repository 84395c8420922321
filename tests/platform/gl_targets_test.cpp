// Render targets, surface copies, device loss and Reset on the OpenGL device.

#include <gtest/gtest.h>

#include "gl_test_device.h"
#include "platform/d3dx8.h"

namespace {

class GlTargetsTest : public GlDeviceTest {
protected:
    // Returns after a fatal failure in the base SetUp, where device_ may still be null; otherwise
    // turns lighting and depth testing off so quads land in call order with their vertex colours.
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; on failure the caller gets null.
    IDirect3DTexture8* RenderTarget(UINT size) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                         D3DPOOL_DEFAULT, &texture),
                  D3D_OK);
        return texture;
    }

    // Draws into the texture: blue, with the top half red.
    void PaintRedOverBlue(IDirect3DTexture8* target, UINT size, IDirect3DSurface8* depth) {
        // The current colour and depth targets are saved here and put back after drawing, so the
        // back buffer is the target again on return.
        IDirect3DSurface8 *surface = nullptr, *savedColour = nullptr, *savedDepth = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
        device_->GetRenderTarget(&savedColour);
        device_->GetDepthStencilSurface(&savedDepth);
        // Binds the texture's top level with depth, which may be null.
        ASSERT_EQ(device_->SetRenderTarget(surface, depth), D3D_OK);
        D3DVIEWPORT8 viewport{};
        // Binding a target must reset the viewport to that target's size.
        device_->GetViewport(&viewport);
        EXPECT_EQ(viewport.Width, size);
        EXPECT_EQ(viewport.Height, size);
        // The depth buffer is cleared only when one was given; 0xFF0000FF is opaque blue in ARGB.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), 0xFF0000FF,
                       1.0f, 0);
        // The quad spans y from 0 to size/2, so for size 16 texel rows 0 to 7 turn red and rows 8
        // to 15 stay blue.
        Quad(0, 0, float(size), float(size) / 2, 0xFFFF0000);
        // Restoring the saved targets must bring the viewport back to the 64-pixel back buffer.
        ASSERT_EQ(device_->SetRenderTarget(savedColour, savedDepth), D3D_OK);
        device_->GetViewport(&viewport);
        EXPECT_EQ(viewport.Width, kSize);
        // GetRenderTarget and GetDepthStencilSurface each add a reference, so every surface
        // fetched here is released.
        surface->Release();
        savedColour->Release();
        savedDepth->Release();
    }

    // Fills the back buffer with the texture as it is.
    void ShowTexture(IDirect3DTexture8* texture) {
        // SELECTARG1 with the texture as argument lets only texel colours reach the screen; a
        // linear mip filter is set on these one-level textures, and sampling must still work with
        // it.
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        // Green is cleared first, so any part the quad fails to cover shows up as green.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        Quad(0, 0, float(kSize), float(kSize), 0xFFFFFFFF);
        // The texture is unbound afterwards so later draws are untextured again.
        device_->SetTexture(0, nullptr);
        Show();
    }
};

// The 16-texel target is stretched 4 times over the 64-pixel screen: red texel rows 0 to 7 fill
// screen rows 0 to 31, so (32, 8) must be red and (32, 56) blue; an upside-down read would swap
// them.
TEST_F(GlTargetsTest, RenderTargetIsSampledTopRowFirst) {
    IDirect3DTexture8* target = RenderTarget(16);
    IDirect3DSurface8* depth = nullptr;
    // A shared depth surface may be larger than the target.
    ASSERT_EQ(device_->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth),
              D3D_OK);
    PaintRedOverBlue(target, 16, depth);
    // One level sampled with a mip filter still reads, and X8 reads opaque when blended.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Blending by texture alpha would mix in the green clear unless X8 texels read as fully
    // opaque.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ShowTexture(target);
    EXPECT_TRUE(Near(At(32, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(At(32, 56), {0, 0, 255, 255}));
    depth->Release();
    target->Release();
}

TEST_F(GlTargetsTest, CopyRectsCopiesATargetIntoAManagedTexture) {
    IDirect3DTexture8* target = RenderTarget(16);
    PaintRedOverBlue(target, 16, nullptr);
    IDirect3DTexture8* copy = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &copy),
              D3D_OK);
    IDirect3DSurface8 *from = nullptr, *to = nullptr;
    target->GetSurfaceLevel(0, &from);
    copy->GetSurfaceLevel(0, &to);
    // Null rectangle and point arrays copy the whole 16x16 surface to the same position.
    ASSERT_EQ(device_->CopyRects(from, nullptr, 0, to, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Masking with 0xFFFFFF drops the unused X byte, leaving RGB such as 0xFF0000 for red.
    const auto texel = [&](int x, int y) {
        return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) +
                                              y * locked.Pitch)[x] &
               0xFFFFFF;
    };
    // Row 7 is the last red row and row 8 the first blue one, the boundary PaintRedOverBlue draws
    // at size/2.
    EXPECT_EQ(texel(0, 0), 0xFF0000u);
    EXPECT_EQ(texel(15, 7), 0xFF0000u);
    EXPECT_EQ(texel(15, 8), 0x0000FFu);
    copy->UnlockRect(0);
    from->Release();
    to->Release();
    copy->Release();
    target->Release();
}

TEST_F(GlTargetsTest, CopyRectsCopiesBetweenTargetsAtAPoint) {
    IDirect3DTexture8* source = RenderTarget(16);
    IDirect3DTexture8* dest = RenderTarget(16);
    PaintRedOverBlue(source, 16, nullptr);
    IDirect3DSurface8 *from = nullptr, *to = nullptr;
    source->GetSurfaceLevel(0, &from);
    dest->GetSurfaceLevel(0, &to);
    ASSERT_EQ(device_->CopyRects(from, nullptr, 0, to, nullptr), D3D_OK);
    // The blue bottom-left quarter of the source lands on the top-left of the copy.
    const RECT part{0, 8, 8, 16};
    const POINT at{0, 0};
    ASSERT_EQ(device_->CopyRects(from, &part, 1, to, &at), D3D_OK);
    // This rectangle reaches x = 24 on a 16-wide source, so the copy must be refused.
    const RECT outside{8, 8, 24, 16};
    EXPECT_NE(device_->CopyRects(from, &outside, 1, to, &at), D3D_OK);
    ShowTexture(dest);
    // At scale 4, (8, 8) shows texel (2, 2) of the copied blue quarter; (48, 8) maps to texel (12,
    // 2), still red, which shows the refused copy wrote nothing.
    EXPECT_TRUE(Near(At(8, 8), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(At(48, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(At(32, 56), {0, 0, 255, 255}));
    from->Release();
    to->Release();
    source->Release();
    dest->Release();
}

// States are moved off their defaults; Reset must restore the render and texture-stage states and
// drop default-pool texels while managed ones survive.
TEST_F(GlTargetsTest, ResetRestoresDefaultStatesAndLosesDefaultPoolContents) {
    IDirect3DTexture8* target = RenderTarget(16);
    PaintRedOverBlue(target, 16, nullptr);
    // SolidTexture creates its texture in the managed pool, unlike the default-pool render target
    // above.
    IDirect3DTexture8* managed = SolidTexture(4, D3DFMT_A8R8G8B8, 0xFF00FF00);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    device_->SetTexture(0, managed);

    D3DPRESENT_PARAMETERS params = WindowedParams(kSize, kSize);
    ASSERT_EQ(device_->Reset(&params), D3D_OK);
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } expected[] = {{D3DRS_ZENABLE, D3DZB_TRUE},      {D3DRS_SRCBLEND, D3DBLEND_ONE},
                    {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_FILLMODE, D3DFILL_SOLID},
                    {D3DRS_CULLMODE, D3DCULL_CCW},    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                    {D3DRS_LIGHTING, TRUE},           {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
                    {D3DRS_FOGEND, 0x3F800000u},      {D3DRS_COLORVERTEX, TRUE}};
    // FOGEND is a float state kept as its bit pattern; 0x3F800000 is the IEEE encoding of 1.0f.
    for (const auto& e : expected) {
        DWORD value = 0;
        device_->GetRenderState(e.state, &value);
        EXPECT_EQ(value, e.value) << "render state " << e.state;
    }
    DWORD value = 0;
    // After Reset, stage 1 colour returns to DISABLE and stage 0 alpha to SELECTARG1.
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    device_->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_SELECTARG1));
    device_->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 0u);

    // The managed texture kept its texels; the render target's are gone.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Reset switched lighting and depth testing back on, so they are turned off again before
    // drawing.
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    ShowTexture(managed);
    EXPECT_TRUE(Near(At(32, 32), {0, 255, 0, 255}));
    ShowTexture(target);
    // Screen row 8 is texel row 2 of the target, red before Reset; it now reads black.
    EXPECT_TRUE(Near(At(32, 8), {0, 0, 0, 255}));
    managed->Release();
    target->Release();
}

// Dispatches queued window messages until PeekMessageA returns none, so minimise and restore
// events are handled before the device is queried.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, true)) DispatchMessageA(&msg);
}

TEST_F(GlTargetsTest, MinimisedWindowLosesTheDeviceUntilReset) {
    // Messages left from creating the window are handled before the device is expected to be
    // working.
    Pump();
    // A reset of a working device is allowed and leaves it working.
    D3DPRESENT_PARAMETERS params = WindowedParams(kSize, kSize);
    ASSERT_EQ(device_->Reset(&params), D3D_OK);
    ASSERT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    MinimizeGameWindow(window_);
    Pump();
    // While minimised, the device reports itself lost, and Present and Reset both fail with
    // DEVICELOST.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->Reset(&params), D3DERR_DEVICELOST);
    RestoreGameWindow(window_);
    Pump();
    // Once restored, the device still needs a Reset; only that brings TestCooperativeLevel back to
    // D3D_OK.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(device_->Reset(&params), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

// A Reset to 32x16 must resize both the viewport and the back buffer that GetRenderTarget returns.
TEST_F(GlTargetsTest, ResetResizesTheBackBuffer) {
    D3DPRESENT_PARAMETERS params = WindowedParams(32, 16);
    ASSERT_EQ(device_->Reset(&params), D3D_OK);
    D3DVIEWPORT8 viewport{};
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 16u);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(&backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    backBuffer->Release();
}

// In a window the ramp is stored and returned but not applied: after an all-zero ramp, the 0x80
// grey clear must still read exactly 128.
TEST_F(GlTargetsTest, GammaRampIsKeptAndIgnoredInAWindow) {
    D3DGAMMARAMP ramp{};
    device_->GetGammaRamp(&ramp);
    // The default ramp ends at 65535 for entry 255.
    EXPECT_EQ(ramp.red[255], 65535);
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = 0;
    device_->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
    D3DGAMMARAMP back{};
    device_->GetGammaRamp(&back);
    EXPECT_EQ(back.green[200], 0);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    Show();
    EXPECT_TRUE(Near(At(5, 5), {128, 128, 128, 255}, 0));
}

// Full screen on the desktop-sized window (the offscreen driver never resizes a surface).
class GlFullScreenTest : public GlTargetsTest {
protected:
    // The constructor runs before SetUp, so the window GlDeviceTest::SetUp creates takes the
    // desktop size.
    GlFullScreenTest() { GetDesktopSize(&windowWidth_, &windowHeight_); }
};

TEST_F(GlFullScreenTest, AppliesTheGammaRampAndKeepsTheImage) {
    D3DPRESENT_PARAMETERS params = WindowedParams(kSize, kSize);
    params.Windowed = FALSE;
    params.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    params.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(device_->Reset(&params), D3D_OK);
    D3DGAMMARAMP ramp{};
    // Entry i maps to i × 257, spreading 0 to 255 over 0 to 65535; red is inverted, green
    // unchanged, blue zero.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = WORD((255 - i) * 257);  // inverted
        ramp.green[i] = WORD(i * 257);
        ramp.blue[i] = 0;
    }
    device_->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
    // Clearing with red 0x40, green 0x80 and blue 0x20 should show red 255 − 0x40 = 191, green 128
    // and blue 0 once the ramp is applied.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF408020, 1.0f, 0);
    Show();
    // The square back buffer sits in the middle of the wider desktop.
    const UINT cx = frameWidth_ / 2, cy = frameHeight_ / 2;
    EXPECT_TRUE(Near(At(cx, cy), {255 - 0x40, 0x80, 0, 255}, 1));
    // On a wider desktop the left edge lies outside the centred square back buffer and must be
    // black.
    if (frameWidth_ > frameHeight_) {
        EXPECT_TRUE(Near(At(1, cy), {0, 0, 0, 255}, 0));
    }
    // COPY_VSYNC keeps the picture for the next frame.
    Show();
    EXPECT_TRUE(Near(At(cx, cy), {255 - 0x40, 0x80, 0, 255}, 1));
}

// DXT2 is not offered, so D3DXCreateTexture must pick A8R8G8B8; 0 levels asks for a full chain,
// 256, 128, 64 down to 1 along the wider side, which is 9 levels.
TEST_F(GlTargetsTest, D3DXCreateTextureFallsBackToAFormatTheDeviceHas) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device_, 256, 128, 0, 0, D3DFMT_DXT2, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(texture->GetLevelCount(), 9u);
    texture->Release();
    // A render-target texture in the managed pool must be refused.
    EXPECT_NE(D3DXCreateTexture(device_, 64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                D3DPOOL_MANAGED, &texture),
              D3D_OK);
}

}  // namespace
