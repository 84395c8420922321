/*
 * Backs Direct3D buffers, textures and surfaces with GL objects plus a CPU copy that locks hand
 * out. A lock returns a pointer into the copy, and a write unlock sends the bytes to the GL
 * object. GL storage made without contents is filled later, whole or with zeros, the first time
 * its name is asked for. Each texture image tracks whether it has contents, whether GL holds newer
 * data than the copy, and whether it is locked. A surface is either one face and level of a
 * texture storage or a renderbuffer of its own, which cannot be locked.
 */
#include "platform/gl_resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---- buffers ----------------------------------------------------------------

namespace {

// Zeros to upload from, shared and grown as needed.
const BYTE* Zeros(size_t size) {
    // The vector only grows, so the returned pointer stays valid until a larger size is asked for;
    // callers ask for the largest image they will upload.
    static std::vector<BYTE> zeros;
    if (zeros.size() < size) zeros.assign(size, 0);
    return zeros.data();
}

}  // namespace

// The CPU copy starts zero-filled and at least one byte long, while the GL buffer gets storage
// only; defined_ stays false until the first Name() call or write unlock uploads the whole copy.
GlBufferStorage::GlBufferStorage(GlContextPtr context, UINT length)
    : context_(std::move(context)),
      length_(length),
      bytes_(static_cast<BYTE*>(std::calloc(std::max<size_t>(length, 1), 1)), std::free) {
    glGenBuffers(1, &name_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // Nothing to point at means no buffer: every lock fails.
    if (!bytes_) length_ = 0;
}

GLuint GlBufferStorage::Name() const {
    // Uploading on first use means a buffer that was never locked still reads as zeros, not as
    // undefined storage.
    if (!defined_) UploadWhole();
    return name_;
}

void GlBufferStorage::UploadWhole() const {
    defined_ = true;
    if (length_ == 0) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, length_, bytes_.get());
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

GlBufferStorage::~GlBufferStorage() {
    if (context_->IsCurrent()) glDeleteBuffers(1, &name_);
}

HRESULT GlBufferStorage::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    if (!data || locked_ || offset > length_) return D3DERR_INVALIDCALL;
    // Size 0 locks from the offset to the end: length 100 with offset 40 locks 60 bytes, while
    // offset 101 is refused.
    if (size == 0) size = length_ - offset;
    if (size > length_ - offset) return D3DERR_INVALIDCALL;
    // The copy is freed after a write unlock. The next lock reads the buffer back from GL, and
    // keepCopy_ then keeps the copy for good, so a buffer is read back at most once.
    if (!bytes_) {
        bytes_.reset(static_cast<BYTE*>(std::malloc(std::max<size_t>(length_, 1))));
        if (!bytes_) return D3DERR_OUTOFVIDEOMEMORY;
        glBindBuffer(GL_COPY_READ_BUFFER, name_);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, length_, bytes_.get());
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        keepCopy_ = true;
    }
    locked_ = true;
    readOnly_ = (flags & D3DLOCK_READONLY) != 0;
    lockOffset_ = offset;
    lockSize_ = size;
    *data = bytes_.get() + offset;
    return D3D_OK;
}

HRESULT GlBufferStorage::Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // Read-only and empty locks upload nothing and keep the copy.
    if (readOnly_ || lockSize_ == 0) return D3D_OK;
    // The first write uploads the whole copy, because the rest of the buffer is still only
    // allocated; later writes upload just the locked range.
    if (!defined_) {
        UploadWhole();
    } else {
        glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
        glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, bytes_.get() + lockOffset_);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    if (!keepCopy_) bytes_.reset();
    return D3D_OK;
}

// ---- textures ---------------------------------------------------------------

GlTextureStorage::GlTextureStorage(GlContextPtr context, GLenum target, const GlFormat& format,
                                   UINT width, UINT height, UINT levels, DWORD usage, D3DPOOL pool)
    : context_(std::move(context)),
      target_(target),
      format_(format),
      width_(width),
      height_(height),
      levels_(levels),
      usage_(usage),
      pool_(pool),
      images_(Faces() * levels) {
    glGenTextures(1, &name_);
    // Working on the scratch unit leaves the texture stages' own bindings untouched.
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(target_, name_);
    // Fewer levels than a full chain must still make a complete texture.
    glTexParameteri(target_, GL_TEXTURE_BASE_LEVEL, 0);
    // Example: levels 1 gives max level 0, so a texture without mipmaps is still complete.
    glTexParameteri(target_, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_) - 1);
    ApplyFormatSwizzle(target_, format_);
    // Storage only: filling it with zeros here would cost a write of every
    // texel of textures that are about to be written whole.
    for (UINT face = 0; face < Faces(); ++face) {
        for (UINT level = 0; level < levels_; ++level) Upload(face, level, nullptr);
    }
    // Example: a cube texture of 3 levels starts with 18 images counted as undefined.
    undefinedImages_ = Faces() * levels_;
    glBindTexture(target_, 0);
    // Default-pool textures are registered with the context here and unregistered in the
    // destructor, so the context can reach them when their contents are lost.
    if (pool_ == D3DPOOL_DEFAULT) context_->RegisterDefaultPool(this);
}

GlTextureStorage::~GlTextureStorage() {
    if (pool_ == D3DPOOL_DEFAULT) context_->UnregisterDefaultPool(this);
    if (context_->IsCurrent()) glDeleteTextures(1, &name_);
}

UINT GlTextureStorage::Width(UINT level) const {
    // Example: width 256 at level 3 is 32; width 4 at level 5 shifts to 0 and is raised to 1.
    return std::max(1u, width_ >> level);
}
UINT GlTextureStorage::Height(UINT level) const {
    return std::max(1u, height_ >> level);
}

GLenum GlTextureStorage::ImageTarget(UINT face) const {
    // Cube faces 0 to 5 map onto the consecutive face targets that start at POSITIVE_X.
    return target_ == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target_;
}

GLuint GlTextureStorage::Name() const {
    // Images never written get zeros before the texture is used, so drawing with it or reading it
    // never meets undefined texels.
    if (undefinedImages_ > 0) DefineImages();
    return name_;
}

void GlTextureStorage::DefineImages() const {
    // Called while a stage's unit may be active, and its binding set up next.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(target_, name_);
    // Level 0 is the largest image, so one zero buffer of its size covers every level and every
    // face.
    const BYTE* zeros = Zeros(FormatBytes(format_, width_, height_));
    for (UINT face = 0; face < Faces(); ++face) {
        for (UINT level = 0; level < levels_; ++level) {
            if (!images_[ImageIndex(face, level)].defined) {
                const_cast<GlTextureStorage*>(this)->Upload(face, level, zeros);
            }
        }
    }
    glBindTexture(target_, 0);
    // The unit that was active before is restored, so a caller in the middle of binding a stage is
    // not disturbed.
    glActiveTexture(static_cast<GLenum>(active));
}

// Expects the texture bound on the scratch unit. Null bytes make storage only.
void GlTextureStorage::Upload(UINT face, UINT level, const BYTE* bytes) {
    // Only real bytes mark an image defined; a storage-only call leaves the undefined count as it
    // is.
    if (bytes) {
        Image& image = images_[ImageIndex(face, level)];
        if (!image.defined && undefinedImages_ > 0) --undefinedImages_;
        image.defined = true;
    }
    GLsizei w = static_cast<GLsizei>(Width(level)), h = static_cast<GLsizei>(Height(level));
    // Compressed images pass their size in bytes: a 2x2 DXT5 level still takes one 16-byte block.
    if (format_.bytesPerBlock) {
        glCompressedTexImage2D(ImageTarget(face), static_cast<GLint>(level), format_.internalFormat,
                               w, h, 0, static_cast<GLsizei>(FormatBytes(format_, w, h)), bytes);
    } else {
        glTexImage2D(ImageTarget(face), static_cast<GLint>(level),
                     static_cast<GLint>(format_.internalFormat), w, h, 0, format_.uploadFormat,
                     format_.uploadType, bytes);
    }
}

void GlTextureStorage::ReadBack(UINT face, UINT level, BYTE* bytes) {
    // Undefined images are zero-filled first, so reading one back yields zeros.
    if (undefinedImages_ > 0) DefineImages();
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(target_, name_);
    if (format_.bytesPerBlock) {
        glGetCompressedTexImage(ImageTarget(face), static_cast<GLint>(level), bytes);
    } else {
        glGetTexImage(ImageTarget(face), static_cast<GLint>(level), format_.uploadFormat,
                      format_.uploadType, bytes);
    }
    glBindTexture(target_, 0);
}

HRESULT GlTextureStorage::Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                               DWORD flags) {
    if (!locked || level >= levels_ || face >= Faces()) return D3DERR_INVALIDCALL;
    Image& image = images_[ImageIndex(face, level)];
    // An image can be locked only once at a time; other levels and faces lock independently.
    if (image.locked) return D3DERR_INVALIDCALL;
    const UINT pitch = FormatPitch(format_, Width(level));
    UINT offset = 0;
    if (rect) {
        // The rectangle must lie inside the level and be non-empty, with right and bottom
        // exclusive.
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(Width(level)) ||
            rect->bottom > LONG(Height(level)) || rect->left >= rect->right ||
            rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        if (format_.bytesPerBlock) {
            // Compressed offsets count whole blocks: DXT1 at width 64 has a 128-byte pitch, so a
            // rectangle at left 12, top 8 starts at 2*128 + 3*8 = 280 bytes.
            offset = UINT(rect->top / 4) * pitch + UINT(rect->left / 4) * format_.bytesPerBlock;
        } else {
            offset = UINT(rect->top) * pitch + UINT(rect->left) * format_.bytesPerPixel;
        }
    }
    if (image.copy.empty()) {
        image.copy.assign(FormatBytes(format_, Width(level), Height(level)), 0);
        // A render-target texture's contents live on the GPU, so its first lock must read them
        // back.
        image.gpuNewer = image.gpuNewer || (usage_ & D3DUSAGE_RENDERTARGET);
    }
    // Whenever GL holds newer contents than the copy, the copy is refreshed before the pointer is
    // handed out.
    if (image.gpuNewer) {
        ReadBack(face, level, image.copy.data());
        image.gpuNewer = false;
    }
    image.locked = true;
    image.readOnly = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<int>(pitch);
    locked->pBits = image.copy.data() + offset;
    return D3D_OK;
}

HRESULT GlTextureStorage::Unlock(UINT face, UINT level) {
    if (level >= levels_ || face >= Faces()) return D3DERR_INVALIDCALL;
    Image& image = images_[ImageIndex(face, level)];
    if (!image.locked) return D3DERR_INVALIDCALL;
    image.locked = false;
    // A read-only lock leaves the GL image untouched.
    if (!image.readOnly) {
        glActiveTexture(kScratchTextureUnit);
        glBindTexture(target_, name_);
        Upload(face, level, image.copy.data());
        glBindTexture(target_, 0);
    }
    // Textures are locked to be filled once, or read back once: the copy is
    // let go, so the memory serves the next picture loaded, and a later lock
    // reads the GL image again.
    std::vector<BYTE>().swap(image.copy);
    // With the copy gone, the GL image is the only holder of the contents, so it counts as newer
    // and the next lock reads it back.
    image.gpuNewer = true;
    return D3D_OK;
}

HRESULT GlTextureStorage::LevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
    if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
    desc->Format = format_.d3d;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = FormatBytes(format_, Width(level), Height(level));
    // Texture levels are never multisampled.
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = Width(level);
    desc->Height = Height(level);
    return D3D_OK;
}

// Every image, defined or not, is overwritten with zeros and any held copy is cleared, so GL and
// copy agree and no read-back is needed.
void GlTextureStorage::LoseContents() {
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(target_, name_);
    const BYTE* zeros = Zeros(FormatBytes(format_, width_, height_));
    for (UINT face = 0; face < Faces(); ++face) {
        for (UINT level = 0; level < levels_; ++level) {
            Upload(face, level, zeros);
            Image& image = images_[ImageIndex(face, level)];
            std::fill(image.copy.begin(), image.copy.end(), BYTE(0));
            image.gpuNewer = false;
        }
    }
    glBindTexture(target_, 0);
}

void GlTextureStorage::MarkWrittenOnGpu(UINT face, UINT level) {
    if (face < Faces() && level < levels_) images_[ImageIndex(face, level)].gpuNewer = true;
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (!surface || level >= storage_.Levels()) return D3DERR_INVALIDCALL;
    *surface = new GlSurface(this, storage_, 0, level);
    return D3D_OK;
}

GlTextureStorage* StorageOf(IDirect3DBaseTexture8* texture) {
    if (!texture) return nullptr;
    // The two texture classes keep their storage in different types, so the resource type picks
    // the cast; a null texture gives null.
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
        return &static_cast<GlCubeTexture*>(static_cast<IDirect3DCubeTexture8*>(texture))
                    ->Storage();
    }
    return &static_cast<GlTexture*>(static_cast<IDirect3DTexture8*>(texture))->Storage();
}

// ---- surfaces ---------------------------------------------------------------

GlSurface::GlSurface(D3DResource* owner, GlTextureStorage& texture, UINT face, UINT level)
    : owner_(owner),
      texture_(&texture),
      face_(face),
      level_(level),
      format_(texture.Format().d3d),
      width_(texture.Width(level)),
      height_(texture.Height(level)),
      usage_(texture.Usage()) {
    // The surface keeps its texture alive until the surface is destroyed, when this reference is
    // released.
    owner_->AddRef();
}

GlSurface::GlSurface(GlContextPtr context, D3DFORMAT format, UINT width, UINT height, UINT samples,
                     DWORD usage)
    : context_(std::move(context)),
      format_(format),
      width_(width),
      height_(height),
      samples_(samples),
      usage_(usage) {
    GLenum internal = GlDepthFormat(format);
    // Depth formats map through GlDepthFormat. A colour format that is not in the table, or whose
    // GL format is neither RGBA8 nor RGB565, becomes RGBA8, and a sample count of 0 makes a
    // single-sampled renderbuffer.
    if (!internal) {
        const GlFormat* colour = FindGlFormat(format);
        internal = colour ? colour->internalFormat : GL_RGBA8;
        // Opaque colour formats still keep 8-bit channels in a renderbuffer.
        if (internal != GL_RGBA8 && internal != GL_RGB565) internal = GL_RGBA8;
    }
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), internal,
                                     static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

GlSurface::~GlSurface() {
    if (owner_) owner_->Release();
    if (renderbuffer_ && context_->IsCurrent()) glDeleteRenderbuffers(1, &renderbuffer_);
}

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    // Texture-backed surfaces report their level's description; the others describe the
    // renderbuffer.
    if (texture_) return texture_->LevelDesc(level_, desc);
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = D3DPOOL_DEFAULT;
    desc->Size = width_ * height_ * 4;
    desc->MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(samples_);
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // Renderbuffer surfaces cannot be locked.
    if (!texture_) return D3DERR_INVALIDCALL;
    return texture_->Lock(face_, level_, locked, rect, flags);
}

HRESULT GlSurface::UnlockRect() {
    if (!texture_) return D3DERR_INVALIDCALL;
    return texture_->Unlock(face_, level_);
}

void GlSurface::Attach(GLenum attachment) const {
    // Name() fills undefined images before the level is attached, so the framebuffer never draws
    // onto undefined contents.
    if (texture_) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, texture_->ImageTarget(face_),
                               texture_->Name(), static_cast<GLint>(level_));
    } else {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer_);
    }
}

void GlSurface::MarkWrittenOnGpu() {
    // Renderbuffer surfaces have no CPU copy, so there is nothing to mark.
    if (texture_) texture_->MarkWrittenOnGpu(face_, level_);
}
