/*
 * Pixel tests for the Direct3D 8 device built on OpenGL, using the GlDeviceTest fixture. Each test
 * sets device state, clears, draws with Quad or Draw, calls Show, then reads pixels with At and
 * compares them with Near within a tolerance. The first tests also count shader programs through
 * ProgramsBuilt. kPixelCases holds one fixed-function state per row: a clear colour, a draw
 * callback and up to two probes. FixedFunctionPixels runs each row from the same baseline state. A
 * probe whose expected alpha is zero is skipped, so rows with one probe leave the second slot
 * unused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "gl_test_device.h"
#include "platform/d3dx8.h"

namespace {

TEST_F(GlDeviceTest, ClearsAndPresentsTheBackBuffer) {
    // The clear colour is ARGB, so 0xFF336699 reads back as red 0x33, green 0x66, blue 0x99,
    // checked exactly with tolerance 0.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0),
              D3D_OK);
    Show();
    EXPECT_EQ(frameWidth_, kSize);
    EXPECT_TRUE(Near(At(0, 0), {0x33, 0x66, 0x99, 255}, 0));
    EXPECT_TRUE(Near(At(kSize - 1, kSize - 1), {0x33, 0x66, 0x99, 255}, 0));
    // Discarded back buffers come back black.
    Show();
    EXPECT_TRUE(Near(At(10, 10), {0, 0, 0, 255}, 0));
}

// At's row 0 is the top of the frame, as the (15, 7) and (15, 8) probes show.
TEST_F(GlDeviceTest, ScreenQuadsCoverTheirPixelsTopRowFirst) {
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Pixel centres sit on integers: x 0..16 covers pixels 0 to 15.
    Quad(0, 0, 16, 8, 0xFFFF0000);
    Show();
    // Pixels (16, 7) and (15, 8) lie just past the right and bottom edges, so they must stay
    // black.
    EXPECT_TRUE(Near(At(0, 0), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(At(15, 7), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(At(16, 7), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(At(15, 8), {0, 0, 0, 255}, 0));
}

// A second stage some earlier draw left on, with no texture, hands the first
// stage's colour on: the same picture, from the same program. One that adds
// the missing (white) texture changes the picture and gets its own.
TEST_F(GlDeviceTest, AStageLeftOnWithoutATextureNeedsNoProgramOfItsOwn) {
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Stage 0 modulates this texture by white diffuse, giving (64, 128, 192), the colour the first
    // quad and the first three cases expect.
    IDirect3DTexture8* texture = SolidTexture(4, D3DFMT_A8R8G8B8, 0xFF4080C0);
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    texture->Release();
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Five quads of 12 pixels side by side fit the 64-pixel window.
    Quad(0, 0, 12, 16, 0xFFFFFFFF);
    // Counting starts after the first quad, so the stage 0 program it needed is excluded from the
    // final check.
    const size_t programs = device_->ProgramsBuilt();

    struct Case {
        DWORD op, arg1, arg2;
        bool newProgram;
        Rgba expected;
    };
    // Stage 1 has no texture, which reads as opaque white. Modulate by white and selecting CURRENT
    // both leave (64, 128, 192). ADD saturates it: 64 + 255 clamps to 255 in every channel, so
    // that case needs a new program.
    const Case cases[] = {
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, false, {64, 128, 192, 255}},
        {D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, false, {64, 128, 192, 255}},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT, false, {64, 128, 192, 255}},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, true, {255, 255, 255, 255}},
    };
    float x = 12;
    for (const Case& c : cases) {
        const size_t before = device_->ProgramsBuilt();
        device_->SetTextureStageState(1, D3DTSS_COLOROP, c.op);
        device_->SetTextureStageState(1, D3DTSS_COLORARG1, c.arg1);
        device_->SetTextureStageState(1, D3DTSS_COLORARG2, c.arg2);
        Quad(x, 0, x + 12, 16, 0xFFFFFFFF);
        EXPECT_EQ(device_->ProgramsBuilt() > before, c.newProgram) << "op " << c.op;
        x += 12;
    }
    // Exactly one new program means the three pass-through cases reused the program built for the
    // first quad.
    EXPECT_EQ(device_->ProgramsBuilt(), programs + 1);
    Show();
    EXPECT_TRUE(Near(At(6, 8), {64, 128, 192, 255}, 2));
    // Case i's quad spans x 12 + 12i to 24 + 12i, so its centre column is 18 + 12i; row 8 is the
    // middle of the 16 rows.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(Near(At(UINT(18 + 12 * i), 8), cases[i].expected, 2)) << "case " << i;
    }
}

// ---- one state, one picture -------------------------------------------------

struct Probe {
    UINT x, y;
    Rgba expected;
};

// One row of the parameterised table: the colour cleared before drawing, the callback that sets
// state and draws, and the pixels to check.
struct PixelCase {
    const char* name;
    D3DCOLOR clear;
    void (*draw)(GlDeviceTest& t);
    Probe probes[2];
};

void SetBlend(IDirect3DDevice8* d, DWORD source, DWORD dest) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, source);
    d->SetRenderState(D3DRS_DESTBLEND, dest);
}

// With GREATEREQUAL, a pixel whose alpha equals the reference passes; only lower alpha is
// discarded.
void SetAlphaTest(IDirect3DDevice8* d, DWORD ref) {
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_ALPHAREF, ref);
}

void SetStage(IDirect3DDevice8* d, DWORD stage, DWORD op, DWORD arg1, DWORD arg2) {
    d->SetTextureStageState(stage, D3DTSS_COLOROP, op);
    d->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
    d->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
}

// Binds a 4x4 texture of one colour in the given format to the stage.
void SetTexture(GlDeviceTest& t, DWORD stage, D3DFORMAT format, D3DCOLOR colour) {
    IDirect3DTexture8* texture = t.SolidTexture(4, format, colour);
    t.device_->SetTexture(stage, texture);
    texture->Release();  // the device holds it
}

// A 2x2 texture: red, green on the top row; blue, white below; point sampled.
void SetQuadrants(GlDeviceTest& t) {
    IDirect3DTexture8* texture = nullptr;
    // The texture and lock results go unchecked here; each row is reached through Pitch because a
    // row may be wider than two texels.
    t.device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    auto* rows = static_cast<BYTE*>(locked.pBits);
    reinterpret_cast<DWORD*>(rows)[0] = 0xFFFF0000;
    reinterpret_cast<DWORD*>(rows)[1] = 0xFF00FF00;
    reinterpret_cast<DWORD*>(rows + locked.Pitch)[0] = 0xFF0000FF;
    reinterpret_cast<DWORD*>(rows + locked.Pitch)[1] = 0xFFFFFFFF;
    texture->UnlockRect(0);
    t.device_->SetTexture(0, texture);
    texture->Release();
}

// A camera at the origin looking down +z with a 90 degree field of view.
void SetCamera(IDirect3DDevice8* d) {
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2.0f, 1.0f, 1.0f, 100.0f);
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &projection);
}

// A square at depth z that fills the view, clockwise as seen (front facing).
void WorldSquare(GlDeviceTest& t, float z, D3DCOLOR colour, float nz) {
    // Half-width 2z is twice the visible half-width, so the square covers the whole view. The
    // trailing two values are texture coordinates, with v 1 along the bottom edge.
    const float e = 2.0f * z;
    const Vertex338 v[4] = {{-e, -e, z, 0, 0, nz, colour, 0, 1},
                            {-e, e, z, 0, 0, nz, colour, 0, 0},
                            {e, -e, z, 0, 0, nz, colour, 1, 1},
                            {e, e, z, 0, 0, nz, colour, 1, 0}};
    t.Draw(kFvf338, D3DPT_TRIANGLESTRIP, v, 4, 2);
}

// The light points down +z, so a square with normal -z faces it fully. The probed 128 for vertex
// colour 0x80 shows the vertex colour, not the 0.95 material diffuse, is what gets lit.
void LightFromTheCamera(IDirect3DDevice8* d, float materialAmbient, D3DCOLOR ambient) {
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, ambient);
    D3DMATERIAL8 material{};
    material.Diffuse = {0.95f, 0.95f, 0.95f, 1.0f};
    material.Ambient = {materialAmbient, materialAmbient, materialAmbient, 1.0f};
    d->SetMaterial(&material);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Ambient = {0.45f, 0.45f, 0.45f, 0.0f};
    // The direction must be normalised. Unnormalised, N·L would be 2, and 2 × 128 would saturate
    // to 255 instead of 128.
    light.Direction = {0.0f, 0.0f, 2.0f};  // not unit length on purpose
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
}

const PixelCase kPixelCases[] = {
    {"AdditiveBlendAddsSourceTimesAlpha",
     0xFF404040,
     [](GlDeviceTest& t) {
         SetBlend(t.device_, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
         t.Quad(0, 0, 64, 64, 0x80FF0000);
     },
     {{32, 32, {192, 64, 64, 255}}, {0, 63, {192, 64, 64, 255}}}},
    {"AlphaBlendMixesByAlpha",
     0xFF0000FF,
     [](GlDeviceTest& t) {
         SetBlend(t.device_, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
         t.Quad(0, 0, 64, 64, 0x80FF0000);
     },
     {{32, 32, {128, 0, 127, 255}}}},
    {"MaskBlendKeepsTheInverseOfTheSourceColour",
     0xFFC8C8C8,
     [](GlDeviceTest& t) {
         SetBlend(t.device_, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
         t.Quad(0, 0, 64, 64, 0xFFFF0080);
     },
     {{32, 32, {0, 200, 100, 255}}}},
    {"ModulateBlendMultipliesByTheSourceColour",
     0xFFC8C8C8,
     [](GlDeviceTest& t) {
         SetBlend(t.device_, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
         t.Quad(0, 0, 64, 64, 0xFFFF0080);
     },
     {{32, 32, {200, 0, 100, 255}}}},
    {"BlendFactorsDoNothingWhileBlendingIsOff",
     0xFF404040,
     [](GlDeviceTest& t) {
         SetBlend(t.device_, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
         t.device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
         t.Quad(0, 0, 64, 64, 0x80FF0000);
     },
     {{32, 32, {255, 0, 0, 255}}}},
    {"AlphaTestPassesAtTheReference",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetAlphaTest(t.device_, 48);
         t.Quad(0, 0, 64, 64, 0x30FF0000);
     },
     {{32, 32, {255, 0, 0, 255}}}},
    {"AlphaTestRejectsBelowTheReference",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetAlphaTest(t.device_, 48);
         t.Quad(0, 0, 64, 64, 0x2FFF0000);
     },
     {{32, 32, {0, 0, 0, 255}}}},
    {"AlphaReferenceZeroPassesTransparentPixels",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetAlphaTest(t.device_, 0);
         t.Quad(0, 0, 64, 64, 0x00FF0000);
     },
     {{32, 32, {255, 0, 0, 255}}}},
    {"ModulateMultipliesTextureAndDiffuse",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetTexture(t, 0, D3DFMT_A8R8G8B8, 0xFF80FF40);
         t.Quad(0, 0, 64, 64, 0xFF808080);
     },
     {{32, 32, {64, 128, 32, 255}}}},
    {"SelectArg2ReadsTheTextureFactor",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetTexture(t, 0, D3DFMT_A8R8G8B8, 0xFFFFFFFF);
         SetStage(t.device_, 0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR);
         t.device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF123456);
         t.Quad(0, 0, 64, 64, 0xFF808080);
     },
     {{32, 32, {0x12, 0x34, 0x56, 255}}}},
    {"MissingTextureReadsOpaqueWhite",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetStage(t.device_, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         t.Quad(0, 0, 64, 64, 0xFFFF0000);
     },
     {{32, 32, {255, 255, 255, 255}}}},
    {"TextureFactorAlphaFeedsTheBlend",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetBlend(t.device_, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
         t.device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FFFFFF);
         t.device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
         t.device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
         t.Quad(0, 0, 64, 64, 0xFFFFFFFF);
     },
     {{32, 32, {128, 128, 128, 255}}}},
    {"DisabledStageEndsTheCascade",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetStage(t.device_, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
         SetStage(t.device_, 2, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_CURRENT);
         t.device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000);
         t.Quad(0, 0, 64, 64, 0xFF20A0E0);
     },
     {{32, 32, {0x20, 0xA0, 0xE0, 255}}}},
    {"SecondStageModulatesTheFirst",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetStage(t.device_, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
         SetStage(t.device_, 1, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_CURRENT);
         t.device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF80FF00);
         t.Quad(0, 0, 64, 64, 0xFFFFFFFF);
     },
     {{32, 32, {128, 255, 0, 255}}}},
    {"UntexturedSecondStageLeavesColourAndAlpha",
     0xFF0000FF,
     [](GlDeviceTest& t) {
         // The resting state: stage 1 modulates a texture that is not there.
         SetStage(t.device_, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
         t.device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
         t.device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
         t.device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
         SetBlend(t.device_, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
         t.Quad(0, 0, 64, 64, 0x80FF0000);
     },
     {{32, 32, {128, 0, 127, 255}}}},
    {"OpaqueTextureFormatsReadAlphaOne",
     0xFF0000FF,
     [](GlDeviceTest& t) {
         SetTexture(t, 0, D3DFMT_X8R8G8B8, 0x00FF0000);
         SetStage(t.device_, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         SetBlend(t.device_, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
         t.Quad(0, 0, 64, 64, 0xFFFFFFFF);
     },
     {{32, 32, {255, 0, 0, 255}}}},
    {"BorderAddressingReadsTheBorderColour",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetTexture(t, 0, D3DFMT_A8R8G8B8, 0xFFFF0000);
         t.device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
         t.device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
         t.device_->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF00FF00);
         t.Quad(0, 0, 64, 64, 0xFFFFFFFF, 0.5f, 2.0f, 2.0f, 3.0f, 3.0f);
     },
     {{32, 32, {0, 255, 0, 255}}}},
    {"TexturesMapTheirTopRowToTheTop",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetQuadrants(t);
         t.Quad(0, 0, 64, 64, 0xFFFFFFFF);
     },
     {{0, 0, {255, 0, 0, 255}}, {63, 63, {255, 255, 255, 255}}}},
    {"ClockwiseTrianglesAreDrawn",
     0xFF000000,
     [](GlDeviceTest& t) {
         const Vertex324 v[3] = {{8, 8, 0.5f, 1, 0xFFFF0000, 0, 0},
                                 {56, 8, 0.5f, 1, 0xFFFF0000, 0, 0},
                                 {8, 56, 0.5f, 1, 0xFFFF0000, 0, 0}};
         t.Draw(kFvf324, D3DPT_TRIANGLELIST, v, 3, 1);
     },
     {{16, 16, {255, 0, 0, 255}}}},
    {"CounterClockwiseTrianglesAreCulled",
     0xFF000000,
     [](GlDeviceTest& t) {
         const Vertex324 v[3] = {{8, 8, 0.5f, 1, 0xFFFF0000, 0, 0},
                                 {8, 56, 0.5f, 1, 0xFFFF0000, 0, 0},
                                 {56, 8, 0.5f, 1, 0xFFFF0000, 0, 0}};
         t.Draw(kFvf324, D3DPT_TRIANGLELIST, v, 3, 1);
     },
     {{16, 16, {0, 0, 0, 255}}}},
    {"DepthTestKeepsTheNearerSurface",
     0xFF000000,
     [](GlDeviceTest& t) {
         t.device_->SetRenderState(D3DRS_ZENABLE, TRUE);
         t.Quad(0, 0, 64, 64, 0xFFFF0000, 0.2f);
         t.Quad(0, 0, 64, 64, 0xFF00FF00, 0.8f);
     },
     {{32, 32, {255, 0, 0, 255}}}},
    {"CoplanarPassesDrawOverEachOther",
     0xFF000000,
     [](GlDeviceTest& t) {
         t.device_->SetRenderState(D3DRS_ZENABLE, TRUE);
         t.Quad(0, 0, 64, 64, 0xFFFF0000, 0.5f);
         t.Quad(0, 0, 64, 64, 0xFF00FF00, 0.5f);
     },
     {{32, 32, {0, 255, 0, 255}}}},
    {"DepthWritesOffLeaveTheDepthBuffer",
     0xFF000000,
     [](GlDeviceTest& t) {
         t.device_->SetRenderState(D3DRS_ZENABLE, TRUE);
         t.device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
         t.Quad(0, 0, 64, 64, 0xFFFF0000, 0.2f);
         t.Quad(0, 0, 64, 64, 0xFF00FF00, 0.8f);
     },
     {{32, 32, {0, 255, 0, 255}}}},
    {"WireframeDrawsEdgesOnly",
     0xFF000000,
     [](GlDeviceTest& t) {
         t.device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
         t.Quad(8, 8, 56, 56, 0xFFFFFFFF);
     },
     {{40, 20, {0, 0, 0, 255}}, {8, 30, {255, 255, 255, 255}}}},
    {"LitSurfaceFacingTheLightTakesTheVertexColour",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetCamera(t.device_);
         LightFromTheCamera(t.device_, 0.0f, 0);
         WorldSquare(t, 10.0f, 0xFF808080, -1.0f);
     },
     {{32, 32, {128, 128, 128, 255}}}},
    {"LitSurfaceFacingAwayGetsOnlyAmbient",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetCamera(t.device_);
         LightFromTheCamera(t.device_, 0.65f, 0xFF191919);
         WorldSquare(t, 10.0f, 0xFF808080, 1.0f);
     },
     // 0.65 * (25 / 255 + 0.45)
     {{32, 32, {91, 91, 91, 255}}}},
    {"UnlitSurfaceTakesTheVertexColour",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetCamera(t.device_);
         WorldSquare(t, 10.0f, 0xFF336699, 1.0f);
     },
     {{32, 32, {0x33, 0x66, 0x99, 255}}}},
    {"CameraSpaceNormalsMapASphereTexture",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetCamera(t.device_);
         SetQuadrants(t);
         t.device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
         t.device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         // The matrix maps a normal to u = 0.5 nx + 0.5 and v = -0.5 ny + 0.5. The normal (0.5,
         // 0.5) gives u 0.75, v 0.25: the green texel.
         const D3DXMATRIX sphere(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1);
         t.device_->SetTransform(D3DTS_TEXTURE0, &sphere);
         // Normals up and to the right read the top-right texel.
         const Vertex338 v[3] = {{-20, -20, 10, 0.5f, 0.5f, -0.7f, 0xFFFFFFFF, 0, 0},
                                 {-20, 20, 10, 0.5f, 0.5f, -0.7f, 0xFFFFFFFF, 0, 0},
                                 {20, -20, 10, 0.5f, 0.5f, -0.7f, 0xFFFFFFFF, 0, 0}};
         t.Draw(kFvf338, D3DPT_TRIANGLELIST, v, 3, 1);
     },
     {{16, 40, {0, 255, 0, 255}}}},
    {"ProjectedCameraPositionsDivideByTheThirdCoordinate",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetCamera(t.device_);
         SetQuadrants(t);
         t.device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
         t.device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS,
                                         D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
         // u = 0.5 x / z + 0.5, v = -0.5 y / z + 0.5: the texture spans the view.
         const D3DXMATRIX projector(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, 1, 0, 0, 0, 0, 1);
         t.device_->SetTransform(D3DTS_TEXTURE0, &projector);
         WorldSquare(t, 10.0f, 0xFFFFFFFF, -1.0f);
     },
     {{56, 8, {0, 255, 0, 255}}, {8, 56, {0, 0, 255, 255}}}},
    {"LinearFogBlendsTowardsTheFogColour",
     0xFF000000,
     [](GlDeviceTest& t) {
         SetCamera(t.device_);
         t.device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
         t.device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
         t.device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
         const float start = 0.0f, end = 20.0f;
         DWORD bits;
         // Fog start and end are render states that hold the float's bit pattern, so the bits are
         // copied rather than converted.
         std::memcpy(&bits, &start, 4);
         t.device_->SetRenderState(D3DRS_FOGSTART, bits);
         std::memcpy(&bits, &end, 4);
         t.device_->SetRenderState(D3DRS_FOGEND, bits);
         WorldSquare(t, 10.0f, 0xFFFF0000, -1.0f);
     },
     {{32, 32, {128, 0, 127, 255}}}},
};

// gtest calls this to print a parameter, so failures show the row's name instead of raw bytes.
void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.name;
}

class FixedFunctionPixels : public GlDeviceTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(FixedFunctionPixels, MatchDirect3D) {
    const PixelCase& c = GetParam();
    // The game's resting stage 0: texture times vertex colour, alpha too.
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Depth is cleared to 1.0 as well, so the depth rows start from the far plane.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c.clear, 1.0f, 0);
    c.draw(*this);
    Show();
    for (const Probe& probe : c.probes) {
        // An expected alpha of zero marks the unused second probe slot.
        if (probe.expected.a == 0) continue;
        EXPECT_TRUE(Near(At(probe.x, probe.y), probe.expected))
            << " at (" << probe.x << ", " << probe.y << ")";
    }
}

// Each instantiation is named after its row, so a failing state is named in the test's own name.
INSTANTIATE_TEST_SUITE_P(GlDevice, FixedFunctionPixels, ::testing::ValuesIn(kPixelCases),
                         [](const ::testing::TestParamInfo<PixelCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
