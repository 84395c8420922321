#pragma once
// The OpenGL context behind the Direct3D object, its device and every resource.
// Each holds it through a shared pointer, so GL objects can be deleted in any
// release order and the context goes away with the last of them.

#include <SDL.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8.h"

// What the driver offers, read once when the context is made.
struct GlDriverInfo {
    std::string renderer;
    GLint maxTextureSize = 0;
    GLint maxSamples = 0;
    GLfloat maxAnisotropy = 1.0f;
    bool s3tc = false;
    // Mesa's software rasterisers decode a compressed texel on every fetch:
    // there, compressed pictures are the slowest to draw, not the fastest.
    bool softwareRasteriser = false;
    UINT textureMemoryBytes = 0;
    bool depthRenderable[4] = {};  // D16, D24X8, D32, D24S8
};

class GlTextureStorage;

class GlContext {
public:
    // Null (with the reason on stderr) when the window has no OpenGL 3.3 core context.
    static std::shared_ptr<GlContext> Create(SDL_Window* window);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // False once the window has gone (SDL drops the current context with it):
    // GL objects are then freed with the context instead of one by one.
    bool IsCurrent() const;
    SDL_Window* Window() const { return window_; }
    const GlDriverInfo& Driver() const { return driver_; }
    bool DepthFormatRenderable(D3DFORMAT format) const;

    // Default-pool textures lose their contents at Reset.
    void RegisterDefaultPool(GlTextureStorage* texture);
    void UnregisterDefaultPool(GlTextureStorage* texture);
    const std::vector<GlTextureStorage*>& DefaultPoolTextures() const { return defaultPool_; }

private:
    GlContext(SDL_Window* window, SDL_GLContext context);
    void ReadDriverInfo();

    SDL_Window* window_;
    SDL_GLContext context_;
    GlDriverInfo driver_;
    std::vector<GlTextureStorage*> defaultPool_;
};

using GlContextPtr = std::shared_ptr<GlContext>;

// Logs an unsupported state, value or call once per (kind, id) to stderr.
void LogUnsupportedOnce(const char* kind, DWORD id, DWORD value);
