/*
 * Loads BMP, JPG, TGA, PNG and DDS pictures into D3D 8 textures and cube textures, and saves
 * surfaces as 24-bit BMP files. The file forms read the whole file and pass its bytes to the
 * in-memory forms, which decode it with ReadImageFile and hand the result to CreateFlat or
 * CreateCube. Those create the texture and fill each face through FillFace, which either copies a
 * matching DDS byte for byte or resamples, halves and re-encodes the decoded RGBA picture level by
 * level. Plain 2D file loads can also go through the picture cache: a hit skips decoding, and a
 * miss stores the converted levels FillFace collects.
 */
#include "platform/d3dx8_texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx8.h"
#include "platform/files.h"
#include "platform/image_file.h"
#include "platform/mip_chain.h"
#include "platform/picture_cache.h"

namespace {

// Larger files are no texture of ours; refusing them keeps a stray file from
// filling memory.
constexpr long kMaxFileBytes = static_cast<long>(kMaxPictureFileBytes);

// Fills `bytes` with the whole file. A missing or unreadable file gives D3DERR_NOTAVAILABLE, a
// file larger than kMaxFileBytes gives D3DXERR_INVALIDDATA, and the file is closed on every path
// after it opens.
HRESULT ReadWholeFile(const char* path, std::vector<BYTE>* bytes) {
    if (!path) return D3DERR_INVALIDCALL;
    FILE* file = OpenGameFile(path, "rb");
    if (!file) return D3DERR_NOTAVAILABLE;
    HRESULT result = D3D_OK;
    long length = -1;
    // The size comes from seeking to the end; a failed seek leaves length at -1, which the next
    // check turns into a read failure.
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        result = D3DERR_NOTAVAILABLE;
    } else if (length > kMaxFileBytes) {
        result = D3DXERR_INVALIDDATA;
    } else {
        bytes->resize(size_t(length));
        // An empty file is a success with no bytes, so fread is skipped rather than read into a
        // null buffer.
        if (length > 0 && std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) {
            result = D3DERR_NOTAVAILABLE;
        }
    }
    std::fclose(file);
    return result;
}

// Reports the picture as the file holds it (size, level count, stored format), not as the texture
// ends up; a null info is allowed.
void FillInfo(const ImageFile& image, bool cube, D3DXIMAGE_INFO* info) {
    if (!info) return;
    info->Width = image.width;
    info->Height = image.height;
    info->Depth = 1;
    info->MipLevels = image.levels;
    info->Format = image.fileFormat;
    info->ResourceType = cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    info->ImageFileFormat = image.kind;
}

// Both 0 and D3DX_DEFAULT mean "take the value from the file".
bool IsDefault(UINT value) {
    return value == 0 || value == D3DX_DEFAULT;
}

// Key 0 turns keying off, so transparent black itself can never be keyed. The ARGB key is
// reordered to the R, G, B, A byte order of RgbaImage pixels, and each pixel that matches in all
// four bytes becomes transparent black.
void ApplyColourKey(RgbaImage* image, D3DCOLOR key) {
    if (key == 0) return;
    const BYTE want[4] = {BYTE(key >> 16), BYTE(key >> 8), BYTE(key), BYTE(key >> 24)};
    for (size_t i = 0; i < image->pixels.size(); i += 4) {
        if (std::memcmp(&image->pixels[i], want, 4) == 0) std::memset(&image->pixels[i], 0, 4);
    }
}

// Writes one face of the picture into a texture, level by level, through the
// lock and unlock of a 2D texture or of one cube face.
// A converted picture's levels, as stored, are also kept in `converted` when given.
template <typename Lock, typename Unlock>
HRESULT FillFace(const ImageFile& image, const BYTE* file, UINT face, D3DCOLOR colourKey,
                 const D3DSURFACE_DESC& top, UINT levels, Lock lock, Unlock unlock,
                 std::vector<std::vector<BYTE>>* converted = nullptr) {
    const DdsLayout& dds = image.dds;
    // A byte-for-byte copy needs a DDS whose stored format and size equal what the device actually
    // made, with at least as many stored levels and no colour key to apply. Any other case
    // decodes, keys and resamples first.
    const bool copyAsStored = image.kind == D3DXIFF_DDS && dds.exact && dds.format == top.Format &&
                              dds.width == top.Width && dds.height == top.Height &&
                              dds.levels >= levels && colourKey == 0;
    RgbaImage level;
    if (!copyAsStored) {
        // The face index is clamped to the last decoded face, so a picture with one face serves
        // every requested face.
        level = image.faces[std::min<size_t>(face, image.faces.size() - 1)];
        ApplyColourKey(&level, colourKey);
        // The picture is resampled to the size the device created, which can differ from the
        // request after D3DXCreateTexture clamps it.
        level = ResampleImage(level, top.Width, top.Height);
    }
    for (UINT l = 0; l < levels; ++l) {
        D3DLOCKED_RECT locked{};
        HRESULT result = lock(l, &locked);
        if (FAILED(result)) return result;
        BYTE* destination = static_cast<BYTE*>(locked.pBits);
        if (copyAsStored) {
            const BYTE* source = file + dds.ImageOffset(face, l);
            // Rows are copied one at a time because the lock pitch can be wider than the packed
            // file pitch; taking the smaller of the two keeps each copy inside both rows.
            const size_t rowBytes = std::min(dds.LevelPitch(l), size_t(locked.Pitch));
            for (size_t row = 0; row < dds.LevelRows(l); ++row) {
                std::memcpy(destination + row * locked.Pitch, source + row * dds.LevelPitch(l),
                            rowBytes);
            }
        } else {
            // Each level after the first is made by halving the previous one, so `level` has to
            // carry over from one pass of the loop to the next.
            if (l > 0) level = HalveImage(level);
            if (!EncodePixels(level, top.Format, destination, locked.Pitch)) {
                // The failing level is unlocked before returning; levels already written stay as
                // they are, and the caller releases the texture.
                unlock(l);
                return D3DERR_INVALIDCALL;
            }
            if (converted) {
                // Compressed rows are rows of 4 x 4 blocks.
                const DdsLayout stored = DdsLayoutFor(top.Format, top.Width, top.Height);
                // For formats in the exact table the pitch comes from bits per pixel; for the
                // others it counts 4 x 4 blocks. For example, DXT1 at 256 wide is 64 blocks of 8
                // bytes, so 512 bytes per row and 64 rows at level 0.
                const size_t pitch = stored.LevelPitch(l), rows = stored.LevelRows(l);
                converted->emplace_back(pitch * rows);
                // The locked rows are packed to the stored pitch, dropping any padding the lock
                // adds.
                for (size_t row = 0; row < rows; ++row) {
                    std::memcpy(converted->back().data() + row * pitch,
                                destination + row * size_t(locked.Pitch), pitch);
                }
            }
        }
        unlock(l);
    }
    return D3D_OK;
}

// The caller's sizing, format and colour key, as FillFace and the create helpers read them.
struct Request {
    UINT width, height, mipLevels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    D3DCOLOR colourKey;
};

HRESULT CreateFlat(IDirect3DDevice8* device, const ImageFile& image, const BYTE* file,
                   const Request& request, IDirect3DTexture8** texture,
                   std::vector<std::vector<BYTE>>* converted) {
    const UINT width = IsDefault(request.width) ? image.width : request.width;
    const UINT height = IsDefault(request.height) ? image.height : request.height;
    // Sizes above kMaxImageDimension are refused before anything is created.
    if (width > kMaxImageDimension || height > kMaxImageDimension) return D3DERR_INVALIDCALL;
    const UINT full = FullChain(width, height);
    // An explicit level count is capped at the full chain for the size; for example, asking for 12
    // levels at 256 x 256 gives 9.
    const UINT levels = IsDefault(request.mipLevels) ? full : std::min(request.mipLevels, full);
    // D3DFMT_UNKNOWN keeps the texture format that ReadImageFile chose for the picture.
    const D3DFORMAT format =
        request.format == D3DFMT_UNKNOWN ? image.textureFormat : request.format;
    IDirect3DTexture8* made = nullptr;
    HRESULT result = D3DXCreateTexture(device, width, height, levels, request.usage, format,
                                       request.pool, &made);
    if (FAILED(result)) return result;
    D3DSURFACE_DESC top{};
    // The fill works from what was really created (size, format, level count) rather than the
    // request, since D3DXCreateTexture may adjust all three.
    made->GetLevelDesc(0, &top);
    result = FillFace(
        image, file, 0, request.colourKey, top, made->GetLevelCount(),
        [&](UINT l, D3DLOCKED_RECT* locked) { return made->LockRect(l, locked, nullptr, 0); },
        [&](UINT l) { return made->UnlockRect(l); }, converted);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT CreateCube(IDirect3DDevice8* device, const ImageFile& image, const BYTE* file,
                   const Request& request, IDirect3DCubeTexture8** texture) {
    // A cube takes only the width as its edge, and both in-memory cube entry points put the same
    // size into width and height.
    const UINT edge = IsDefault(request.width) ? image.width : request.width;
    if (edge > kMaxImageDimension) return D3DERR_INVALIDCALL;
    const UINT full = FullChain(edge, edge);
    const UINT levels = IsDefault(request.mipLevels) ? full : std::min(request.mipLevels, full);
    D3DFORMAT format = request.format == D3DFMT_UNKNOWN ? image.textureFormat : request.format;
    IDirect3DCubeTexture8* made = nullptr;
    HRESULT result =
        device->CreateCubeTexture(edge, levels, request.usage, format, request.pool, &made);
    // As D3DX does, a format the device cannot store falls back to 32 bits.
    if (result == D3DERR_INVALIDCALL && format != D3DFMT_A8R8G8B8) {
        result = device->CreateCubeTexture(edge, levels, request.usage, D3DFMT_A8R8G8B8,
                                           request.pool, &made);
    }
    // From here on a failure releases `made`, so nothing leaks and *texture stays null.
    if (FAILED(result)) return result;
    D3DSURFACE_DESC top{};
    made->GetLevelDesc(0, &top);
    // The loop stops at the first face that fails, and that failure is the one reported.
    for (UINT face = 0; face < 6 && SUCCEEDED(result); ++face) {
        // D3D 8 numbers the cube faces 0 to 5, from positive X to negative Z.
        const auto id = static_cast<D3DCUBEMAP_FACES>(face);
        result = FillFace(
            image, file, image.faces.size() == 6 ? face : 0, request.colourKey, top,
            made->GetLevelCount(),
            [&](UINT l, D3DLOCKED_RECT* locked) {
                return made->LockRect(id, l, locked, nullptr, 0);
            },
            [&](UINT l) { return made->UnlockRect(id, l); });
    }
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

template <typename Texture, typename Create>
HRESULT LoadFromMemory(IDirect3DDevice8* device, const void* data, UINT size, bool cube,
                       const Request& request, D3DXIMAGE_INFO* info, Texture** texture,
                       Create create) {
    // Null data is accepted only when size is 0; the output is nulled before decoding, so every
    // failure returns a null texture.
    if (!device || !texture || (!data && size > 0)) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    ImageFile image;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    if (!ReadImageFile(bytes, size, &image, nullptr)) return D3DXERR_INVALIDDATA;
    // Info is filled as soon as the picture decodes, so it is reported even if creating the
    // texture then fails.
    FillInfo(image, cube, info);
    return create(device, image, bytes, request, texture);
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* srcData,
                                            UINT srcDataSize, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD /*filter*/, DWORD /*mipFilter*/,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY* /*palette*/,
                                            IDirect3DTexture8** texture) {
    // The filter, mip filter and palette arguments are accepted but unused: levels always come
    // from FillFace's halving.
    const Request request{width, height, mipLevels, usage, format, pool, colorKey};
    return LoadFromMemory(
        device, srcData, srcDataSize, false, request, srcInfo, texture,
        [](IDirect3DDevice8* d, const ImageFile& image, const BYTE* file, const Request& r,
           IDirect3DTexture8** made) { return CreateFlat(d, image, file, r, made, nullptr); });
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* srcFile, UINT width,
                                     UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture8** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<BYTE> bytes;
    const HRESULT read = ReadWholeFile(srcFile, &bytes);
    if (FAILED(read)) return read;
    const PictureRequest asked{width, height, mipLevels, usage, format, pool, colorKey};
    const PictureCacheKey key =
        PictureCacheable(asked) ? PictureCacheKeyFor(bytes, asked) : PictureCacheKey{};
    // An empty cache path means the request is not cacheable, so the load runs uncached through
    // the in-memory form.
    if (key.path.empty()) {
        return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), width,
                                                   height, mipLevels, usage, format, pool, filter,
                                                   mipFilter, colorKey, srcInfo, palette, texture);
    }
    // On a hit the cache creates the texture and fills srcInfo itself, and the file is never
    // decoded.
    if (LoadCachedPicture(device, key, asked, srcInfo, texture)) return D3D_OK;
    // Converted here, and the levels kept for the next load.
    ImageFile image;
    if (!ReadImageFile(bytes.data(), bytes.size(), &image, nullptr)) return D3DXERR_INVALIDDATA;
    D3DXIMAGE_INFO info{};
    FillInfo(image, false, &info);
    if (srcInfo) *srcInfo = info;
    std::vector<std::vector<BYTE>> converted;
    const Request request{width, height, mipLevels, usage, format, pool, colorKey};
    // Passing `converted` makes FillFace keep each encoded level. A DDS copied as stored adds
    // none, so the check below stores nothing for it.
    const HRESULT result = CreateFlat(device, image, bytes.data(), request, texture, &converted);
    D3DSURFACE_DESC top{};
    if (SUCCEEDED(result) && !converted.empty() && SUCCEEDED((*texture)->GetLevelDesc(0, &top))) {
        // The cache entry is keyed to the format and size the device actually created, as read
        // back from level 0.
        StoreCachedPicture(key, top.Format, top.Width, top.Height, converted, info);
    }
    return result;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* srcData,
                                                UINT srcDataSize, UINT size, UINT mipLevels,
                                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD /*filter*/, DWORD /*mipFilter*/,
                                                D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                                PALETTEENTRY* /*palette*/,
                                                IDirect3DCubeTexture8** texture) {
    const Request request{size, size, mipLevels, usage, format, pool, colorKey};
    return LoadFromMemory(device, srcData, srcDataSize, true, request, srcInfo, texture,
                          CreateCube);
}

HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice8* device, const char* srcFile, UINT size,
                                         UINT mipLevels, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                         D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                         PALETTEENTRY* palette, IDirect3DCubeTexture8** texture) {
    // Cube file loads skip the picture cache and go straight to the in-memory form.
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<BYTE> bytes;
    const HRESULT read = ReadWholeFile(srcFile, &bytes);
    if (FAILED(read)) return read;
    return D3DXCreateCubeTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), size,
                                                   mipLevels, usage, format, pool, filter,
                                                   mipFilter, colorKey, srcInfo, palette, texture);
}

HRESULT D3DXSaveSurfaceToFileA(const char* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DSurface8* srcSurface, const PALETTEENTRY* /*srcPalette*/,
                               const RECT* srcRect) {
    if (!destFile || !srcSurface || destFormat != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    if (FAILED(srcSurface->GetDesc(&desc))) return D3DERR_INVALIDCALL;
    RECT area{0, 0, LONG(desc.Width), LONG(desc.Height)};
    if (srcRect) area = *srcRect;
    // The rectangle must be non-empty and lie inside the surface, with right and bottom exclusive.
    if (area.left < 0 || area.top < 0 || area.right > LONG(desc.Width) ||
        area.bottom > LONG(desc.Height) || area.left >= area.right || area.top >= area.bottom) {
        return D3DERR_INVALIDCALL;
    }
    // Compressed surfaces lock whole blocks: read everything and crop below.
    D3DLOCKED_RECT locked{};
    HRESULT result = srcSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(result)) return result;
    RgbaImage whole;
    const bool decoded = DecodePixels(static_cast<const BYTE*>(locked.pBits), locked.Pitch,
                                      desc.Format, desc.Width, desc.Height, &whole);
    // The surface is unlocked straight after decoding, before the decode result is even checked.
    srcSurface->UnlockRect();
    if (!decoded) return D3DERR_INVALIDCALL;

    const UINT width = UINT(area.right - area.left), height = UINT(area.bottom - area.top);
    // BMP rows are padded to a multiple of 4 bytes; for example, 5 pixels take 15 bytes, padded to
    // 16.
    const UINT rowBytes = (width * 3 + 3) & ~3u;
    const UINT imageBytes = rowBytes * height;
    // The 54-byte header is the 14-byte file header followed by the 40-byte info header, and the
    // buffer starts zeroed, so fields not written (such as compression) stay 0.
    std::vector<BYTE> out(54 + size_t(imageBytes), 0);
    auto put32 = [&](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) out[at + i] = BYTE(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    // Little-endian fields: file size at 2, pixel data offset at 10, info header size at 14, width
    // at 18 and height at 22. A positive height marks the rows as stored bottom-up.
    put32(2, DWORD(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    // One plane and 24 bits per pixel.
    out[26] = 1;
    out[28] = 24;
    put32(34, imageBytes);
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    for (UINT y = 0; y < height; ++y) {
        BYTE* row = out.data() + 54 + size_t(height - 1 - y) * rowBytes;  // bottom-up
        for (UINT x = 0; x < width; ++x) {
            const BYTE* p = whole.At(UINT(area.left) + x, UINT(area.top) + y);
            // BMP pixels are stored blue, green, red, so the RGBA bytes are reversed and alpha is
            // dropped.
            row[x * 3 + 0] = p[2];
            row[x * 3 + 1] = p[1];
            row[x * 3 + 2] = p[0];
        }
    }
    // A picture saved again unchanged (a track's shadows, every time it loads)
    // leaves the file as it is, sparing the write and its sync.
    if (GameFileHolds(destFile, out.data(), out.size())) return D3D_OK;
    // The file is written whole through WriteGameFileAtomically, and a failed write is reported as
    // D3DERR_INVALIDCALL.
    return WriteGameFileAtomically(destFile, out.data(), out.size()) ? D3D_OK : D3DERR_INVALIDCALL;
}
