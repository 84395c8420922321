/*
 * Creates and owns the OpenGL context behind the Direct3D 8 layer, and records what its driver can
 * do. Create makes the context current and refuses anything below desktop OpenGL 3.3.
 * ReadDriverInfo then queries, once, the renderer name, limits, extensions, video memory and which
 * depth formats give a complete framebuffer, so later capability checks read stored values without
 * calling GL. The context also keeps a list of textures registered for the default pool, and
 * LogUnsupportedOnce prints each unsupported kind and id pair once per process.
 */
#include "platform/gl_context.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "platform/software_rasteriser.h"

#ifdef __linux__
#include <epoxy/glx.h>
#endif

#include "platform/gl_formats.h"
#include "platform/sdl_window.h"

namespace {

// Used when no extension reports memory, so textureMemoryBytes is never 0.
constexpr UINT kFallbackTextureMemory = 256u * 1024u * 1024u;

UINT ClampToUint(unsigned long long bytes) {
    // Saturates at the largest 32-bit value, since 4 GiB or more does not fit a UINT.
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT>(bytes);
}

// Video memory as the driver reports it; 0 when it says nothing.
UINT QueryTextureMemory() {
    GLint kilobytes[4] = {};
    // Each query gives kilobytes in the first value; the ATI query fills four values, hence the
    // array. The NVX value is memory free now, not the card's total.
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        glGetIntegerv(0x9049 /* GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX */, kilobytes);
        return ClampToUint(static_cast<unsigned long long>(kilobytes[0]) * 1024ull);
    }
    if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
        glGetIntegerv(0x87FC /* TEXTURE_FREE_MEMORY_ATI */, kilobytes);
        return ClampToUint(static_cast<unsigned long long>(kilobytes[0]) * 1024ull);
    }
#ifdef __linux__
    // Only meaningful (and only safe to ask) when the context is a GLX one.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "x11" && glXGetCurrentDisplay()) {
        Display* display = glXGetCurrentDisplay();
        if (epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer")) {
            unsigned int megabytes = 0;
            // This query reports megabytes, unlike the two extensions above.
            if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes) &&
                megabytes > 0) {
                return ClampToUint(static_cast<unsigned long long>(megabytes) * 1024ull * 1024ull);
            }
        }
    }
#endif
    return 0;
}

// A depth format counts as offered when a framebuffer with it is complete.
bool ProbeDepthFormat(GLenum depthFormat, bool stencil) {
    // Builds a throwaway 16x16 framebuffer with an RGBA8 colour buffer and the depth format under
    // test, then deletes all of it again.
    GLuint framebuffer = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, 16, 16);
    // An error from the storage call means the format is not accepted at all.
    bool ok = glGetError() == GL_NO_ERROR;
    // A format with stencil is attached to the combined depth-stencil point.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &depth);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    // Drains every pending error so the probe leaves nothing behind for later glGetError checks.
    while (glGetError() != GL_NO_ERROR) {
    }
    return ok;
}

// This order fixes each format's index into driver_.depthRenderable.
constexpr D3DFORMAT kDepthFormats[4] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8};

}  // namespace

std::shared_ptr<GlContext> GlContext::Create(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "d3d8: no OpenGL context: %s\n", SDL_GetError());
        return nullptr;
    }
    // Made current before any GL call below; the epoxy queries and ReadDriverInfo need a current
    // context.
    SDL_GL_MakeCurrent(window, context);
    KeepGlDriverLoaded();
    // epoxy_gl_version gives the version times ten, so 33 means 3.3; an OpenGL ES context is
    // refused as well.
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        std::fprintf(stderr, "d3d8: OpenGL 3.3 core is needed, the driver offers %s\n",
                     reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    // From here the GlContext owns context, and its destructor deletes it.
    std::shared_ptr<GlContext> result(new GlContext(window, context));
    result->ReadDriverInfo();
    // Locked Direct3D rows are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return result;
}

bool IsSoftwareRasteriser(const std::string& renderer) {
    // Matches by substring, so a renderer string such as "llvmpipe (LLVM ...)" counts.
    for (const char* name : {"llvmpipe", "softpipe", "swrast"}) {
        if (renderer.find(name) != std::string::npos) return true;
    }
    return false;
}

GlContext::GlContext(SDL_Window* window, SDL_GLContext context)
    : window_(window), context_(context) {}

GlContext::~GlContext() {
    // Released first if it is current on this thread, so nothing stays current to a deleted
    // context.
    if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context_);
}

bool GlContext::IsCurrent() const {
    return SDL_GL_GetCurrentContext() == context_;
}

void GlContext::ReadDriverInfo() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    driver_.renderer = renderer ? renderer : "OpenGL";
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driver_.maxTextureSize);
    glGetIntegerv(GL_MAX_SAMPLES, &driver_.maxSamples);
    driver_.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    driver_.softwareRasteriser = IsSoftwareRasteriser(driver_.renderer);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        // Left at its initial value when neither extension is offered.
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &driver_.maxAnisotropy);
    }
    UINT memory = QueryTextureMemory();
    driver_.textureMemoryBytes = memory ? memory : kFallbackTextureMemory;
    // One framebuffer probe per format in kDepthFormats, each stored at that format's index.
    for (int i = 0; i < 4; ++i) {
        driver_.depthRenderable[i] = ProbeDepthFormat(GlDepthFormat(kDepthFormats[i]),
                                                      DepthFormatHasStencil(kDepthFormats[i]));
    }
}

bool GlContext::DepthFormatRenderable(D3DFORMAT format) const {
    for (int i = 0; i < 4; ++i) {
        if (kDepthFormats[i] == format) return driver_.depthRenderable[i];
    }
    // The lockable 16-bit format shares D16's answer.
    if (format == D3DFMT_D16_LOCKABLE) return driver_.depthRenderable[0];
    return false;
}

void GlContext::RegisterDefaultPool(GlTextureStorage* texture) {
    // Duplicates are not checked. Unregistering removes every copy of the pointer, so a texture
    // registered twice goes with one call.
    defaultPool_.push_back(texture);
}

void GlContext::UnregisterDefaultPool(GlTextureStorage* texture) {
    defaultPool_.erase(std::remove(defaultPool_.begin(), defaultPool_.end(), texture),
                       defaultPool_.end());
}

void LogUnsupportedOnce(const char* kind, DWORD id, DWORD value) {
    // Keyed by the literal's address: no allocation once a state has been reported.
    static std::set<std::pair<const char*, DWORD>> logged;
    // Only kind and id form the key, so a later, different value for the same pair is not printed;
    // the set lives for the whole process.
    if (!logged.insert({kind, id}).second) return;
    std::fprintf(stderr, "d3d8: unsupported %s %u (value %u); further uses are not reported\n",
                 kind, static_cast<unsigned>(id), static_cast<unsigned>(value));
}
