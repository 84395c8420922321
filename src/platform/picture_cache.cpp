/*
 * Keeps two kinds of picture between runs in one cache folder: converted textures as DDS files,
 * and baked surfaces as raw texel files. File names are hashes of what the picture was made from,
 * so a lookup only opens the file it would have written. Texture entries carry a tag in the DDS
 * header's reserved words that is checked before ParseDds reads the levels into a new texture;
 * baked entries have a short header of their own. Both kinds are written through a temporary file
 * and a rename, and the folder is chosen once, on first use.
 */
#include "platform/picture_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/d3dx8.h"
#include "platform/dds_reader.h"
#include "platform/gl_formats.h"
#include "platform/mip_chain.h"
#include "platform/xdg_folder.h"

namespace {

// The four-byte "DDS " magic plus the 124-byte header that StoreCachedPicture writes.
constexpr size_t kDdsHeaderBytes = 128;
// In the header's eleven reserved words: a tag, the layout's version, and
// what the levels were made from.
constexpr size_t kTagAt = 32;
constexpr char kTag[4] = {'D', 'M', 'P', 'C'};
// Checked in the tag and also hashed into the file name, so raising it leaves older entries unread
// rather than misread.
constexpr uint32_t kVersion = 1;
// A cached file larger than this is no picture of ours.
constexpr long kMaxCachedBytes = 128L << 20;

// The flag is kept apart from the folder because an empty folder is a valid choice, meaning the
// cache is off, and cannot also mean "not yet chosen".
struct FolderSetting {
    bool chosen = false;
    std::string folder;
};

FolderSetting& Setting() {
    static FolderSetting setting;
    return setting;
}

// Resolved on the first call only. When XdgBaseFolder gives nothing, the folder stays empty for
// the rest of the run and every key gets an empty path.
const std::string& CacheFolder() {
    FolderSetting& setting = Setting();
    if (!setting.chosen) {
        setting.chosen = true;
        const std::string cache = XdgBaseFolder("XDG_CACHE_HOME", ".cache");
        if (!cache.empty()) setting.folder = cache + "/dunmarrow/pictures";
    }
    return setting.folder;
}

// Eight bytes at a time, mixed by a multiply and a shift: fast, and with 64
// bits no two pictures of a game meet by chance.
uint64_t Hash(const BYTE* data, size_t size, uint64_t hash) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    auto mix = [&hash](uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    // Whole eight-byte words are read with memcpy, so the data needs no alignment and words are
    // taken in the host's byte order.
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        mix(word);
    }
    // The tail starts from the length, so inputs that differ only in trailing zero bytes still
    // hash apart. Example: for 10 bytes, one word is mixed, then the tail is (10 << 16) | (byte 8
    // << 8) | byte 9. Empty input still mixes one word, 0.
    uint64_t tail = size;
    for (; i < size; ++i) tail = (tail << 8) | data[i];
    mix(tail);
    return hash;
}

// Header fields are written and read in host byte order, so cached files are only meant for the
// machine that wrote them.
void Put32(BYTE* at, uint32_t value) {
    std::memcpy(at, &value, 4);
}
void Put64(BYTE* at, uint64_t value) {
    std::memcpy(at, &value, 8);
}
uint32_t Get32(const BYTE* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}
uint64_t Get64(const BYTE* at) {
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
}

// The program's size and time of change: a new build may convert otherwise,
// so it does not take an older build's pictures.
uint64_t ProgramStamp() {
    // Computed once per process. If stat fails the stamp is 0.
    static const uint64_t stamp = [] {
        struct stat info {};
        if (stat("/proc/self/exe", &info) != 0) return uint64_t(0);
        return uint64_t(info.st_size) * 1000003u ^ uint64_t(info.st_mtim.tv_sec) * 1000000007u ^
               uint64_t(info.st_mtim.tv_nsec);
    }();
    return stamp;
}

bool IsDxt(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

// Compressed pictures, and the 16-bit ones a device without compression
// takes: both have their mip chains made at load, the slow part of a track's.
bool Storable(D3DFORMAT format) {
    return IsDxt(format) || format == D3DFMT_R5G6B5;
}

// The whole file is read into memory. Files shorter than the 128-byte DDS header, over the cap, or
// whose size ftell cannot report (-1) are refused. The 128-byte minimum is what lets
// LoadCachedPicture read the tag at 32..75 without a bounds check.
bool ReadCachedFile(const std::string& path, std::vector<BYTE>* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= long(kDdsHeaderBytes) && length <= kMaxCachedBytes &&
         std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(size_t(length));
        ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

// Written to a file of its own and renamed into place; failures only mean
// the next load makes the picture again.
void WriteCachedFile(const std::string& path, const std::vector<BYTE>& bytes) {
    // Directory creation errors are ignored; if the folder is missing, fopen fails below and
    // nothing is written.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // A name of its own: two games may fill the same entry at once.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked because buffered write errors can first show there. On any failure only
    // the temporary file is removed, and an existing entry stays as it was.
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}

// A baked file: tag, version, key, format, width, height, count, then the
// pictures' texels, rows packed.
constexpr char kBakedTag[4] = {'D', 'M', 'B', 'K'};
// The fields take 32 bytes (tag 4, version 4, key 8, then four 32-bit words); bytes 32 to 35 of
// the 36-byte header stay zero.
constexpr uint32_t kBakedVersion = 1;
constexpr size_t kBakedHeaderBytes = 36;
constexpr UINT kMaxBakedSide = 4096;
constexpr size_t kMaxBakedPictures = 64;

std::string BakedPath(uint64_t key) {
    const std::string& folder = CacheFolder();
    if (folder.empty()) return {};
    // The caller's key seeds a hash of the layout version and program stamp, so the same key names
    // a different file under another build. The key itself is also stored and compared on load.
    const uint64_t made[] = {kBakedVersion, ProgramStamp()};
    const uint64_t name = Hash(reinterpret_cast<const BYTE*>(made), sizeof made, key);
    char file[32];
    std::snprintf(file, sizeof file, "/%016llx.bake", static_cast<unsigned long long>(name));
    return folder + file;
}

// The shape all the surfaces share, with the bytes of a packed row; false
// when they differ, are compressed or there are too many.
bool BakedShape(IDirect3DSurface8* const* surfaces, size_t count, D3DSURFACE_DESC* shape,
                size_t* rowBytes) {
    // Only the first surface's description is taken as the shape; each later one must match it in
    // format, width and height.
    if (!surfaces || count == 0 || count > kMaxBakedPictures || !surfaces[0]) return false;
    surfaces[0]->GetDesc(shape);
    const GlFormat* format = FindGlFormat(shape->Format);
    if (!format || format->bytesPerPixel == 0 || IsDepthFormat(shape->Format) ||
        shape->Width == 0 || shape->Height == 0 || shape->Width > kMaxBakedSide ||
        shape->Height > kMaxBakedSide) {
        return false;
    }
    for (size_t i = 1; i < count; ++i) {
        D3DSURFACE_DESC desc{};
        if (!surfaces[i]) return false;
        surfaces[i]->GetDesc(&desc);
        if (desc.Format != shape->Format || desc.Width != shape->Width ||
            desc.Height != shape->Height) {
            return false;
        }
    }
    *rowBytes = size_t(shape->Width) * format->bytesPerPixel;
    return true;
}

// Copies packed rows into the surface, or out of it.
bool CopyTexels(IDirect3DSurface8* surface, BYTE* texels, size_t rowBytes, UINT rows,
                bool intoSurface) {
    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, nullptr, intoSurface ? 0 : D3DLOCK_READONLY)))
        return false;
    for (UINT y = 0; y < rows; ++y) {
        // The locked pitch may be wider than a packed row, so each row is addressed by the pitch
        // while the file side advances by rowBytes.
        BYTE* line = static_cast<BYTE*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        if (intoSurface) {
            std::memcpy(line, texels + rowBytes * y, rowBytes);
        } else {
            std::memcpy(texels + rowBytes * y, line, rowBytes);
        }
    }
    surface->UnlockRect();
    return true;
}

}  // namespace

uint64_t HashBytes(const void* data, size_t size, uint64_t seed) {
    return Hash(static_cast<const BYTE*>(data), size, seed);
}

// Every header field must match the surfaces as they are now, and the file size must be exact.
// Example: two 512x512 surfaces of 4 bytes per pixel give each = 2048 * 512 = 1,048,576, so the
// file must be 36 + 2,097,152 bytes.
bool LoadBakedPictures(uint64_t key, IDirect3DSurface8* const* surfaces, size_t count) {
    D3DSURFACE_DESC shape{};
    size_t rowBytes = 0;
    const std::string path = BakedPath(key);
    std::vector<BYTE> bytes;
    if (path.empty() || !BakedShape(surfaces, count, &shape, &rowBytes) ||
        !ReadCachedFile(path, &bytes) || bytes.size() < kBakedHeaderBytes ||
        std::memcmp(bytes.data(), kBakedTag, 4) != 0 || Get32(&bytes[4]) != kBakedVersion ||
        Get64(&bytes[8]) != key || Get32(&bytes[16]) != uint32_t(shape.Format) ||
        Get32(&bytes[20]) != shape.Width || Get32(&bytes[24]) != shape.Height ||
        Get32(&bytes[28]) != count) {
        return false;
    }
    const size_t each = rowBytes * shape.Height;
    if (bytes.size() != kBakedHeaderBytes + each * count) return false;
    for (size_t i = 0; i < count; ++i) {
        BYTE* texels = bytes.data() + kBakedHeaderBytes + each * i;
        // A failure here returns with the surfaces before it already filled.
        if (!CopyTexels(surfaces[i], texels, rowBytes, shape.Height, true)) return false;
    }
    return true;
}

void StoreBakedPictures(uint64_t key, IDirect3DSurface8* const* surfaces, size_t count) {
    D3DSURFACE_DESC shape{};
    size_t rowBytes = 0;
    const std::string path = BakedPath(key);
    if (path.empty() || !BakedShape(surfaces, count, &shape, &rowBytes)) return;
    const size_t each = rowBytes * shape.Height;
    // Zero-filled, so the unused header bytes are written as zero.
    std::vector<BYTE> out(kBakedHeaderBytes + each * count, 0);
    std::memcpy(out.data(), kBakedTag, 4);
    Put32(&out[4], kBakedVersion);
    Put64(&out[8], key);
    Put32(&out[16], uint32_t(shape.Format));
    Put32(&out[20], shape.Width);
    Put32(&out[24], shape.Height);
    Put32(&out[28], uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        BYTE* texels = out.data() + kBakedHeaderBytes + each * i;
        // If any surface cannot be locked, nothing is written at all.
        if (!CopyTexels(surfaces[i], texels, rowBytes, shape.Height, false)) return;
    }
    WriteCachedFile(path, out);
}

bool PictureCacheable(const PictureRequest& request) {
    // Any usage flag at all rules the picture out.
    return Storable(request.format) && request.usage == 0;
}

PictureCacheKey PictureCacheKeyFor(const std::vector<BYTE>& source, const PictureRequest& request) {
    PictureCacheKey key;
    key.sourceSize = source.size();
    // The source hash and size are filled even when there is no folder, leaving the key usable for
    // comparison with an empty path.
    key.sourceHash = Hash(source.data(), source.size(), 0x243F6A8885A308D3ull);
    const std::string& folder = CacheFolder();
    if (folder.empty()) return key;
    const uint32_t asked[] = {kVersion,
                              request.width,
                              request.height,
                              request.mipLevels,
                              request.usage,
                              uint32_t(request.format),
                              uint32_t(request.pool),
                              request.colourKey};
    const uint64_t made[] = {key.sourceSize, ProgramStamp()};
    // Hashed in two rounds: the request words seeded by the source hash, then the source size and
    // program stamp.
    uint64_t name = Hash(reinterpret_cast<const BYTE*>(asked), sizeof asked, key.sourceHash);
    name = Hash(reinterpret_cast<const BYTE*>(made), sizeof made, name);
    char file[32];
    std::snprintf(file, sizeof file, "/%016llx.dds", static_cast<unsigned long long>(name));
    key.path = folder + file;
    return key;
}

bool LoadCachedPicture(IDirect3DDevice8* device, const PictureCacheKey& key,
                       const PictureRequest& request, D3DXIMAGE_INFO* srcInfo,
                       IDirect3DTexture8** texture) {
    if (!device || !texture || key.path.empty()) return false;
    std::vector<BYTE> bytes;
    if (!ReadCachedFile(key.path, &bytes)) return false;
    const BYTE* tag = bytes.data() + kTagAt;
    // A tag or version mismatch, or a different source size or hash, means the file belongs to
    // another picture or layout.
    if (std::memcmp(tag, kTag, 4) != 0 || Get32(tag + 4) != kVersion ||
        Get64(tag + 8) != key.sourceSize || Get64(tag + 16) != key.sourceHash) {
        return false;
    }
    DdsLayout layout;
    // Only an exact single-face layout in the requested format is accepted; anything else is
    // treated as a miss, not repaired.
    if (!ParseDds(bytes.data(), bytes.size(), &layout, nullptr) || !layout.exact ||
        layout.faces != 1 || layout.format != request.format) {
        return false;
    }
    IDirect3DTexture8* made = nullptr;
    if (FAILED(D3DXCreateTexture(device, layout.width, layout.height, layout.levels, request.usage,
                                 layout.format, request.pool, &made))) {
        return false;
    }
    D3DSURFACE_DESC top{};
    made->GetLevelDesc(0, &top);
    // The created texture must have the stored level count, format and top size, so each stored
    // level is copied into a level of the same shape.
    bool filled = made->GetLevelCount() == layout.levels && top.Format == layout.format &&
                  top.Width == layout.width && top.Height == layout.height;
    for (UINT l = 0; filled && l < layout.levels; ++l) {
        D3DLOCKED_RECT locked{};
        if (FAILED(made->LockRect(l, &locked, nullptr, 0))) {
            filled = false;
            break;
        }
        const BYTE* from = bytes.data() + layout.ImageOffset(0, l);
        const size_t pitch = layout.LevelPitch(l);
        // Copying the smaller of the two pitches keeps each row inside both the file's row and the
        // locked row when they differ.
        const size_t rowBytes = std::min(pitch, size_t(locked.Pitch));
        for (size_t row = 0; row < layout.LevelRows(l); ++row) {
            std::memcpy(static_cast<BYTE*>(locked.pBits) + row * size_t(locked.Pitch),
                        from + row * pitch, rowBytes);
        }
        made->UnlockRect(l);
    }
    // On a failed fill the texture is released and *texture is left untouched, matching the
    // "nothing made" promise.
    if (!filled) {
        made->Release();
        return false;
    }
    if (srcInfo) {
        // The five words after the key, in the order StoreCachedPicture wrote them. The file
        // format keeps only its low byte.
        const BYTE* info = tag + 24;
        srcInfo->Width = Get32(info);
        srcInfo->Height = Get32(info + 4);
        srcInfo->Depth = 1;
        srcInfo->MipLevels = Get32(info + 8);
        srcInfo->Format = static_cast<D3DFORMAT>(Get32(info + 12));
        srcInfo->ResourceType = D3DRTYPE_TEXTURE;
        srcInfo->ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(Get32(info + 16) & 0xFF);
    }
    *texture = made;
    return true;
}

void StoreCachedPicture(const PictureCacheKey& key, D3DFORMAT format, UINT width, UINT height,
                        const std::vector<std::vector<BYTE>>& levels,
                        const D3DXIMAGE_INFO& sourceInfo) {
    if (key.path.empty() || !Storable(format) || levels.empty()) return;
    // Reserving the full size up front lets the level appends below run without reallocating.
    size_t total = kDdsHeaderBytes;
    for (const std::vector<BYTE>& level : levels) total += level.size();
    std::vector<BYTE> out(kDdsHeaderBytes, 0);
    out.reserve(total);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(&out[4], 124);
    // Caps, height, width, pixel format, mip count, linear size.
    Put32(&out[8], 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
    Put32(&out[12], height);
    Put32(&out[16], width);
    // The linear-size field holds the byte count of levels[0], the level written first.
    Put32(&out[20], uint32_t(levels[0].size()));
    Put32(&out[28], uint32_t(levels.size()));
    BYTE* tag = &out[kTagAt];
    std::memcpy(tag, kTag, 4);
    Put32(tag + 4, kVersion);
    Put64(tag + 8, key.sourceSize);
    Put64(tag + 16, key.sourceHash);
    Put32(tag + 24, sourceInfo.Width);
    Put32(tag + 28, sourceInfo.Height);
    Put32(tag + 32, sourceInfo.MipLevels);
    Put32(tag + 36, uint32_t(sourceInfo.Format));
    Put32(tag + 40, uint32_t(sourceInfo.ImageFileFormat));
    // The pixel-format block's own size, 32, at offset 76, just after the tag words.
    Put32(&out[76], 32);
    const DdsLayout stored = DdsLayoutFor(format, width, height);
    // A bit count of zero selects the FourCC form, storing the D3DFORMAT value directly; D3D's DXT
    // formats are FourCC codes.
    if (stored.bitCount == 0) {
        Put32(&out[80], 0x4);  // a FourCC format
        Put32(&out[84], uint32_t(format));
    } else {
        Put32(&out[80], 0x40 | (stored.hasAlpha ? 0x1 : 0));  // RGB, with alpha or not
        Put32(&out[88], stored.bitCount);
        Put32(&out[92], stored.redMask);
        Put32(&out[96], stored.greenMask);
        Put32(&out[100], stored.blueMask);
        Put32(&out[104], stored.alphaMask);
    }
    Put32(&out[108], 0x1000 | 0x8 | 0x400000);  // texture, complex, mip-mapped
    // The levels follow the header back to back in the order given, with no padding, which is the
    // layout ParseDds reads back.
    for (const std::vector<BYTE>& level : levels) out.insert(out.end(), level.begin(), level.end());

    WriteCachedFile(key.path, out);
}

std::string SetPictureCacheFolderForTesting(const std::string& folder) {
    FolderSetting& setting = Setting();
    // Forces the one-time folder choice first, so a later CacheFolder call cannot overwrite the
    // folder set here.
    CacheFolder();
    std::string old = setting.folder;
    setting.folder = folder;
    return old;
}
