#pragma once
// The one store of Direct3D textures. Callers keep a TextureRef by value and
// hand it back to bind, query, get a surface or unload. File textures live in
// the managed pool; render targets and depth surfaces live in the default pool
// and are released and recreated around a device reset.

#include "platform/d3d8.h"

struct TextureRef {
    char name[128] = {};    // file name as requested (empty for created textures)
    char folder[128] = {};  // folder prefix as requested, ending in a separator
    int index = -1;         // record in the cache, -1 for no texture
};

class TextureCache {
public:
    static constexpr int kMaxRecords = 1000;
    static constexpr int kNameSize = 128;

    // Kinds of CreateTexture.
    static constexpr int kPlain = 0;         // managed, one level, back-buffer format
    static constexpr int kRenderTarget = 1;  // default pool, one level, back-buffer format
    static constexpr int kDepthSurface = 2;  // D16 depth-stencil surface

    // Does nothing without a device.
    void BindDevice(IDirect3D8* direct3d, IDirect3DDevice8* device, D3DFORMAT backBufferFormat,
                    HWND window);

    // Loads folder + name. With share, a loaded record of the same name and
    // folder is returned without touching the file. A file that cannot be
    // loaded warns every time and leaves a record that is not loaded. Names or
    // folders of 128 characters or more, and a full cache, warn and give -1.
    TextureRef Load(const char* name, const char* folder, bool share);
    // Creates an empty texture of a kind above; failures are silent.
    TextureRef CreateTexture(int width, int height, int kind, bool share);

    // Index -1 unbinds the stage; an out-of-range index or stage does nothing.
    void SetTexture(DWORD stage, const TextureRef& ref);
    bool IsLoaded(const TextureRef& ref) const;
    // Null when not loaded. A depth surface is returned as the cache holds it
    // (do not release it); a texture level comes with a new reference that the
    // caller releases.
    IDirect3DSurface8* GetSurface(const TextureRef& ref, UINT level);
    // The record stays and can be loaded again.
    void Unload(const TextureRef& ref);
    void ReleaseAll();
    // Forgets the device once it is gone; calls without one do nothing.
    void Unbind() {
        device_ = nullptr;
        window_ = nullptr;
    }
    void ReleaseTargets();
    void RecreateTargets();

    // The texture behind a record, for drawing code that binds it itself and for tests.
    IDirect3DTexture8* Texture(const TextureRef& ref) const;
    int RecordCount() const { return count_; }

private:
    struct Record {
        IDirect3DTexture8* texture = nullptr;
        IDirect3DSurface8* surface = nullptr;  // depth surfaces only
        char name[kNameSize] = {};
        char folder[kNameSize] = {};
        bool loaded = false;
        int width = 0, height = 0;  // created kinds; 0 for file textures
        D3DFORMAT format = D3DFMT_UNKNOWN;
        int kind = kPlain;
    };

    const Record* Find(const TextureRef& ref) const;
    int Append();
    void Warn(const char* text) const;
    bool LoadFile(Record& record);
    bool Create(Record& record, UINT width, UINT height);
    void Release(Record& record);

    Record records_[kMaxRecords];
    int count_ = 0;
    bool compressionUsable_ = false;
    D3DFORMAT compressedFormat_ = D3DFMT_UNKNOWN;
    // Where no compression is offered (a software rasteriser), opaque pictures
    // are held in 16 bits: DXT1's colour precision at half the memory of 32.
    bool sixteenBitUsable_ = false;
    D3DFORMAT backBufferFormat_ = D3DFMT_UNKNOWN;
    UINT maxTextureWidth_ = 0;
    IDirect3DDevice8* device_ = nullptr;
    HWND window_ = nullptr;
};

extern TextureCache gTextureCache;
