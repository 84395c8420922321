/*
 * Keeps Direct3D textures and depth surfaces in a fixed table of records that only grows; a
 * TextureRef is an index into it, and a freed record keeps its name and size so it can be filled
 * again. BindDevice must come first: it records the device and picks the formats LoadFile uses.
 * Load and CreateTexture find or append a record and fill it through LoadFile or Create, each with
 * one retry at a small square size. ReleaseTargets and RecreateTargets free and rebuild only the
 * default-pool kinds.
 */
#include "render/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3dx8.h"
#include "platform/d3dx8_texture.h"
#include "platform/system.h"

TextureCache gTextureCache;

namespace {

// A created texture that does not fit falls back to this square size.
constexpr UINT kCreateRetrySize = 128;
// A file that does not load as asked is tried once more at this square size.
constexpr UINT kLoadRetrySize = 256;

// Copies at most size - 1 characters.
void CopyName(char* destination, const char* source, size_t size) {
    std::strncpy(destination, source ? source : "", size - 1);
    destination[size - 1] = '\0';
}

// A larger depth surface can serve a smaller request, such as a 512 by 512 one for 256 by 256;
// other kinds need the exact size.
bool SizeMatches(int kind, int width, int height, int wantWidth, int wantHeight) {
    if (kind == TextureCache::kDepthSurface) return width >= wantWidth && height >= wantHeight;
    return width == wantWidth && height == wantHeight;
}

}  // namespace

void TextureCache::BindDevice(IDirect3D8* direct3d, IDirect3DDevice8* device,
                              D3DFORMAT backBufferFormat, HWND window) {
    // With a null device nothing changes, not even the window.
    if (!device) return;
    window_ = window;
    device_ = device;
    D3DCAPS8 caps{};
    maxTextureWidth_ = SUCCEEDED(device->GetDeviceCaps(&caps)) ? caps.MaxTextureWidth : 0;
    backBufferFormat_ = backBufferFormat;
    compressionUsable_ = false;
    compressedFormat_ = D3DFMT_UNKNOWN;
    sixteenBitUsable_ = false;
    if (!direct3d) return;
    // DXT3 first: DXT2 and DXT4 have no OpenGL counterpart.
    for (D3DFORMAT format : {D3DFMT_DXT3, D3DFMT_DXT2, D3DFMT_DXT1, D3DFMT_DXT4, D3DFMT_DXT5}) {
        // The first format the adapter accepts wins and ends the checks, so 16-bit stays off
        // whenever compression is on.
        if (SUCCEEDED(direct3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                  backBufferFormat, 0, D3DRTYPE_TEXTURE, format))) {
            compressionUsable_ = true;
            compressedFormat_ = format;
            return;
        }
    }
    sixteenBitUsable_ = SUCCEEDED(direct3d->CheckDeviceFormat(
        D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBufferFormat, 0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5));
}

const TextureCache::Record* TextureCache::Find(const TextureRef& ref) const {
    if (ref.index < 0 || ref.index >= count_) return nullptr;
    return &records_[ref.index];
}

// Gives -1 once kMaxRecords records exist; records are never removed.
int TextureCache::Append() {
    if (count_ >= kMaxRecords) return -1;
    records_[count_] = Record{};
    return count_++;
}

void TextureCache::Warn(const char* text) const {
    MessageBoxA(window_, text, "Warning!", MB_ICONWARNING);
    SetCursorHidden();
}

TextureRef TextureCache::Load(const char* name, const char* folder, bool share) {
    TextureRef result;
    if (!name) name = "";
    if (!folder) folder = "";
    CopyName(result.name, name, sizeof result.name);
    CopyName(result.folder, folder, sizeof result.folder);
    // These give index -1 without a warning; the ref still carries the names as given, cut to 127
    // characters.
    if (name[0] == '\0' || std::strcmp(name, "none") == 0 || !device_) return result;

    const std::string notLoaded =
        std::string("Texture ") + name + " not loaded. There why some objects will be white color.";
    // Longer names do not fit a record: they would be cut and could match another file.
    if (std::strlen(name) >= kNameSize || std::strlen(folder) >= kNameSize) {
        Warn(notLoaded.c_str());
        return result;
    }
    int index = -1;
    if (share) {
        for (int i = 0; i < count_; ++i) {
            if (std::strcmp(records_[i].name, name) == 0 &&
                std::strcmp(records_[i].folder, folder) == 0) {
                index = i;
                break;
            }
        }
        // A match that failed or was unloaded is loaded again in its own slot rather than
        // appended.
        if (index >= 0 && records_[index].loaded) {
            result.index = index;
            return result;
        }
    }
    // Without share every call appends a new record, even for a name already loaded.
    if (index < 0) index = Append();
    if (index < 0) {
        Warn(notLoaded.c_str());
        return result;
    }
    // The index is set before loading, so a file that fails still gives a ref to a record that is
    // not loaded, and binding it sets no texture.
    result.index = index;
    Record& record = records_[index];
    Release(record);
    CopyName(record.name, name, kNameSize);
    CopyName(record.folder, folder, kNameSize);
    record.kind = kPlain;
    record.width = record.height = 0;
    record.format = D3DFMT_UNKNOWN;
    LoadFile(record);
    return result;
}

bool TextureCache::LoadFile(Record& record) {
    D3DFORMAT format = compressionUsable_ ? compressedFormat_ : D3DFMT_UNKNOWN;
    // Load never gets here with an empty name, so the last character exists.
    const size_t length = std::strlen(record.name);
    const char last = record.name[length - 1];
    // A name ending in a or s is taken as .tga or .dds: these keep their own format unless DXT2 or
    // DXT3 is in use, and never go to 16 bits. So road.tga with DXT1 available loads in its file's
    // format, while road.bmp without compression but with 16-bit support loads as R5G6B5.
    const bool tgaOrDds = last == 'a' || last == 'A' || last == 's' || last == 'S';
    if (tgaOrDds && format != D3DFMT_DXT2 && format != D3DFMT_DXT3) format = D3DFMT_UNKNOWN;
    if (!compressionUsable_ && sixteenBitUsable_ && !tgaOrDds) format = D3DFMT_R5G6B5;

    const std::string path = std::string(record.folder) + record.name;
    HRESULT result = D3DXCreateTextureFromFileExA(device_, path.c_str(), 0, 0, 0, 0, format,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &record.texture);
    if (FAILED(result)) {
        // The retry drops the chosen format and asks for a square of 256, or the device's maximum
        // width if that is smaller.
        const UINT size = std::min(kLoadRetrySize, maxTextureWidth_);
        result = D3DXCreateTextureFromFileExA(device_, path.c_str(), size, size, 0, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                              D3DX_DEFAULT, 0, nullptr, nullptr, &record.texture);
    }
    // Each failure warns, with a separate text for lack of video memory.
    if (FAILED(result)) {
        record.texture = nullptr;
        record.loaded = false;
        const std::string text =
            result == D3DERR_OUTOFVIDEOMEMORY
                ? std::string("Not enought video memory to load ") + record.name +
                      ". There why some objects will be white color."
                : std::string("Texture ") + record.name +
                      " not loaded. There why some objects will be white color.";
        Warn(text.c_str());
        return false;
    }
    record.loaded = true;
    return true;
}

TextureRef TextureCache::CreateTexture(int width, int height, int kind, bool share) {
    TextureRef result;
    if (!device_) return result;
    int index = -1;
    // Any record that is not loaded and has the same size and kind is reused first, with or
    // without share.
    for (int i = 0; i < count_ && index < 0; ++i) {
        const Record& r = records_[i];
        if (!r.loaded && r.width == width && r.height == height && r.kind == kind) index = i;
    }
    // With share, the first record of the kind whose size fits is returned if loaded; unloaded
    // matches were already taken above.
    if (index < 0 && share) {
        for (int i = 0; i < count_ && index < 0; ++i) {
            const Record& r = records_[i];
            if (r.kind == kind && SizeMatches(kind, r.width, r.height, width, height)) index = i;
        }
        if (index >= 0 && records_[index].loaded) {
            result.index = index;
            return result;
        }
    }
    if (index < 0) index = Append();
    if (index < 0) return result;
    result.index = index;
    Record& record = records_[index];
    Release(record);
    record.name[0] = record.folder[0] = '\0';
    // The requested size is stored even when the retry makes a smaller one, so sharing and
    // RecreateTargets go by the request.
    record.width = width;
    record.height = height;
    record.format = backBufferFormat_;
    record.kind = kind;
    // An unknown kind or a size of zero or less still takes a record, left not loaded, and its
    // index is returned.
    if (kind < kPlain || kind > kDepthSurface || width <= 0 || height <= 0) return result;
    if (!Create(record, UINT(width), UINT(height))) {
        const UINT size = std::min(kCreateRetrySize, maxTextureWidth_);
        Create(record, size, size);
    }
    return result;
}

bool TextureCache::Create(Record& record, UINT width, UINT height) {
    HRESULT result = D3DERR_INVALIDCALL;
    switch (record.kind) {
        case kPlain:
            result = D3DXCreateTexture(device_, width, height, 1, 0, record.format, D3DPOOL_MANAGED,
                                       &record.texture);
            break;
        case kRenderTarget:
            result = D3DXCreateTexture(device_, width, height, 1, D3DUSAGE_RENDERTARGET,
                                       record.format, D3DPOOL_DEFAULT, &record.texture);
            break;
        case kDepthSurface:
            result = device_->CreateDepthStencilSurface(width, height, D3DFMT_D16,
                                                        D3DMULTISAMPLE_NONE, &record.surface);
            break;
        default:
            break;
    }
    // Both pointers are cleared so Release never touches what a failed call left.
    if (FAILED(result)) {
        record.texture = nullptr;
        record.surface = nullptr;
    }
    record.loaded = SUCCEEDED(result);
    return record.loaded;
}

void TextureCache::SetTexture(DWORD stage, const TextureRef& ref) {
    if (!device_ || stage >= kMaxTextureStages) return;
    if (ref.index == -1) {
        device_->SetTexture(stage, nullptr);
        return;
    }
    const Record* record = Find(ref);
    if (!record) return;
    // A record that is not loaded binds null, so the stage is cleared rather than left as it was.
    device_->SetTexture(stage, record->loaded ? record->texture : nullptr);
}

bool TextureCache::IsLoaded(const TextureRef& ref) const {
    const Record* record = Find(ref);
    return record && record->loaded;
}

IDirect3DTexture8* TextureCache::Texture(const TextureRef& ref) const {
    const Record* record = Find(ref);
    return record && record->loaded ? record->texture : nullptr;
}

IDirect3DSurface8* TextureCache::GetSurface(const TextureRef& ref, UINT level) {
    const Record* record = Find(ref);
    if (!record || !record->loaded) return nullptr;
    if (record->kind == kDepthSurface) return record->surface;
    IDirect3DSurface8* surface = nullptr;
    if (!record->texture || FAILED(record->texture->GetSurfaceLevel(level, &surface))) {
        return nullptr;
    }
    return surface;
}

// Name, folder, size and kind stay, which lets Load, CreateTexture and RecreateTargets refill the
// same record.
void TextureCache::Release(Record& record) {
    if (record.texture) record.texture->Release();
    if (record.surface) record.surface->Release();
    record.texture = nullptr;
    record.surface = nullptr;
    record.loaded = false;
}

void TextureCache::Unload(const TextureRef& ref) {
    if (ref.index >= 0 && ref.index < count_) Release(records_[ref.index]);
}

// count_ is not reset, so later shared loads of the same names refill their old records.
void TextureCache::ReleaseAll() {
    for (int i = 0; i < count_; ++i) Release(records_[i]);
}

// Only default-pool kinds; the managed file and plain textures survive a device reset.
void TextureCache::ReleaseTargets() {
    for (int i = 0; i < count_; ++i) {
        if (records_[i].kind == kRenderTarget || records_[i].kind == kDepthSurface) {
            Release(records_[i]);
        }
    }
}

void TextureCache::RecreateTargets() {
    if (!device_) return;
    for (int i = 0; i < count_; ++i) {
        Record& record = records_[i];
        if (record.kind != kRenderTarget && record.kind != kDepthSurface) continue;
        // Records whose creation was refused for their size have nothing to rebuild.
        if (record.width <= 0 || record.height <= 0) continue;
        Release(record);
        // A target that only fitted at the smaller size gets that size again;
        // one that fits nowhere stays not loaded rather than loaded and null.
        if (!Create(record, UINT(record.width), UINT(record.height))) {
            const UINT size = std::min(kCreateRetrySize, maxTextureWidth_);
            Create(record, size, size);
        }
    }
}
