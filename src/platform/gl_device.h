/*
 * Declares the device that carries out Direct3D 8 calls with OpenGL. Setters store Direct3D state
 * in the arrays below and raise the matching stale flags; nothing reaches GL until a draw. At each
 * draw, PrepareDraw resends only what those flags mark: the program from the shader cache, the
 * pipeline state, the uniform block, per-stage samplers and textures, and the vertex layout. The
 * private helpers are split, as marked, between gl_device.cpp (targets, Present, gamma, capture)
 * and gl_device_draw.cpp (state translation and drawing).
 */
#pragma once
// The Direct3D 8 device on OpenGL 3.3 core. Drawing goes into framebuffer
// objects in Direct3D's layout (row 0 at the top); Present draws the back
// buffer into the window, flipped, with the gamma ramp in full screen.

#include <epoxy/gl.h>

#include <vector>

#include "platform/d3d8.h"
#include "platform/gl_context.h"
#include "platform/gl_resources.h"
#include "platform/gl_shader_gen.h"
#include "platform/gl_vertex_format.h"

class GlDevice : public IDirect3DDevice8 {
public:
    // The device keeps a reference on the Direct3D object that made it.
    GlDevice(IDirect3D8* owner, GlContextPtr context, HWND window);
    ~GlDevice() override;
    // Builds the back buffer and depth for the parameters; false when it cannot.
    bool Initialise(D3DPRESENT_PARAMETERS* params);

    // lifetime
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    void GetGammaRamp(D3DGAMMARAMP* ramp) override;
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;

    // frame
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT Present(const RECT* src, const RECT* dst, HWND window,
                    const void* dirtyRegion) override;

    // state
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                 DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;

    // geometry
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;

    // textures and targets
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                      IDirect3DSurface8* dest, const POINT* destPoints) override;

    void CapturePresentedFrames(bool enable) override;
    bool GetPresentedFrame(const BYTE** rgba, UINT* width, UINT* height) override;
    void WaitForGpu() override { glFinish(); }
    // Same count as ProgramCount: the number of programs the shader cache holds.
    size_t ProgramsBuilt() const override { return shaders_.Size(); }

    // Programs built so far (for tests of the cache).
    size_t ProgramCount() const { return shaders_.Size(); }

private:
    // gl_device.cpp
    bool BuildBackBuffer();
    void ReleaseTargets();
    void ResetStates();
    void BindTargets();
    void ApplyViewport();
    GLuint PresentSource();
    void DrawToWindow(GLuint source);
    void CaptureWindow();
    void CreatePresentProgram();
    void UploadGamma();

    // gl_device_draw.cpp
    bool PrepareDraw();
    void BuildShaderKey(ShaderKey* key);
    void ApplyPipeline();
    void ApplySampler(DWORD stage);
    void BindStageTextures();
    void UpdateUniforms();
    void ApplyVertexLayout();
    void MarkTargetWritten();
    // Raises every stale flag and forgets the current program, so the next draw resends all GL
    // state.
    void MarkAllDirty();

    IDirect3D8* owner_;
    GlContextPtr context_;
    HWND window_;
    D3DPRESENT_PARAMETERS params_{};
    bool fullScreen_ = false;

    // Direct3D state
    DWORD renderStates_[D3DRS_COUNT] = {};
    // One row per stage, indexed by stage and then state, with the same bounds rule as the render
    // states.
    DWORD stageStates_[kMaxTextureStages][D3DTSS_COUNT] = {};
    // Each non-null entry holds a reference that SetTexture takes and releases when the slot is
    // replaced.
    IDirect3DBaseTexture8* textures_[kMaxTextureStages] = {};
    D3DMATRIX world_{}, view_{}, projection_{};
    // Entry n holds the matrix for D3DTS_TEXTURE0 + n.
    D3DMATRIX textureMatrices_[kMaxTextureStages] = {};
    D3DMATERIAL8 material_{};
    // Lights of any type are stored, but only enabled directional lights reach the shader key and
    // the uniforms.
    D3DLIGHT8 lights_[kMaxLights] = {};
    bool lightEnabled_[kMaxLights] = {};
    D3DVIEWPORT8 viewport_{};
    // The last format given to SetVertexShader, with its parsed layout. While layoutValid_ is
    // false, every draw fails until a parsable format is set.
    DWORD fvf_ = 0;
    FvfLayout layout_;
    bool layoutValid_ = false;
    // Held references, taken by SetStreamSource and SetIndices; only stream 0 is kept.
    GlVertexBuffer* stream_ = nullptr;
    UINT streamStride_ = 0;
    GlIndexBuffer* indices_ = nullptr;
    // GL adds this to each index in DrawIndexedPrimitive.
    UINT baseVertex_ = 0;
    // 96 registers of four floats each, filled by SetVertexShaderConstant.
    float vertexConstants_[96][4] = {};
    bool inScene_ = false;

    // targets
    GlTexture* backBufferTexture_ = nullptr;  // single-sampled back buffer
    GlSurface* backBuffer_ = nullptr;
    GlSurface* autoDepth_ = nullptr;
    // Draws mark this target as written, and SetViewport checks its bounds against it, so it must
    // be set before either is called.
    GlSurface* renderTarget_ = nullptr;
    // When null, depth testing is off whatever D3DRS_ZENABLE says.
    GlSurface* depthTarget_ = nullptr;
    GLuint resolveTexture_ = 0;  // multisampled back buffer resolved for Present
    UINT resolveWidth_ = 0, resolveHeight_ = 0;

    // OpenGL objects
    GLuint framebuffer_ = 0, copyRead_ = 0, copyDraw_ = 0;
    GLuint vertexArray_ = 0, presentArray_ = 0;
    GLuint uniformBuffer_ = 0;
    GLuint samplers_[kMaxTextureStages] = {};
    GLuint presentProgram_ = 0, gammaTexture_ = 0;
    // Programs keyed by ShaderKey; its Size is what ProgramsBuilt and ProgramCount report.
    ShaderCache shaders_;
    // 0 means no program is in use. In that case PrepareDraw builds a key and looks a program up
    // even when nothing is stale.
    GLuint currentProgram_ = 0;

    // what is stale
    bool shaderDirty_ = true, pipelineDirty_ = true, uniformsDirty_ = true, layoutDirty_ = true;
    // One bit per texture stage, with bit n for stage n; 0xFF marks the first eight stale.
    DWORD samplersDirty_ = 0xFF, texturesDirty_ = 0xFF;
    // CPU copy of the uniform block, rebuilt whole and uploaded by UpdateUniforms.
    FixedFunctionUniforms uniforms_{};

    D3DGAMMARAMP gamma_{};
    bool gammaIdentity_ = true;
    bool capturing_ = false;
    std::vector<BYTE> captured_;
    UINT capturedWidth_ = 0, capturedHeight_ = 0;
};
