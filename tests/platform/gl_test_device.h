/*
 * Sets up a real OpenGL-backed Direct3D 8 device for the tests and gives them ways to draw and
 * read back what Present shows. GlDeviceTest::SetUp creates the window, the Direct3D object and a
 * windowed kSize device with frame capture on, in that order, and TearDown releases them in
 * reverse. Tests draw with Quad or Draw, call Show to present and keep a pointer to the captured
 * RGBA frame, then read pixels with At and compare them with Near. Subclasses may change
 * windowWidth_ and windowHeight_ before SetUp runs.
 */
#pragma once
// A real OpenGL device on a small window (Mesa's software renderer under SDL's
// offscreen driver) and helpers to draw and read back what Present shows.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d8.h"
#include "platform/system.h"
#include "support/test_device.h"

// Channels are ints so At can return -1 in each for a point it cannot read.
struct Rgba {
    int r, g, b, a;
};

// Layout of kFvf324: pretransformed position with rhw, a colour and one texture pair, 28 bytes.
struct Vertex324 {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// Layout of kFvf338: position, normal, colour and one texture pair, 36 bytes.
struct Vertex338 {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
};

// Layout of kFvf594 with two texture pairs, 44 bytes.
struct Vertex594 {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
    float u0, v0, u1, v1;
};

constexpr DWORD kFvf324 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kFvf338 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kFvf594 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;

class GlDeviceTest : public ::testing::Test {
public:
    // Side in pixels of the default window and back buffer.
    static constexpr UINT kSize = 64;

    void SetUp() override {
        SetDialogsEnabled(false);
        window_ = CreateGameWindow("Dunmarrow test", windowWidth_, windowHeight_, DefWindowProcA);
        ASSERT_NE(window_, nullptr) << PlatformError();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        params_ = WindowedParams(kSize, kSize);
        ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &params_, &device_),
                  D3D_OK);
        // Capture is switched on so Show can read each presented frame back.
        device_->CapturePresentedFrames(true);
    }

    // Released in reverse of creation; each guard covers a SetUp that stopped early.
    void TearDown() override {
        if (quads_) quads_->Release();
        if (vertices_) vertices_->Release();
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
    }

    static D3DPRESENT_PARAMETERS WindowedParams(UINT width, UINT height) {
        return WindowedTestParams(width, height);
    }

    // A screen rectangle in pixels as the game's quads are drawn: FVF 324, four
    // vertices bottom-left, top-left, bottom-right, top-right, as a strip.
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f,
              float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
        // The four-vertex buffer is created on first use and rewritten on every call.
        if (!quads_) {
            ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(Vertex324), 0, kFvf324,
                                                  D3DPOOL_MANAGED, &quads_),
                      D3D_OK);
        }
        // Bottom-left, top-left, bottom-right, top-right as a strip makes two triangles covering
        // the rectangle; v1 goes with y1, so v0 lies at y0.
        const Vertex324 corners[4] = {{x0, y1, z, 1.0f, colour, u0, v1},
                                      {x0, y0, z, 1.0f, colour, u0, v0},
                                      {x1, y1, z, 1.0f, colour, u1, v1},
                                      {x1, y0, z, 1.0f, colour, u1, v0}};
        BYTE* data = nullptr;
        ASSERT_EQ(quads_->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, corners, sizeof corners);
        ASSERT_EQ(quads_->Unlock(), D3D_OK);
        device_->SetVertexShader(kFvf324);
        device_->SetStreamSource(0, quads_, sizeof(Vertex324));
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    }

    // Triangles of any vertex type through one growing vertex buffer.
    template <typename Vertex>
    void Draw(DWORD fvf, D3DPRIMITIVETYPE type, const Vertex* v, UINT count, UINT primitives) {
        // Each call releases the previous buffer and creates one sized to count vertices. A
        // failing ASSERT here returns only from this helper, so the calling test carries on unless
        // it checks HasFatalFailure.
        if (vertices_) vertices_->Release();
        vertices_ = nullptr;
        ASSERT_EQ(device_->CreateVertexBuffer(count * sizeof(Vertex), 0, fvf, D3DPOOL_MANAGED,
                                              &vertices_),
                  D3D_OK);
        BYTE* data = nullptr;
        ASSERT_EQ(vertices_->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, v, count * sizeof(Vertex));
        ASSERT_EQ(vertices_->Unlock(), D3D_OK);
        ASSERT_EQ(device_->SetVertexShader(fvf), D3D_OK);
        device_->SetStreamSource(0, vertices_, sizeof(Vertex));
        ASSERT_EQ(device_->DrawPrimitive(type, 0, primitives), D3D_OK);
    }

    // Presents and keeps the frame for At().
    void Show() {
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_TRUE(device_->GetPresentedFrame(&frame_, &frameWidth_, &frameHeight_));
    }

    Rgba At(UINT x, UINT y) const {
        // Before any successful Show, or for a point outside the frame, all channels are -1.
        if (!frame_ || x >= frameWidth_ || y >= frameHeight_) return {-1, -1, -1, -1};
        // Four bytes per pixel, row by row: (5, 5) in a 64-wide frame starts at (5 × 64 + 5) × 4 =
        // 1300.
        const BYTE* p = frame_ + (size_t(y) * frameWidth_ + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    IDirect3DTexture8* SolidTexture(UINT size, D3DFORMAT format, D3DCOLOR colour) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        if (!texture) return nullptr;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Every texel is written as one DWORD, so this suits 32-bit formats; rows step by Pitch,
        // which may exceed size × 4.
        for (UINT y = 0; y < size; ++y) {
            auto* row =
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < size; ++x) row[x] = colour;
        }
        texture->UnlockRect(0);
        return texture;
    }

    // Window size SetUp uses; kSize unless a subclass changes it first.
    int windowWidth_ = int(kSize), windowHeight_ = int(kSize);
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
    IDirect3DVertexBuffer8* quads_ = nullptr;
    IDirect3DVertexBuffer8* vertices_ = nullptr;
    // Last frame captured by Show and its size; null until Show succeeds.
    const BYTE* frame_ = nullptr;
    UINT frameWidth_ = 0, frameHeight_ = 0;
};

// Compares red, green and blue only, ignoring alpha; each may differ from the expected value by at
// most tolerance in either direction.
inline ::testing::AssertionResult Near(Rgba actual, Rgba expected, int tolerance = 2) {
    auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b)) {
        return ::testing::AssertionFailure()
               << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ") expected ("
               << expected.r << ", " << expected.g << ", " << expected.b << ") within "
               << tolerance;
    }
    return ::testing::AssertionSuccess();
}
