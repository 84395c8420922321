/*
 * Implements a Direct3D 8 device on top of a shared OpenGL context. The constructor creates the GL
 * objects the device keeps for its whole life: three framebuffers, two vertex arrays, the
 * fixed-function uniform buffer, the stage samplers, and the gamma texture and program. Initialise
 * or Reset must succeed before anything else is called, because they build the back buffer and set
 * renderTarget_, which ResetStates, Clear and Present dereference. Drawing goes into framebuffer_,
 * while copyRead_ and copyDraw_ serve as scratch framebuffers for blits; every path that borrows
 * them rebinds framebuffer_, or calls BindTargets, afterwards. Present turns the back buffer into
 * a texture, draws it to the window with or without the gamma ramp, can read the result back, then
 * swaps.
 */
#include "platform/gl_device.h"

#include <algorithm>
#include <cstring>

#include "platform/gl_state.h"
#include "platform/mip_chain.h"
#include "platform/sdl_window.h"
#include "platform/system.h"

namespace {

// Draws one triangle with no vertex buffer: gl_VertexID 0, 1 and 2 give the corners (-1,-1),
// (3,-1) and (-1,3), which cover the whole viewport. The part inside the viewport gets UVs from 0
// to 1, with v running downwards.
const char kPresentVertex[] = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    // The back buffer's row 0 is the top of the picture; the window's is the bottom.
    vUv = vec2((corner.x + 1.0) * 0.5, (1.0 - corner.y) * 0.5);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Quantises each channel to an index from 0 to 255 and looks it up in the 256x1 ramp texture. For
// example, red 0.5 gives 0.5*255+0.5 = 128, so the output red is the red of texel 128.
const char kPresentFragment[] = R"(#version 330 core
uniform sampler2D uBackBuffer;
uniform sampler2D uGamma;
in vec2 vUv;
out vec4 fragColor;
void main() {
    ivec3 i = ivec3(clamp(texture(uBackBuffer, vUv).rgb, 0.0, 1.0) * 255.0 + 0.5);
    fragColor = vec4(texelFetch(uGamma, ivec2(i.r, 0), 0).r, texelFetch(uGamma, ivec2(i.g, 0), 0).g,
                     texelFetch(uGamma, ivec2(i.b, 0), 0).b, 1.0);
}
)";

// Returns the shader name for CreatePresentProgram to attach, then delete once the program is
// linked.
GLuint CompileStage(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// A type of 2 or more is taken as the sample count, so D3DMULTISAMPLE_4_SAMPLES gives 4. Anything
// lower gives 0, which BuildBackBuffer reads as a plain single-sample texture back buffer.
UINT ResolvedSamples(D3DMULTISAMPLE_TYPE type) {
    return type >= 2 ? UINT(type) : 0;
}

}  // namespace

// The context must be current here. The owner gets a reference that is held until the destructor.
GlDevice::GlDevice(IDirect3D8* owner, GlContextPtr context, HWND window)
    : owner_(owner), context_(std::move(context)), window_(window) {
    owner_->AddRef();
    glGenFramebuffers(1, &framebuffer_);
    glGenFramebuffers(1, &copyRead_);
    glGenFramebuffers(1, &copyDraw_);
    glGenVertexArrays(1, &vertexArray_);
    glGenVertexArrays(1, &presentArray_);
    glGenBuffers(1, &uniformBuffer_);
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    // Storage only. The binding point connects this buffer to any program whose fixed-function
    // block uses kFixedFunctionBlockBinding.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FixedFunctionUniforms), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFixedFunctionBlockBinding, uniformBuffer_);
    glGenSamplers(GLsizei(kMaxTextureStages), samplers_);
    // Starts with the identity ramp. i*257 spreads 8 bits over the full 16-bit range: 0 gives 0,
    // 128 gives 32896 and 255 gives 65535.
    for (UINT i = 0; i < 256; ++i) {
        gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = WORD(i * 257);
    }
    glGenTextures(1, &gammaTexture_);
    UploadGamma();
    CreatePresentProgram();
    // Direct3D shades flat triangles with their first vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
}

// The bound textures, buffers and targets are released first, since they hold their own context
// references.
GlDevice::~GlDevice() {
    for (auto*& texture : textures_) {
        if (texture) texture->Release();
        texture = nullptr;
    }
    if (stream_) stream_->Release();
    if (indices_) indices_->Release();
    ReleaseTargets();
    // Once the window is gone, the names die with the context, so only the shader cache is told to
    // forget its own.
    if (context_->IsCurrent()) {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteFramebuffers(1, &copyRead_);
        glDeleteFramebuffers(1, &copyDraw_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteVertexArrays(1, &presentArray_);
        glDeleteBuffers(1, &uniformBuffer_);
        glDeleteSamplers(GLsizei(kMaxTextureStages), samplers_);
        glDeleteProgram(presentProgram_);
        glDeleteTextures(1, &gammaTexture_);
        if (resolveTexture_) glDeleteTextures(1, &resolveTexture_);
    } else {
        shaders_.Abandon();
    }
    // Released last, because the device's lifetime keeps the owner alive.
    owner_->Release();
}

// The samplers are fixed once: unit 0 is the back buffer and unit 1 is the ramp. DrawToWindow
// binds its textures to match.
void GlDevice::CreatePresentProgram() {
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, kPresentVertex);
    GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, kPresentFragment);
    presentProgram_ = glCreateProgram();
    glAttachShader(presentProgram_, vertex);
    glAttachShader(presentProgram_, fragment);
    glLinkProgram(presentProgram_);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    // Uniform values can only be set on the program in use, so it is bound just long enough to set
    // them.
    glUseProgram(presentProgram_);
    glUniform1i(glGetUniformLocation(presentProgram_, "uBackBuffer"), 0);
    glUniform1i(glGetUniformLocation(presentProgram_, "uGamma"), 1);
    glUseProgram(0);
}

// Interleaves the three ramps as 256 RGB16 texels. A single level with nearest filtering lets
// texelFetch return each entry exactly. The scratch unit is used so that no stage's binding is
// disturbed.
void GlDevice::UploadGamma() {
    WORD texels[256 * 3];
    for (int i = 0; i < 256; ++i) {
        texels[i * 3] = gamma_.red[i];
        texels[i * 3 + 1] = gamma_.green[i];
        texels[i * 3 + 2] = gamma_.blue[i];
    }
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(GL_TEXTURE_2D, gammaTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// ---- lifetime -----------------------------------------------------------------

bool GlDevice::Initialise(D3DPRESENT_PARAMETERS* params) {
    // True only when this first Reset fully succeeds.
    return Reset(params) == D3D_OK;
}

HRESULT GlDevice::TestCooperativeLevel() {
    switch (GameWindowSurfaceState()) {
        case SurfaceState::Ready:
            return D3D_OK;
        case SurfaceState::NeedsReset:
            return D3DERR_DEVICENOTRESET;
        default:
            return D3DERR_DEVICELOST;
    }
}

// Checks everything before changing anything. There may be at most one back buffer, the format
// must be known, the auto depth format must be renderable, and the sample count must stay within
// the driver's limit. A windowed request with an unknown format becomes X8R8G8B8.
HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params || params->BackBufferCount > 1) return D3DERR_INVALIDCALL;
    if (GameWindowSurfaceState() == SurfaceState::Lost) return D3DERR_DEVICELOST;
    if (params->BackBufferFormat == D3DFMT_UNKNOWN && params->Windowed) {
        params->BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (!FindGlFormat(params->BackBufferFormat)) return D3DERR_INVALIDCALL;
    if (params->EnableAutoDepthStencil &&
        !context_->DepthFormatRenderable(params->AutoDepthStencilFormat)) {
        return D3DERR_INVALIDCALL;
    }
    UINT samples = ResolvedSamples(params->MultiSampleType);
    if (samples > UINT(context_->Driver().maxSamples)) return D3DERR_INVALIDCALL;

    // Leaves full screen only when the device was full screen before; a windowed-to-windowed Reset
    // leaves the window alone.
    if (!params->Windowed) {
        SetWindowFullScreen(window_, true, int(params->BackBufferWidth),
                            int(params->BackBufferHeight));
    } else if (fullScreen_) {
        SetWindowFullScreen(window_, false, int(params->BackBufferWidth),
                            int(params->BackBufferHeight));
    }
    fullScreen_ = !params->Windowed;
    // In a window, a zero size takes the client area, but never less than 1. For example, an
    // 800x600 client area and a width of 0 give a width of 800.
    if (params->Windowed && (params->BackBufferWidth == 0 || params->BackBufferHeight == 0)) {
        RECT client{};
        GetClientRect(window_, &client);
        if (params->BackBufferWidth == 0)
            params->BackBufferWidth = UINT(std::max<LONG>(1, client.right));
        if (params->BackBufferHeight == 0)
            params->BackBufferHeight = UINT(std::max<LONG>(1, client.bottom));
    }
    // The filled-in values are copied back into the caller's structure as well as kept in params_.
    if (params->BackBufferCount == 0) params->BackBufferCount = 1;
    params_ = *params;
    if (!BuildBackBuffer()) return D3DERR_INVALIDCALL;

    // Default-pool contents do not survive a Reset, so each registered texture is told to drop
    // them.
    for (GlTextureStorage* texture : context_->DefaultPoolTextures()) texture->LoseContents();
    ResetStates();
    // Full screen waits for the display as COPY_VSYNC does; the window presents at once.
    const bool vsync = !params_.Windowed &&
                       params_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    // Reached only after every step above has succeeded.
    MarkSurfaceReset();
    return D3D_OK;
}

// renderTarget_ and depthTarget_ hold references of their own, separate from backBuffer_ and
// autoDepth_, so each pointer gives up exactly one. In the single-sample case, backBufferTexture_
// owns the storage behind backBuffer_.
void GlDevice::ReleaseTargets() {
    if (renderTarget_) renderTarget_->Release();
    if (depthTarget_) depthTarget_->Release();
    if (backBuffer_) backBuffer_->Release();
    if (autoDepth_) autoDepth_->Release();
    if (backBufferTexture_) backBufferTexture_->Release();
    renderTarget_ = depthTarget_ = backBuffer_ = autoDepth_ = nullptr;
    backBufferTexture_ = nullptr;
}

// Multisampled back buffers are standalone surfaces. Otherwise the back buffer is level 0 of a
// one-level default-pool texture, which PresentSource can hand over without a resolve. The auto
// depth buffer matches both size and sample count so that the framebuffer can be complete.
bool GlDevice::BuildBackBuffer() {
    ReleaseTargets();
    const UINT width = std::max(1u, params_.BackBufferWidth);
    const UINT height = std::max(1u, params_.BackBufferHeight);
    const UINT samples = ResolvedSamples(params_.MultiSampleType);
    if (samples) {
        backBuffer_ = new GlSurface(context_, params_.BackBufferFormat, width, height, samples,
                                    D3DUSAGE_RENDERTARGET);
    } else {
        backBufferTexture_ = new GlTexture(context_, *FindGlFormat(params_.BackBufferFormat), width,
                                           height, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
        backBuffer_ = new GlSurface(backBufferTexture_, backBufferTexture_->Storage(), 0, 0);
    }
    if (params_.EnableAutoDepthStencil) {
        autoDepth_ = new GlSurface(context_, params_.AutoDepthStencilFormat, width, height, samples,
                                   D3DUSAGE_DEPTHSTENCIL);
    }
    renderTarget_ = backBuffer_;
    // Each current target holds its own reference, matching the separate releases in
    // ReleaseTargets and SetRenderTarget.
    renderTarget_->AddRef();
    depthTarget_ = autoDepth_;
    if (depthTarget_) depthTarget_->AddRef();
    BindTargets();
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) return false;
    // A fresh back buffer starts black, as after a discarding Present.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    pipelineDirty_ = true;
    return true;
}

// Depends on renderTarget_ already being set by BuildBackBuffer, for the viewport size. Every
// binding is dropped, matrices become identity, and the lights become disabled white directional
// lights pointing along +z.
void GlDevice::ResetStates() {
    DefaultRenderStates(renderStates_, params_.EnableAutoDepthStencil != FALSE);
    for (DWORD stage = 0; stage < kMaxTextureStages; ++stage) {
        DefaultTextureStageStates(stage, stageStates_[stage]);
        if (textures_[stage]) textures_[stage]->Release();
        textures_[stage] = nullptr;
    }
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    world_ = view_ = projection_ = identity;
    for (auto& matrix : textureMatrices_) matrix = identity;
    material_ = D3DMATERIAL8{};
    for (int i = 0; i < kMaxLights; ++i) {
        lights_[i] = D3DLIGHT8{};
        lights_[i].Type = D3DLIGHT_DIRECTIONAL;
        lights_[i].Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
        lights_[i].Direction = D3DVECTOR{0, 0, 1};
        lightEnabled_[i] = false;
    }
    if (stream_) stream_->Release();
    if (indices_) indices_->Release();
    stream_ = nullptr;
    indices_ = nullptr;
    streamStride_ = baseVertex_ = 0;
    fvf_ = 0;
    layoutValid_ = false;
    viewport_ = D3DVIEWPORT8{0, 0, renderTarget_->Width(), renderTarget_->Height(), 0.0f, 1.0f};
    inScene_ = false;
    MarkAllDirty();
}

// A figure read once from the driver, so it does not fall as resources are created.
UINT GlDevice::GetAvailableTextureMem() {
    return context_->Driver().textureMemoryBytes;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS8* caps) {
    return owner_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, caps);
}

// A null pointer is ignored.
void GlDevice::GetGammaRamp(D3DGAMMARAMP* ramp) {
    if (ramp) *ramp = gamma_;
}

// The flags are ignored, and a null ramp changes nothing. gammaIdentity_ stays true only when
// every entry falls in the same 256-wide bucket as i*257.
void GlDevice::SetGammaRamp(DWORD /*flags*/, const D3DGAMMARAMP* ramp) {
    if (!ramp) return;
    gamma_ = *ramp;
    gammaIdentity_ = true;
    for (int i = 0; i < 256; ++i) {
        const WORD identity = WORD(i * 257);
        // The game's own identity ramp steps by 256: within a step of 8 bits is identity too.
        const auto near = [&](WORD v) { return v / 256 == identity / 256; };
        gammaIdentity_ =
            gammaIdentity_ && near(gamma_.red[i]) && near(gamma_.green[i]) && near(gamma_.blue[i]);
    }
    UploadGamma();
}

// ---- frame ------------------------------------------------------------------

HRESULT GlDevice::BeginScene() {
    // Only tracks nesting: a second BeginScene without an EndScene fails, and so does an EndScene
    // without a scene.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT GlDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// Depth is cleared only when there is a depth target, and stencil only when that target's format
// has stencil. When the requested flags leave nothing to clear, the call fails, but flags of 0
// succeed without doing anything.
HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) {
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & D3DCLEAR_ZBUFFER) && depthTarget_) mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) && depthTarget_ &&
        DepthFormatHasStencil(depthTarget_->Format())) {
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (!mask) return flags ? D3DERR_INVALIDCALL : D3D_OK;
    float rgba[4];
    ColorToFloats(color, rgba);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    // Depth is clamped to 0 to 1, and only the low 8 bits of stencil are used.
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(GLint(stencil & 0xFF));
    // Clear ignores the write masks in Direct3D, and it never leaves the viewport.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glEnable(GL_SCISSOR_TEST);
    const LONG vx0 = LONG(viewport_.X), vy0 = LONG(viewport_.Y);
    const LONG vx1 = vx0 + LONG(viewport_.Width), vy1 = vy0 + LONG(viewport_.Height);
    // With no count or no rects, the whole viewport is cleared once.
    const DWORD pieces = (count && rects) ? count : 1;
    // Each rect is clipped to the viewport. For example, viewport (0,0,640,480) and rect
    // (600,400,700,500) give a scissor at (600,400) of size 40x80. Rects entirely outside are
    // skipped.
    for (DWORD i = 0; i < pieces; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (count && rects) {
            x0 = std::max(x0, rects[i].x1);
            y0 = std::max(y0, rects[i].y1);
            x1 = std::min(x1, rects[i].x2);
            y1 = std::min(y1, rects[i].y2);
        }
        if (x1 <= x0 || y1 <= y0) continue;
        // Coordinates go to glScissor unflipped, because targets keep Direct3D's row order; the
        // flip happens only when presenting.
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    // The masks and scissor were changed, so the next draw must put its own back.
    pipelineDirty_ = true;
    MarkTargetWritten();
    return D3D_OK;
}

// A single-sample back buffer is already a texture, so its name is returned as it is.
GLuint GlDevice::PresentSource() {
    if (backBufferTexture_) return backBufferTexture_->Storage().Name();
    // Multisampled: resolve into a texture of the same size first.
    const UINT width = backBuffer_->Width(), height = backBuffer_->Height();
    // The resolve texture is reallocated only when it is first needed or when the back buffer size
    // changes.
    if (!resolveTexture_ || resolveWidth_ != width || resolveHeight_ != height) {
        if (!resolveTexture_) glGenTextures(1, &resolveTexture_);
        glActiveTexture(kScratchTextureUnit);
        glBindTexture(GL_TEXTURE_2D, resolveTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        resolveWidth_ = width;
        resolveHeight_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, copyRead_);
    // Any depth attachment left on the scratch framebuffers is removed, so the blit sees only the
    // colour images.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    backBuffer_->Attach(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_FRAMEBUFFER, copyDraw_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copyRead_);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, 0, GLint(width), GLint(height),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolveTexture_;
}

// Ends with framebuffer 0 as the draw framebuffer and the GL state changed for the present pass.
// Present rebuilds the device's state afterwards.
void GlDevice::DrawToWindow(GLuint source) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(context_->Window(), &windowWidth, &windowHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The window shows the whole back buffer: stretched in a window, kept in
    // proportion (with black bars) in full screen.
    int x = 0, y = 0, w = windowWidth, h = windowHeight;
    // In full screen the picture is scaled by the smaller ratio and centred. For example, a
    // 1920x1080 window showing a 640x480 back buffer uses min(3, 2.25) = 2.25, giving 1440x1080 at
    // x = 240, y = 0.
    if (fullScreen_ && windowWidth > 0 && windowHeight > 0) {
        const double scale = std::min(double(windowWidth) / backBuffer_->Width(),
                                      double(windowHeight) / backBuffer_->Height());
        w = int(backBuffer_->Width() * scale + 0.5);
        h = int(backBuffer_->Height() * scale + 0.5);
        x = (windowWidth - w) / 2;
        y = (windowHeight - h) / 2;
    }
    // Clears the whole window only when bars are left around the picture.
    if (w != windowWidth || h != windowHeight) {
        glViewport(0, 0, windowWidth, windowHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Records the window size that CaptureWindow reads back.
    capturedWidth_ = UINT(windowWidth);
    capturedHeight_ = UINT(windowHeight);
    const bool sameSize = UINT(w) == backBuffer_->Width() && UINT(h) == backBuffer_->Height();
    // Filtering is nearest at 1:1 and linear when the picture is scaled.
    const GLint filter = sameSize ? GL_NEAREST : GL_LINEAR;
    // In a window the ramp is never applied. In full screen it is skipped when SetGammaRamp found
    // the ramp to be identity.
    if (!fullScreen_ || gammaIdentity_) {
        // Without a ramp a flipping copy is all it takes, and far cheaper than a pass
        // through the ramp (about a third of the time of an empty frame).
        glBindFramebuffer(GL_READ_FRAMEBUFFER, copyRead_);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  0);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source, 0);
        // The destination rows run from y+h to y, which flips the Direct3D top-first rows into
        // GL's bottom-first window.
        glBlitFramebuffer(0, 0, GLint(backBuffer_->Width()), GLint(backBuffer_->Height()), x, y + h,
                          x + w, y, GL_COLOR_BUFFER_BIT, GLenum(filter));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return;
    }
    glViewport(x, y, w, h);
    glUseProgram(presentProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    // With sampler 0 unbound, the filter and wrap set on the texture itself apply instead of a
    // stage's sampler.
    glBindSampler(0, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gammaTexture_);
    glBindSampler(1, 0);
    glBindVertexArray(presentArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Restores the vertex array used for drawing.
    glBindVertexArray(vertexArray_);
}

// Reads the window's back buffer at the size recorded by the last DrawToWindow. A zero size leaves
// the buffer empty and reads nothing.
void GlDevice::CaptureWindow() {
    const size_t rowBytes = size_t(capturedWidth_) * 4;
    captured_.resize(rowBytes * capturedHeight_);
    if (captured_.empty()) return;
    glReadPixels(0, 0, GLsizei(capturedWidth_), GLsizei(capturedHeight_), GL_RGBA, GL_UNSIGNED_BYTE,
                 captured_.data());
    // GL reads bottom row first; callers get the top row first.
    for (UINT row = 0; row < capturedHeight_ / 2; ++row) {
        BYTE* a = captured_.data() + row * rowBytes;
        BYTE* b = captured_.data() + (capturedHeight_ - 1 - row) * rowBytes;
        std::swap_ranges(a, a + rowBytes, b);
    }
}

// The rects, window and dirty region are ignored. Unless the window surface is Ready, nothing is
// drawn and the device reports itself as lost.
HRESULT GlDevice::Present(const RECT* /*src*/, const RECT* /*dst*/, HWND /*window*/,
                          const void* /*dirtyRegion*/) {
    if (GameWindowSurfaceState() != SurfaceState::Ready) return D3DERR_DEVICELOST;
    DrawToWindow(PresentSource());
    // The capture must come before the swap, since OpenGL leaves the back buffer's contents
    // undefined after swapping.
    if (capturing_) CaptureWindow();
    SDL_GL_SwapWindow(context_->Window());

    // Everything the present pass touched is stale for the next draw.
    MarkAllDirty();
    // Puts framebuffer_ and the current target attachments back after the present pass changed
    // them.
    BindTargets();
    if (params_.SwapEffect == D3DSWAPEFFECT_DISCARD) {
        // Discarded contents are defined here as black, so read-back frames repeat exactly.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Clears backBuffer_ through a scratch framebuffer, so a different surface set as the
        // current render target is left untouched.
        glBindFramebuffer(GL_FRAMEBUFFER, copyDraw_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        backBuffer_->Attach(GL_COLOR_ATTACHMENT0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    return D3D_OK;
}

// Turning capture off also frees the stored frame's memory.
void GlDevice::CapturePresentedFrames(bool enable) {
    capturing_ = enable;
    if (!enable) {
        captured_.clear();
        captured_.shrink_to_fit();
    }
}

// Returns false until a frame has been captured. The pointer can move at the next captured Present
// or when capture is turned off.
bool GlDevice::GetPresentedFrame(const BYTE** rgba, UINT* width, UINT* height) {
    if (!capturing_ || captured_.empty()) return false;
    if (rgba) *rgba = captured_.data();
    if (width) *width = capturedWidth_;
    if (height) *height = capturedHeight_;
    return true;
}

// ---- targets ------------------------------------------------------------------

void GlDevice::BindTargets() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    renderTarget_->Attach(GL_COLOR_ATTACHMENT0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depthTarget_) {
        depthTarget_->Attach(DepthFormatHasStencil(depthTarget_->Format())
                                 ? GL_DEPTH_STENCIL_ATTACHMENT
                                 : GL_DEPTH_ATTACHMENT);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete combination is logged once per status and is not reported to the caller.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        LogUnsupportedOnce("render target combination", status, 0);
    pipelineDirty_ = true;  // depth testing depends on a depth buffer being there
}

// Follows the COM convention: the caller gets a new reference and must release it.
HRESULT GlDevice::GetRenderTarget(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = renderTarget_;
    renderTarget_->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depthTarget_;
    // With no depth target, the out pointer is set to null and NOTFOUND is returned.
    if (!depthTarget_) return D3DERR_NOTFOUND;
    depthTarget_->AddRef();
    return D3D_OK;
}

// A null target keeps the current colour surface, while a null depth removes depth. A
// texture-backed surface needs render-target usage unless it is the back buffer. A depth surface
// must be a depth format at least as large as the colour surface.
HRESULT GlDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
    auto* colour = target ? static_cast<GlSurface*>(target) : renderTarget_;
    auto* depthSurface = static_cast<GlSurface*>(depth);
    if (colour->Texture() && !(colour->Texture()->Usage() & D3DUSAGE_RENDERTARGET) &&
        colour != backBuffer_) {
        return D3DERR_INVALIDCALL;
    }
    if (depthSurface &&
        (!IsDepthFormat(depthSurface->Format()) || depthSurface->Width() < colour->Width() ||
         depthSurface->Height() < colour->Height())) {
        return D3DERR_INVALIDCALL;
    }
    // References are added before the old ones are released, so setting the surfaces that are
    // already current never drops their count to zero.
    colour->AddRef();
    if (depthSurface) depthSurface->AddRef();
    renderTarget_->Release();
    if (depthTarget_) depthTarget_->Release();
    renderTarget_ = colour;
    depthTarget_ = depthSurface;
    BindTargets();
    // The viewport is reset to cover the whole new colour surface.
    viewport_ = D3DVIEWPORT8{0, 0, colour->Width(), colour->Height(), 0.0f, 1.0f};
    ApplyViewport();
    return D3D_OK;
}

// Copies colour only; depth and compressed formats are rejected, and a surface cannot be copied
// onto itself. A rect that does not fit is skipped and makes the result INVALIDCALL, while the
// other rects are still copied.
HRESULT GlDevice::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                            IDirect3DSurface8* dest, const POINT* destPoints) {
    if (!source || !dest || source == dest) return D3DERR_INVALIDCALL;
    auto* from = static_cast<GlSurface*>(source);
    auto* to = static_cast<GlSurface*>(dest);
    if (IsDepthFormat(from->Format()) || IsDepthFormat(to->Format()) ||
        IsCompressedFormat(from->Format()) || IsCompressedFormat(to->Format())) {
        return D3DERR_INVALIDCALL;
    }
    // The scissor test would clip the blits, so it is turned off first.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, copyRead_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    from->Attach(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_FRAMEBUFFER, copyDraw_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    to->Attach(GL_COLOR_ATTACHMENT0);
    // Binding GL_FRAMEBUFFER set both read and draw to copyDraw_, so read is moved back to
    // copyRead_.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copyRead_);
    const RECT whole{0, 0, LONG(from->Width()), LONG(from->Height())};
    const UINT pieces = (sourceRects && count) ? count : 1;
    HRESULT result = D3D_OK;
    for (UINT i = 0; i < pieces; ++i) {
        RECT r = (sourceRects && count) ? sourceRects[i] : whole;
        // Without destination points, each rect lands at its own position in the destination.
        POINT at = destPoints ? destPoints[i] : POINT{r.left, r.top};
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        // For example, a rect (200,0,300,10) on a 256x256 source has its right edge past 256 and
        // is skipped.
        if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > whole.right ||
            r.bottom > whole.bottom || at.x < 0 || at.y < 0 || at.x + w > LONG(to->Width()) ||
            at.y + h > LONG(to->Height())) {
            result = D3DERR_INVALIDCALL;
            continue;
        }
        // Both sides are in Direct3D layout: no flip.
        glBlitFramebuffer(r.left, r.top, r.right, r.bottom, at.x, at.y, at.x + w, at.y + h,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // The destination is marked as written even if every rect was skipped.
    to->MarkWrittenOnGpu();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return result;
}

// ---- resources ------------------------------------------------------------------

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD /*usage*/, DWORD fvf, D3DPOOL /*pool*/,
                                     IDirect3DVertexBuffer8** buffer) {
    // Usage and pool are ignored, and a zero length is rejected.
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(context_, length, fvf);
    return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD /*usage*/, D3DFORMAT format,
                                    D3DPOOL /*pool*/, IDirect3DIndexBuffer8** buffer) {
    // Only 16-bit and 32-bit index formats are accepted.
    if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new GlIndexBuffer(context_, length, format);
    return D3D_OK;
}

namespace {

// The format as a texture of this device, or null with the reason in result.
const GlFormat* TextureFormat(const GlContext& context, UINT width, UINT height, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, HRESULT* result) {
    const GlFormat* gl = FindGlFormat(format);
    *result = D3DERR_INVALIDCALL;
    if (!gl || width == 0 || height == 0) return nullptr;
    // A non-zero bytesPerBlock marks a compressed format, which needs the driver's S3TC support.
    if (gl->bytesPerBlock && !context.Driver().s3tc) return nullptr;
    if (width > UINT(context.Driver().maxTextureSize) ||
        height > UINT(context.Driver().maxTextureSize)) {
        return nullptr;
    }
    // Render-target textures must be in the default pool and uncompressed.
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || gl->bytesPerBlock)) {
        return nullptr;
    }
    *result = D3D_OK;
    return gl;
}

}  // namespace

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    HRESULT result;
    const GlFormat* gl = TextureFormat(*context_, width, height, usage, format, pool, &result);
    if (!gl) return result;
    const UINT full = FullChain(width, height);
    // A level count of 0, or one larger than FullChain allows for the size, becomes the full
    // chain.
    levels = (levels == 0 || levels > full) ? full : levels;
    *texture = new GlTexture(context_, *gl, width, height, levels, usage, pool);
    return D3D_OK;
}

HRESULT GlDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DCubeTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    HRESULT result;
    // A cube face is edge by edge, so the same checks apply with the edge as both width and
    // height.
    const GlFormat* gl = TextureFormat(*context_, edge, edge, usage, format, pool, &result);
    if (!gl) return result;
    const UINT full = FullChain(edge, edge);
    levels = (levels == 0 || levels > full) ? full : levels;
    *texture = new GlCubeTexture(context_, *gl, edge, levels, usage, pool);
    return D3D_OK;
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample,
                                            IDirect3DSurface8** surface) {
    // The format must be one the driver can render depth into, and the sample count must stay
    // within the driver's limit.
    if (!surface || width == 0 || height == 0 || !context_->DepthFormatRenderable(format)) {
        return D3DERR_INVALIDCALL;
    }
    const UINT samples = ResolvedSamples(multiSample);
    if (samples > UINT(context_->Driver().maxSamples)) return D3DERR_INVALIDCALL;
    *surface = new GlSurface(context_, format, width, height, samples, D3DUSAGE_DEPTHSTENCIL);
    return D3D_OK;
}
