#pragma once
// Pictures converted for a texture (resized, mip-mapped, DXT-compressed) are
// kept between runs as DDS files in the user's cache folder, so that a later
// load copies the stored levels instead of converting again. A cached file is
// named by a hash of the source file's bytes and of what was asked of the
// conversion, so a changed picture is never served stale; its header repeats
// the source's size and hash, and anything that does not match is ignored.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx8_texture.h"

struct PictureCacheKey {
    uint64_t sourceHash = 0;
    uint64_t sourceSize = 0;
    std::string path;  // empty: no cache folder, nothing is cached
};

// What a texture load asked for, as far as it shapes the stored levels.
struct PictureRequest {
    UINT width, height, mipLevels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    D3DCOLOR colourKey;
};

// Only DXT textures are kept: compressing is the conversion worth sparing.
bool PictureCacheable(const PictureRequest& request);

// The folder is $XDG_CACHE_HOME/dunmarrow/pictures, or ~/.cache/... without it.
PictureCacheKey PictureCacheKeyFor(const std::vector<BYTE>& source, const PictureRequest& request);

// A texture made from the cached levels; false (and nothing made) when there
// is no usable cached file for the key.
bool LoadCachedPicture(IDirect3DDevice8* device, const PictureCacheKey& key,
                       const PictureRequest& request, D3DXIMAGE_INFO* srcInfo,
                       IDirect3DTexture8** texture);

// Keeps the levels (each stored as the texture holds it, DXT blocks row after
// row) with the source's description. Written to a file of its own and renamed
// into place; failures only mean the next load converts again.
void StoreCachedPicture(const PictureCacheKey& key, D3DFORMAT format, UINT width, UINT height,
                        const std::vector<std::vector<BYTE>>& levels,
                        const D3DXIMAGE_INFO& sourceInfo);

// Pictures a track draws at load (its baked terrain shadows), kept between
// runs in the same folder: the texels of surfaces of one uncompressed format
// and size. The caller's key must cover everything the pictures were drawn
// from; a new build of the game never takes an older build's.
// Load fills the surfaces and returns true only when what is stored under the
// key matches them in format, size and number; false leaves them unspecified.
bool LoadBakedPictures(uint64_t key, IDirect3DSurface8* const* surfaces, size_t count);
void StoreBakedPictures(uint64_t key, IDirect3DSurface8* const* surfaces, size_t count);

// The cache's 64-bit hash, for callers building a key.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed);

// Test hook: the cache folder (empty turns the cache off); returns the old one.
std::string SetPictureCacheFolderForTesting(const std::string& folder);
