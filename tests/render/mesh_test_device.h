/*
 * Provides the fixture for the render tests: a real device on a 64 x 64 window, wrapped in
 * RecordingDevice. The wrapper forwards to the real device and, at each DrawIndexedPrimitive,
 * copies the blend, alpha test, stage-0 addressing, stage-0 texture and world transform into a
 * DrawRecord. SetUp creates the window, the Direct3D object and the device, in that order, then
 * binds the global texture cache and buffer pool to the wrapper, so the meshes' own calls pass
 * through it. Show presents a frame and keeps its pixels for At. TearDown releases the caches
 * before the device and the Direct3D object, and destroys the window last.
 */
#pragma once
// A real OpenGL device on a small offscreen window, wrapped so that tests see
// every indexed draw with the states it ran under, and the caches the meshes
// draw through bound to it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d8.h"
#include "platform/system.h"
#include "render/buffer_pool.h"
#include "render/texture_cache.h"
#include "support/forwarding_device.h"
#include "support/message_boxes.h"
#include "support/test_device.h"

// vertices and primitives are the draw's vertex count and primitive count. The states and the
// world are read back from the real device at the moment of the draw, and texture is the last
// texture set on stage 0 through the wrapper.
struct DrawRecord {
    UINT vertices, primitives;
    DWORD alphaBlend, alphaTest, srcBlend, destBlend, alphaRef, addressU, addressV;
    IDirect3DBaseTexture8* texture;
    D3DMATRIX world;
};

class RecordingDevice final : public ForwardingDevice {
public:
    explicit RecordingDevice(IDirect3DDevice8* real) : ForwardingDevice(real) {}

    std::vector<DrawRecord> draws;
    // When set, GetViewport answers this instead of the real viewport.
    bool overrideViewport = false;
    D3DVIEWPORT8 viewport = {};

    // Reads the real device's current value, so a state set by any caller through the wrapper
    // shows; it reads 0 if the query fails.
    DWORD State(D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        real_->GetRenderState(s, &v);
        return v;
    }
    // Stage 0 only, the stage the meshes clamp and texture.
    DWORD StageState(D3DTEXTURESTAGESTATETYPE s) {
        DWORD v = 0;
        real_->GetTextureStageState(0, s, &v);
        return v;
    }

    // The record is taken before the draw is forwarded, so it exists even if the real draw fails.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, UINT mi, UINT nv, UINT si, UINT n) override {
        DrawRecord r{nv,
                     n,
                     State(D3DRS_ALPHABLENDENABLE),
                     State(D3DRS_ALPHATESTENABLE),
                     State(D3DRS_SRCBLEND),
                     State(D3DRS_DESTBLEND),
                     State(D3DRS_ALPHAREF),
                     StageState(D3DTSS_ADDRESSU),
                     StageState(D3DTSS_ADDRESSV),
                     texture0_,
                     {}};
        real_->GetTransform(D3DTS_WORLD, &r.world);
        draws.push_back(r);
        return real_->DrawIndexedPrimitive(t, mi, nv, si, n);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
        // Only stage 0 is remembered; other stages are only forwarded. The pointer is kept without
        // taking a reference.
        if (stage == 0) texture0_ = t;
        return real_->SetTexture(stage, t);
    }
    HRESULT GetViewport(D3DVIEWPORT8* v) override {
        // When the override is off, the call goes straight to the real viewport.
        if (!overrideViewport) return real_->GetViewport(v);
        *v = viewport;
        return D3D_OK;
    }

private:
    IDirect3DBaseTexture8* texture0_ = nullptr;
};

class MeshDeviceTest : public ::testing::Test {
public:
    // The width and height of both the window and the device, in pixels.
    static constexpr UINT kSize = 64;

    void SetUp() override {
        window_ = CreateGameWindow("Dunmarrow test", int(kSize), int(kSize), DefWindowProcA);
        // An ASSERT in SetUp only leaves SetUp, which is why TearDown checks each member before
        // releasing it.
        ASSERT_NE(window_, nullptr) << PlatformError();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        IDirect3DDevice8* real = CreateWindowedTestDevice(d3d_, window_, kSize, kSize);
        ASSERT_NE(real, nullptr);
        device_ = new RecordingDevice(real);
        real->Release();
        // Without this, Show could not read back the frame it presents.
        device_->CapturePresentedFrames(true);
        // Both caches get the wrapper rather than the real device, so the draws they make are
        // recorded.
        gTextureCache.BindDevice(d3d_, device_, D3DFMT_X8R8G8B8, window_);
        gBufferPool.BindDevice(device_, window_);
    }

    void TearDown() override {
        // The caches let go of their resources before the device they were created on is released.
        gTextureCache.ReleaseAll();
        gBufferPool.ReleaseAll();
        gBufferPool.BindDevice(nullptr, nullptr);
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
    }

    // Presents and keeps the frame for At().
    void Show() {
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_TRUE(device_->GetPresentedFrame(&frame_, &frameWidth_, &frameHeight_));
    }
    // Red, green and blue of a pixel of the last presented frame.
    std::vector<int> At(UINT x, UINT y) const {
        // Returns an empty vector outside the frame or before any Show, and no colour expectation
        // can match it.
        if (!frame_ || x >= frameWidth_ || y >= frameHeight_) return {};
        // Four bytes per pixel, row by row.
        const BYTE* p = frame_ + (size_t(y) * frameWidth_ + x) * 4;
        return {p[0], p[1], p[2]};
    }

    // Warning boxes of the test.
    MessageBoxCapture boxes_;
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    RecordingDevice* device_ = nullptr;
    const BYTE* frame_ = nullptr;
    UINT frameWidth_ = 0, frameHeight_ = 0;
};
