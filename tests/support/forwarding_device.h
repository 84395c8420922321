/*
 * A device wrapper that keeps one reference on the device it wraps, from its construction to its
 * destruction, and hands each call's arguments unchanged to that device, returning whatever it
 * returns. Because even the frame calls are forwarded, a double built on it still presents to the
 * real device, and a frame captured there can be read back through the wrapper. Subclasses reach
 * the wrapped device through the protected pointer, for example to count or refuse a call and then
 * forward it.
 */
#pragma once
// A device that passes every call on to a real one. Test doubles derive from
// it and override only the calls they watch or make fail.

#include "platform/d3d8.h"

// Every override has the same shape; a call added to IDirect3DDevice8 needs a forwarding override
// here before a double can be made of it.
class ForwardingDevice : public IDirect3DDevice8 {
public:
    // The pointer must not be null, since it is used at once; the AddRef here is paired with the
    // Release in the destructor, and the caller keeps its own reference.
    explicit ForwardingDevice(IDirect3DDevice8* real) : real_(real) { real_->AddRef(); }
    ~ForwardingDevice() override { real_->Release(); }
    // A copy would share the pointer without another AddRef, and its destructor would then Release
    // once too often.
    ForwardingDevice(const ForwardingDevice&) = delete;
    ForwardingDevice& operator=(const ForwardingDevice&) = delete;

    // Lost-device checks pass through, so a double can override this alone to pretend the device
    // was lost.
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
    // Frames reach the real device here, so what it captures is what was drawn through the
    // wrapper.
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
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
        return real_->SetTexture(stage, t);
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
    HRESULT GetViewport(D3DVIEWPORT8* v) override { return real_->GetViewport(v); }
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
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, UINT mi, UINT nv, UINT si, UINT n) override {
        return real_->DrawIndexedPrimitive(t, mi, nv, si, n);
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
    // Capture is switched on the real device; the wrapper keeps no frames of its own.
    void CapturePresentedFrames(bool e) override { real_->CapturePresentedFrames(e); }
    // CapturedFrame::Grab on the wrapper therefore reads the frame the real device kept, and
    // returns false when it kept none.
    bool GetPresentedFrame(const BYTE** rgba, UINT* w, UINT* h) override {
        return real_->GetPresentedFrame(rgba, w, h);
    }
    // Waiting on the real device covers all drawing done through the wrapper.
    void WaitForGpu() override { real_->WaitForGpu(); }
    // The count is the real device's, including programs built for calls made around the wrapper.
    size_t ProgramsBuilt() const override { return real_->ProgramsBuilt(); }

protected:
    // Not owned outright: the wrapper holds one reference and releases it in its destructor.
    IDirect3DDevice8* real_;
};
