/*
 * Reads BMP, TGA, JPEG, PNG and DDS files held in memory. ReadImageFile picks the kind from the
 * leading bytes and hands off to ReadImageFileAs. For BMP and TGA a hand-written header check, and
 * for PNG and JPEG the header query of stb_image, confirm the claimed size and that the buffer can
 * hold those pixels. Each check fills a Prechecked with the format to report and whether alpha is
 * kept. DecodeWithStb then decodes to RGBA as one face of one level, while DDS files go through
 * ParseDds and DecodeDdsImage instead, one picture per face.
 */
#include "platform/image_file.h"

#include <cstdint>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// stb_image's own dimension ceiling, a second limit behind SizeAllowed.
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

namespace {

// The most pixels a compressed byte can expand to: deflate (1032:1) on 1-bit
// PNG rows, and a JPEG of uniform blocks. Anything beyond is a hostile header.
constexpr uint64_t kPngPixelsPerByte = 8300;
constexpr uint64_t kJpgPixelsPerByte = 1024;

// Little-endian field reads, as both BMP and TGA headers store them.
UINT U16(const BYTE* p) {
    return UINT(p[0]) | (UINT(p[1]) << 8);
}
DWORD U32(const BYTE* p) {
    return DWORD(U16(p)) | (DWORD(U16(p + 2)) << 16);
}

// Stores the reason when the caller asked for one and returns false, so each check can end in a
// single return.
bool Fail(const char** error, const char* reason) {
    if (error) *error = reason;
    return false;
}

bool SizeAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension;
}

// What a header check learns: the format D3DX would report for the file, and whether the alpha
// channel survives decoding.
struct Prechecked {
    D3DFORMAT fileFormat = D3DFMT_UNKNOWN;
    bool alpha = false;
};

// The 12-byte header has 16-bit sizes and the bit count at offset 24; the longer headers have
// signed 32-bit sizes and a compression field. Alpha is kept only for 32-bit pixels when the
// header is long enough to carry the mask at offset 66 and that mask is nonzero.
bool CheckBmp(const BYTE* data, size_t size, Prechecked* info, const char** error) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return Fail(error, "not a BMP file");
    const DWORD offBits = U32(data + 10), headerSize = U32(data + 14);
    int64_t width, height;
    UINT bpp;
    DWORD compression = 0;
    if (headerSize == 12) {
        width = U16(data + 18);
        height = int16_t(U16(data + 20));
        bpp = U16(data + 24);
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        if (size < 14 + size_t(headerSize)) return Fail(error, "truncated header");
        width = int32_t(U32(data + 18));
        height = int32_t(U32(data + 22));
        bpp = U16(data + 28);
        compression = U32(data + 30);
        info->alpha = headerSize >= 56 && bpp == 32 && U32(data + 66) != 0;
    } else {
        return Fail(error, "unknown BMP header");
    }
    // A negative height marks rows stored top first; only its magnitude matters for the size
    // checks.
    if (height < 0) height = -height;
    // A negative width counts as 0 and so is refused.
    if (!SizeAllowed(uint64_t(width < 0 ? 0 : width), uint64_t(height))) {
        return Fail(error, "bad picture size");
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return Fail(error, "unsupported bit count");
    }
    // Only uncompressed and bit-field pixels (compression 0 and 3) are read.
    if (compression != 0 && compression != 3)
        return Fail(error, "compressed BMPs are not supported");
    // Rows are padded to 4 bytes: 3 pixels at 24 bits take (72+31)/32*4 = 12 bytes.
    const uint64_t rowBytes = (uint64_t(width) * bpp + 31) / 32 * 4;
    // offBits is compared first, so size - offBits cannot wrap.
    if (offBits > size || rowBytes * uint64_t(height) > size - offBits) {
        return Fail(error, "truncated pixel data");
    }
    // Palette formats of 8 bits or fewer report as R8G8B8.
    info->fileFormat = bpp == 32   ? (info->alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8)
                       : bpp == 16 ? D3DFMT_X1R5G5B5
                                   : D3DFMT_R8G8B8;
    return true;
}

// Image types 1 to 3 are colour-mapped, true-colour and grey, and adding 8 marks run-length
// encoding. The 18-byte header is followed by an ID field of idLength bytes and the optional
// colour map.
bool CheckTga(const BYTE* data, size_t size, Prechecked* info, const char** error) {
    if (size < 18) return Fail(error, "truncated header");
    const UINT idLength = data[0], colourMapType = data[1], imageType = data[2];
    if (colourMapType > 1) return Fail(error, "not a TGA file");
    const bool rle = imageType >= 9;
    const UINT baseType = rle ? imageType - 8 : imageType;
    if (baseType < 1 || baseType > 3) return Fail(error, "not a TGA file");
    if (baseType == 1 && colourMapType != 1) return Fail(error, "palette missing");
    const UINT mapLength = U16(data + 5), mapEntryBits = data[7];
    const UINT width = U16(data + 12), height = U16(data + 14), bpp = data[16];
    if (!SizeAllowed(width, height)) return Fail(error, "bad picture size");
    if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) {
        return Fail(error, "unsupported bit count");
    }
    // Map entries round up to whole bytes: 256 entries of 24 bits take 768.
    const uint64_t mapBytes = colourMapType ? uint64_t(mapLength) * ((mapEntryBits + 7) / 8) : 0;
    const uint64_t headerBytes = 18 + idLength + mapBytes;
    if (headerBytes > size) return Fail(error, "truncated header");
    const uint64_t pixelBytes = (bpp + 7) / 8, pixels = uint64_t(width) * height;
    const uint64_t rest = size - headerBytes;
    // A run packet is one byte and one pixel for up to 128 pixels.
    const uint64_t needed = rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    // For RLE this is the smallest size a valid file could have, so it rejects only headers that
    // cannot fit: a 256x256 24-bit file needs at least 512 packets of 4 bytes, 2048 in all.
    if (needed > rest) return Fail(error, "truncated pixel data");
    const bool grey = baseType == 3;
    // 16-bit pixels keep alpha only when the descriptor's low four bits announce attribute bits.
    info->alpha = bpp == 32 || ((data[17] & 0xF) != 0 && bpp == 16);
    info->fileFormat = bpp == 32   ? D3DFMT_A8R8G8B8
                       : bpp == 24 ? D3DFMT_R8G8B8
                       : bpp >= 15 ? (info->alpha ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5)
                       : grey      ? D3DFMT_L8
                                   : D3DFMT_R8G8B8;
    return true;
}

// stbi_info_from_memory reads only the header, so these size checks run before any pixel memory is
// allocated.
bool CheckCompressed(D3DXIMAGE_FILEFORMAT kind, const BYTE* data, size_t size, Prechecked* info,
                     const char** error) {
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(data, int(size), &width, &height, &components)) {
        return Fail(error, kind == D3DXIFF_PNG ? "not a PNG file" : "not a JPG file");
    }
    if (!SizeAllowed(uint64_t(width), uint64_t(height))) return Fail(error, "bad picture size");
    const uint64_t perByte = kind == D3DXIFF_PNG ? kPngPixelsPerByte : kJpgPixelsPerByte;
    // A 100-byte JPEG claiming 1000x1000 has 1,000,000 pixels against a limit of 102,400 and is
    // refused.
    if (uint64_t(width) * uint64_t(height) > uint64_t(size) * perByte) {
        return Fail(error, "picture larger than its file can hold");
    }
    // PNG keeps alpha for grey with alpha (2 components) and for RGBA (4); JPEG never has alpha.
    info->alpha = kind == D3DXIFF_PNG && (components == 2 || components == 4);
    info->fileFormat = info->alpha           ? D3DFMT_A8R8G8B8
                       : kind == D3DXIFF_JPG ? D3DFMT_X8R8G8B8
                                             : D3DFMT_R8G8B8;
    return true;
}

// Asks stb_image for 4 components, so every source arrives as RGBA whatever its own channels. The
// size is checked again on what the decoder returned, since that sets the copy length.
bool DecodeWithStb(const BYTE* data, size_t size, const Prechecked& info, ImageFile* out,
                   const char** error) {
    int width = 0, height = 0, components = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &width, &height, &components, 4);
    if (!pixels) return Fail(error, "undecodable picture");
    if (!SizeAllowed(uint64_t(width), uint64_t(height))) {
        stbi_image_free(pixels);
        return Fail(error, "bad picture size");
    }
    RgbaImage image(static_cast<UINT>(width), static_cast<UINT>(height));
    std::memcpy(image.pixels.data(), pixels, image.pixels.size());
    stbi_image_free(pixels);
    // Files judged to have no alpha are made fully opaque, whatever the decoder put in the fourth
    // byte.
    if (!info.alpha) {
        for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    }
    out->width = image.width;
    out->height = image.height;
    out->levels = 1;
    out->fileFormat = info.fileFormat;
    // Pictures read this way become 32-bit textures, with or without alpha.
    out->textureFormat = info.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    out->faces.push_back(std::move(image));
    return true;
}

// Only the top level of each face is decoded to RGBA; the full stored layout stays in out->dds.
bool ReadDds(const BYTE* data, size_t size, ImageFile* out, const char** error) {
    if (!ParseDds(data, size, &out->dds, error)) return false;
    const DdsLayout& dds = out->dds;
    out->width = dds.width;
    out->height = dds.height;
    out->levels = dds.levels;
    out->fileFormat = dds.format;
    // Three-byte R8G8B8 is kept by a texture as X8R8G8B8; every other DDS format is kept
    // unchanged.
    out->textureFormat = dds.format == D3DFMT_R8G8B8 ? D3DFMT_X8R8G8B8 : dds.format;
    for (UINT face = 0; face < dds.faces; ++face) {
        RgbaImage image(dds.width, dds.height);
        DecodeDdsImage(data, dds, face, 0, image.pixels.data());
        out->faces.push_back(std::move(image));
    }
    return true;
}

}  // namespace

// Resets *out first, keeping only the kind, so a failed read leaves no partial result behind.
bool ReadImageFileAs(D3DXIMAGE_FILEFORMAT kind, const BYTE* data, size_t size, ImageFile* out,
                     const char** error) {
    *out = ImageFile{};
    out->kind = kind;
    // Null or empty input fails before any reader sees it.
    if (!data || size == 0) return Fail(error, "empty file");
    // stb_image takes an int length; no picture we accept comes near it.
    if (size > 0x7FFFFFFF) return Fail(error, "file too large");
    Prechecked info;
    switch (kind) {
        case D3DXIFF_DDS:
            return ReadDds(data, size, out, error);
        case D3DXIFF_BMP:
            if (!CheckBmp(data, size, &info, error)) return false;
            break;
        case D3DXIFF_TGA:
            if (!CheckTga(data, size, &info, error)) return false;
            break;
        case D3DXIFF_JPG:
        case D3DXIFF_PNG:
            if (!CheckCompressed(kind, data, size, &info, error)) return false;
            break;
        default:
            return Fail(error, "unknown picture format");
    }
    // Reached only after a header check has passed.
    return DecodeWithStb(data, size, info, out, error);
}

bool ReadImageFile(const BYTE* data, size_t size, ImageFile* out, const char** error) {
    // TGA is the default because its header has no signature; the DDS, BMP, JPEG and PNG
    // signatures are matched first, each only when the buffer is long enough to hold it.
    D3DXIMAGE_FILEFORMAT kind = D3DXIFF_TGA;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) {
        kind = D3DXIFF_DDS;
    } else if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        kind = D3DXIFF_BMP;
    } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        kind = D3DXIFF_JPG;
    } else if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        kind = D3DXIFF_PNG;
    }
    return ReadImageFileAs(kind, data, size, out, error);
}
