#pragma once
// Vertex and index buffers, textures and surfaces of the OpenGL device.

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "platform/d3d8.h"
#include "platform/gl_context.h"
#include "platform/gl_formats.h"

// Texture units the device never uses for stages: resources upload through it.
constexpr GLenum kScratchTextureUnit = GL_TEXTURE0 + 15;

// A buffer with a system-memory copy: Lock hands out the copy, Unlock sends
// the locked range with glBufferSubData, so each draw sees the contents as
// they were at its call even when the buffer is rewritten between draws.
// The copy starts zeroed by calloc, so pages nobody writes cost nothing; the
// GL buffer gets the whole copy the first time it is written or used.
class GlBufferStorage {
public:
    GlBufferStorage(GlContextPtr context, UINT length);
    ~GlBufferStorage();
    GlBufferStorage(const GlBufferStorage&) = delete;
    GlBufferStorage& operator=(const GlBufferStorage&) = delete;
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    GLuint Name() const;
    UINT Length() const { return length_; }

private:
    void UploadWhole() const;

    GlContextPtr context_;
    GLuint name_ = 0;
    UINT length_ = 0;
    std::unique_ptr<BYTE, void (*)(void*)> bytes_;
    mutable bool defined_ = false;  // the GL buffer holds the copy
    // Geometry written once keeps no second copy here: the copy goes after the
    // first write and comes back, for good, when the buffer is locked again.
    bool keepCopy_ = false;
    bool locked_ = false;
    bool readOnly_ = false;
    UINT lockOffset_ = 0, lockSize_ = 0;
};

class GlVertexBuffer : public IDirect3DVertexBuffer8 {
public:
    GlVertexBuffer(GlContextPtr context, UINT length, DWORD fvf)
        : storage_(std::move(context), length), fvf_(fvf) {}
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        return storage_.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.Unlock(); }
    GLuint Name() const { return storage_.Name(); }
    UINT Length() const { return storage_.Length(); }
    DWORD Fvf() const { return fvf_; }

private:
    GlBufferStorage storage_;
    DWORD fvf_;
};

class GlIndexBuffer : public IDirect3DIndexBuffer8 {
public:
    GlIndexBuffer(GlContextPtr context, UINT length, D3DFORMAT format)
        : storage_(std::move(context), length), format_(format) {}
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        return storage_.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.Unlock(); }
    GLuint Name() const { return storage_.Name(); }
    UINT Length() const { return storage_.Length(); }
    D3DFORMAT Format() const { return format_; }

private:
    GlBufferStorage storage_;
    D3DFORMAT format_;
};

// The GL texture behind a 2D or cube texture, with a system-memory copy of
// each image while it is locked. A lock of an image written before reads it
// back from GL.
class GlTextureStorage {
public:
    // faces is 1 for 2D textures and 6 for cube textures; levels already resolved (>= 1).
    GlTextureStorage(GlContextPtr context, GLenum target, const GlFormat& format, UINT width,
                     UINT height, UINT levels, DWORD usage, D3DPOOL pool);
    ~GlTextureStorage();
    GlTextureStorage(const GlTextureStorage&) = delete;
    GlTextureStorage& operator=(const GlTextureStorage&) = delete;

    HRESULT Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT Unlock(UINT face, UINT level);
    HRESULT LevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    // Default-pool contents are lost at Reset: they become transparent black.
    void LoseContents();
    // The GPU copy of an image changed (rendered into, copied into).
    void MarkWrittenOnGpu(UINT face, UINT level);

    // Images never written are made transparent black first.
    GLuint Name() const;
    GLenum Target() const { return target_; }
    GLenum ImageTarget(UINT face) const;
    const GlFormat& Format() const { return format_; }
    UINT Width(UINT level = 0) const;
    UINT Height(UINT level = 0) const;
    UINT Levels() const { return levels_; }
    DWORD Usage() const { return usage_; }
    D3DPOOL Pool() const { return pool_; }

private:
    UINT Faces() const { return target_ == GL_TEXTURE_CUBE_MAP ? 6 : 1; }
    size_t ImageIndex(UINT face, UINT level) const { return face * levels_ + level; }
    void Upload(UINT face, UINT level, const BYTE* bytes);
    void ReadBack(UINT face, UINT level, BYTE* bytes);
    void DefineImages() const;

    GlContextPtr context_;
    GLuint name_ = 0;
    GLenum target_;
    const GlFormat& format_;
    UINT width_, height_, levels_;
    DWORD usage_;
    D3DPOOL pool_;
    struct Image {
        std::vector<BYTE> copy;  // only while locked
        bool gpuNewer = false;   // the GL image changed since the copy was made
        bool locked = false;
        bool readOnly = false;
        // The GL image has contents: a new texture's images have storage only,
        // since most are written whole before they are first used.
        bool defined = false;
    };
    mutable std::vector<Image> images_;
    mutable UINT undefinedImages_ = 0;
};

class GlTexture : public IDirect3DTexture8 {
public:
    GlTexture(GlContextPtr context, const GlFormat& format, UINT width, UINT height, UINT levels,
              DWORD usage, D3DPOOL pool)
        : storage_(std::move(context), GL_TEXTURE_2D, format, width, height, levels, usage, pool) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return storage_.Levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        return storage_.LevelDesc(level, desc);
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        return storage_.Lock(0, level, locked, rect, flags);
    }
    HRESULT UnlockRect(UINT level) override { return storage_.Unlock(0, level); }
    GlTextureStorage& Storage() { return storage_; }

private:
    GlTextureStorage storage_;
};

class GlCubeTexture : public IDirect3DCubeTexture8 {
public:
    GlCubeTexture(GlContextPtr context, const GlFormat& format, UINT edge, UINT levels, DWORD usage,
                  D3DPOOL pool)
        : storage_(std::move(context), GL_TEXTURE_CUBE_MAP, format, edge, edge, levels, usage,
                   pool) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return storage_.Levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        return storage_.LevelDesc(level, desc);
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override {
        return face > D3DCUBEMAP_FACE_NEGATIVE_Z ? D3DERR_INVALIDCALL
                                                 : storage_.Lock(face, level, locked, rect, flags);
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override {
        return face > D3DCUBEMAP_FACE_NEGATIVE_Z ? D3DERR_INVALIDCALL
                                                 : storage_.Unlock(face, level);
    }
    GlTextureStorage& Storage() { return storage_; }

private:
    GlTextureStorage storage_;
};

// The GL storage of a base texture handed to SetTexture (ours by construction).
GlTextureStorage* StorageOf(IDirect3DBaseTexture8* texture);

// One image a framebuffer can attach: a texture level, or a renderbuffer the
// surface owns (depth surfaces, a multisampled back buffer).
class GlSurface : public IDirect3DSurface8 {
public:
    // A level of a texture; holds a reference on the texture.
    GlSurface(D3DResource* owner, GlTextureStorage& texture, UINT face, UINT level);
    // A renderbuffer of its own.
    GlSurface(GlContextPtr context, D3DFORMAT format, UINT width, UINT height, UINT samples,
              DWORD usage);
    ~GlSurface() override;

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    // Attaches to the bound GL_FRAMEBUFFER at the attachment point.
    void Attach(GLenum attachment) const;
    void MarkWrittenOnGpu();
    bool Valid() const { return texture_ != nullptr || renderbuffer_ != 0; }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    D3DFORMAT Format() const { return format_; }
    UINT Samples() const { return samples_; }
    GlTextureStorage* Texture() const { return texture_; }
    UINT Face() const { return face_; }
    UINT Level() const { return level_; }

private:
    GlContextPtr context_;
    D3DResource* owner_ = nullptr;
    GlTextureStorage* texture_ = nullptr;
    UINT face_ = 0, level_ = 0;
    GLuint renderbuffer_ = 0;
    D3DFORMAT format_;
    UINT width_, height_, samples_ = 0;
    DWORD usage_;
};
