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

struct DrawRecord {
    UINT vertices, primitives;
    DWORD alphaBlend, alphaTest, srcBlend, destBlend, alphaRef, addressU, addressV;
    IDirect3DBaseTexture8* texture;
    D3DMATRIX world;
};

class RecordingDevice final : public IDirect3DDevice8 {
public:
    explicit RecordingDevice(IDirect3DDevice8* real) : real_(real) { real_->AddRef(); }
    ~RecordingDevice() override { real_->Release(); }

    std::vector<DrawRecord> draws;
    // When set, GetViewport answers this instead of the real viewport.
    bool overrideViewport = false;
    D3DVIEWPORT8 viewport = {};

    DWORD State(D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        real_->GetRenderState(s, &v);
        return v;
    }
    DWORD StageState(D3DTEXTURESTAGESTATETYPE s) {
        DWORD v = 0;
        real_->GetTextureStageState(0, s, &v);
        return v;
    }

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
        if (stage == 0) texture0_ = t;
        return real_->SetTexture(stage, t);
    }
    HRESULT GetViewport(D3DVIEWPORT8* v) override {
        if (!overrideViewport) return real_->GetViewport(v);
        *v = viewport;
        return D3D_OK;
    }

    HRESULT TestCooperativeLevel() override { return real_->TestCooperativeLevel(); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override { return real_->Reset(p); }
    UINT GetAvailableTextureMem() override { return real_->GetAvailableTextureMem(); }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return real_->GetDeviceCaps(caps); }
    void GetGammaRamp(D3DGAMMARAMP* r) override { real_->GetGammaRamp(r); }
    void SetGammaRamp(DWORD f, const D3DGAMMARAMP* r) override { real_->SetGammaRamp(f, r); }
    HRESULT BeginScene() override { return real_->BeginScene(); }
    HRESULT EndScene() override { return real_->EndScene(); }
    HRESULT Clear(DWORD n, const D3DRECT* r, DWORD f, D3DCOLOR c, float z, DWORD s) override {
        return real_->Clear(n, r, f, c, z, s);
    }
    HRESULT Present(const RECT* s, const RECT* d, HWND w, const void* r) override {
        return real_->Present(s, d, w, r);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        return real_->SetRenderState(s, v);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override {
        return real_->GetRenderState(s, v);
    }
    HRESULT SetTextureStageState(DWORD st, D3DTEXTURESTAGESTATETYPE s, DWORD v) override {
        return real_->SetTextureStageState(st, s, v);
    }
    HRESULT GetTextureStageState(DWORD st, D3DTEXTURESTAGESTATETYPE s, DWORD* v) override {
        return real_->GetTextureStageState(st, s, v);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override {
        return real_->SetTransform(s, m);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override {
        return real_->GetTransform(s, m);
    }
    HRESULT SetMaterial(const D3DMATERIAL8* m) override { return real_->SetMaterial(m); }
    HRESULT GetMaterial(D3DMATERIAL8* m) override { return real_->GetMaterial(m); }
    HRESULT SetLight(DWORD i, const D3DLIGHT8* l) override { return real_->SetLight(i, l); }
    HRESULT GetLight(DWORD i, D3DLIGHT8* l) override { return real_->GetLight(i, l); }
    HRESULT LightEnable(DWORD i, BOOL e) override { return real_->LightEnable(i, e); }
    HRESULT SetViewport(const D3DVIEWPORT8* v) override { return real_->SetViewport(v); }
    HRESULT CreateVertexBuffer(UINT l, DWORD u, DWORD f, D3DPOOL p,
                               IDirect3DVertexBuffer8** b) override {
        return real_->CreateVertexBuffer(l, u, f, p, b);
    }
    HRESULT CreateIndexBuffer(UINT l, DWORD u, D3DFORMAT f, D3DPOOL p,
                              IDirect3DIndexBuffer8** b) override {
        return real_->CreateIndexBuffer(l, u, f, p, b);
    }
    HRESULT SetVertexShader(DWORD fvf) override { return real_->SetVertexShader(fvf); }
    HRESULT SetStreamSource(UINT s, IDirect3DVertexBuffer8* b, UINT stride) override {
        return real_->SetStreamSource(s, b, stride);
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* b, UINT base) override {
        return real_->SetIndices(b, base);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT s, UINT n) override {
        return real_->DrawPrimitive(t, s, n);
    }
    HRESULT SetVertexShaderConstant(DWORD r, const void* d, DWORD n) override {
        return real_->SetVertexShaderConstant(r, d, n);
    }
    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override {
        return real_->CreateTexture(w, h, levels, usage, format, pool, texture);
    }
    HRESULT CreateCubeTexture(UINT e, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p,
                              IDirect3DCubeTexture8** t) override {
        return real_->CreateCubeTexture(e, l, u, f, p, t);
    }
    HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                      IDirect3DSurface8** surface) override {
        return real_->CreateDepthStencilSurface(w, h, format, ms, surface);
    }
    HRESULT GetRenderTarget(IDirect3DSurface8** s) override { return real_->GetRenderTarget(s); }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** s) override {
        return real_->GetDepthStencilSurface(s);
    }
    HRESULT SetRenderTarget(IDirect3DSurface8* t, IDirect3DSurface8* d) override {
        return real_->SetRenderTarget(t, d);
    }
    HRESULT CopyRects(IDirect3DSurface8* s, const RECT* r, UINT n, IDirect3DSurface8* d,
                      const POINT* p) override {
        return real_->CopyRects(s, r, n, d, p);
    }
    void CapturePresentedFrames(bool e) override { real_->CapturePresentedFrames(e); }
    bool GetPresentedFrame(const BYTE** rgba, UINT* w, UINT* h) override {
        return real_->GetPresentedFrame(rgba, w, h);
    }

private:
    IDirect3DDevice8* real_;
    IDirect3DBaseTexture8* texture0_ = nullptr;
};

// Warning boxes of the test, caption and text.
inline std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

class MeshDeviceTest : public ::testing::Test {
public:
    static constexpr UINT kSize = 64;

    void SetUp() override {
        SetDialogsEnabled(false);
        Boxes().clear();
        SetMessageBoxSink([](const char* caption, const char* text) {
            Boxes().push_back(std::string(caption) + "|" + text);
        });
        window_ = CreateGameWindow("Dunmarrow test", int(kSize), int(kSize), DefWindowProcA);
        ASSERT_NE(window_, nullptr) << PlatformError();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = params.BackBufferHeight = kSize;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        IDirect3DDevice8* real = nullptr;
        ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &real),
                  D3D_OK);
        device_ = new RecordingDevice(real);
        real->Release();
        device_->CapturePresentedFrames(true);
        gTextureCache.BindDevice(d3d_, device_, D3DFMT_X8R8G8B8, window_);
        gBufferPool.BindDevice(device_, window_);
    }

    void TearDown() override {
        gTextureCache.ReleaseAll();
        gBufferPool.ReleaseAll();
        gBufferPool.BindDevice(nullptr, nullptr);
        SetMessageBoxSink(nullptr);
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
        if (!frame_ || x >= frameWidth_ || y >= frameHeight_) return {};
        const BYTE* p = frame_ + (size_t(y) * frameWidth_ + x) * 4;
        return {p[0], p[1], p[2]};
    }

    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    RecordingDevice* device_ = nullptr;
    const BYTE* frame_ = nullptr;
    UINT frameWidth_ = 0, frameHeight_ = 0;
};
