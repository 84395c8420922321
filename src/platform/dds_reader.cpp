/*
 * Reads DDS files: ParseDds checks the 128-byte header and records size, faces, mip levels and a
 * D3D format in a DdsLayout, then confirms the file holds every level's bytes. The layout's level
 * helpers compute each level's pitch, row count and byte offset, so a caller can copy data as
 * stored or decode it with DecodeDdsImage. A bitCount of 0 marks a block-compressed layout in
 * every helper. Decoding turns DXT blocks, or pixels described by channel masks, into 8-bit RGBA.
 */
#include "platform/dds_reader.h"
#include "platform/mip_chain.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Field offsets read below count from the start of the file, magic included: header size at 4,
// flags at 8, height at 12, width at 16, mip count at 28, pixel format size at 76, its flags at
// 80, FourCC at 84, bit count at 88, masks at 92 to 104, and caps2 at 112.
constexpr size_t kHeaderBytes = 128;  // "DDS " and the 124-byte header
constexpr DWORD kMipMapCountFlag = 0x20000;
constexpr DWORD kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40;
constexpr DWORD kPfLuminance = 0x20000;
constexpr DWORD kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Reads a little-endian 32-bit value from any byte position.
DWORD ReadU32(const BYTE* p) {
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

// Stores the reason only when the caller asked for one; always returns false so callers can return
// its result directly.
bool Fail(const char** error, const char* reason) {
    if (error) *error = reason;
    return false;
}

struct MaskFormat {
    D3DFORMAT format;
    UINT bits;
    DWORD r, g, b, a;
};

// Uncompressed layouts a texture can hold byte for byte.
const MaskFormat kExactFormats[] = {
    {D3DFMT_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {D3DFMT_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0},
    {D3DFMT_A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {D3DFMT_X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {D3DFMT_A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {D3DFMT_L8, 8, 0xFF, 0, 0, 0},
    {D3DFMT_A8, 8, 0, 0, 0, 0xFF},
};

// Clears the masks the pixel format flags say are absent, checks what is left, then picks a
// format. Only a table match is marked exact and so can be copied byte for byte; other layouts get
// a 32-bit format to decode into.
bool ChooseUncompressed(DWORD pfFlags, DdsLayout* layout, const char** error) {
    const UINT bits = layout->bitCount;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return Fail(error, "unsupported bit count");
    }
    if (!(pfFlags & (kPfRgb | kPfLuminance | kPfAlpha))) return Fail(error, "unknown pixel format");
    // Without an alpha flag the alpha mask is ignored; luminance keeps only the red mask, which
    // DecodeDdsImage later reads as grey.
    if (!(pfFlags & (kPfAlphaPixels | kPfAlpha))) layout->alphaMask = 0;
    if (!(pfFlags & (kPfRgb | kPfLuminance))) layout->redMask = layout->greenMask = 0;
    if (!(pfFlags & kPfRgb)) layout->blueMask = 0;
    if (pfFlags & kPfLuminance) layout->greenMask = layout->blueMask = 0;
    // The shift is done in 64 bits so 32-bit pixels do not shift by the full width; for 16 bits
    // the limit is 0xFFFF.
    const uint64_t limit = (uint64_t(1) << bits) - 1;
    for (DWORD mask : {layout->redMask, layout->greenMask, layout->blueMask, layout->alphaMask}) {
        if (mask > limit) return Fail(error, "channel mask wider than the pixel");
    }
    if (!layout->redMask && !layout->greenMask && !layout->blueMask && !layout->alphaMask) {
        return Fail(error, "pixel format without channels");
    }
    layout->hasAlpha = layout->alphaMask != 0;
    // 24-bit pixels are named R8G8B8 whatever their masks, and are never exact, so they are always
    // decoded.
    if (bits == 24) {
        layout->format = D3DFMT_R8G8B8;
        return true;
    }
    for (const MaskFormat& f : kExactFormats) {
        if (f.bits == bits && f.r == layout->redMask && f.g == layout->greenMask &&
            f.b == layout->blueMask && f.a == layout->alphaMask) {
            layout->format = f.format;
            layout->exact = true;
            return true;
        }
    }
    layout->format = layout->hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    return true;
}

bool ChooseFormat(const BYTE* header, DdsLayout* layout, const char** error) {
    const DWORD pfFlags = ReadU32(header + 80);
    // The D3DFMT_DXT values are FourCC codes, so the file's FourCC is compared with them directly;
    // bitCount stays 0, which marks the layout as compressed.
    if (pfFlags & kPfFourCC) {
        const DWORD fourCC = ReadU32(header + 84);
        switch (fourCC) {
            case D3DFMT_DXT1:
            case D3DFMT_DXT2:
            case D3DFMT_DXT3:
            case D3DFMT_DXT4:
            case D3DFMT_DXT5:
                layout->format = static_cast<D3DFORMAT>(fourCC);
                layout->exact = true;
                // DXT1 is counted as opaque even though its 3-colour blocks can hold transparent
                // pixels.
                layout->hasAlpha = fourCC != D3DFMT_DXT1;
                return true;
            default:
                return Fail(error, "unsupported compression");
        }
    }
    layout->bitCount = ReadU32(header + 88);
    layout->redMask = ReadU32(header + 92);
    layout->greenMask = ReadU32(header + 96);
    layout->blueMask = ReadU32(header + 100);
    layout->alphaMask = ReadU32(header + 104);
    return ChooseUncompressed(pfFlags, layout, error);
}

// The bits of `mask` in `pixel`, scaled to 0..255 (`fallback` when the mask is empty).
BYTE Channel(DWORD pixel, DWORD mask, BYTE fallback) {
    if (!mask) return fallback;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint64_t top = mask >> shift;
    const uint64_t value = (pixel & mask) >> shift;
    return static_cast<BYTE>((value * 255 + top / 2) / top);
}

// Each field is scaled to 0..255 with rounding, and alpha is always opaque.
void Expand565(WORD c, BYTE out[4]) {
    const UINT r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = BYTE((r * 255 + 15) / 31);
    out[1] = BYTE((g * 255 + 31) / 63);
    out[2] = BYTE((b * 255 + 15) / 31);
    out[3] = 255;
}

// When c0 > c1, or transparency is not allowed (DXT2 to DXT5), the palette has four colours, with
// two at one third and two thirds of the way between the ends. Otherwise it has three colours,
// with the midpoint third and transparent black fourth.
void DecodeColours(const BYTE* block, bool allowTransparent, BYTE rgba[64]) {
    const WORD c0 = WORD(block[0] | (block[1] << 8)), c1 = WORD(block[2] | (block[3] << 8));
    BYTE palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    for (int i = 0; i < 3; ++i) {
        if (c0 > c1 || !allowTransparent) {
            palette[2][i] = BYTE((2 * palette[0][i] + palette[1][i] + 1) / 3);
            palette[3][i] = BYTE((palette[0][i] + 2 * palette[1][i] + 1) / 3);
        } else {
            palette[2][i] = BYTE((palette[0][i] + palette[1][i]) / 2);
            palette[3][i] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = (c0 > c1 || !allowTransparent) ? 255 : 0;
    const DWORD indices = ReadU32(block + 4);
    // Two index bits per pixel, pixel 0 in the lowest bits, in rows of four.
    for (int p = 0; p < 16; ++p) std::memcpy(rgba + p * 4, palette[(indices >> (2 * p)) & 3], 4);
}

void DecodeExplicitAlpha(const BYTE* block, BYTE rgba[64]) {
    for (int p = 0; p < 16; ++p) {
        // Four bits per pixel, low nibble first; multiplying by 17 maps 15 to 255.
        const BYTE nibble = (block[p / 2] >> ((p & 1) * 4)) & 0xF;
        rgba[p * 4 + 3] = BYTE(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const BYTE* block, BYTE rgba[64]) {
    UINT a[8];
    a[0] = block[0];
    a[1] = block[1];
    // With a0 > a1 there are six steps between the ends; for example a0 = 255, a1 = 0 gives a[2] =
    // (6 * 255 + 3) / 7 = 219. Otherwise there are four steps, plus fixed 0 and 255.
    if (a[0] > a[1]) {
        for (UINT i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1] + 3) / 7;
    } else {
        for (UINT i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1] + 2) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    // The 48 index bits, three per pixel, are gathered into one integer before they are split.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int p = 0; p < 16; ++p) rgba[p * 4 + 3] = BYTE(a[(bits >> (3 * p)) & 7]);
}

}  // namespace

// Builds a layout for a texture format from the table of exact formats; formats outside it keep
// bitCount 0 and are measured as 4 x 4 blocks.
DdsLayout DdsLayoutFor(D3DFORMAT format, UINT width, UINT height) {
    DdsLayout layout;
    layout.format = format;
    layout.width = width;
    layout.height = height;
    for (const MaskFormat& f : kExactFormats) {
        if (f.format != format) continue;
        layout.bitCount = f.bits;
        layout.redMask = f.r, layout.greenMask = f.g, layout.blueMask = f.b, layout.alphaMask = f.a;
        layout.hasAlpha = f.a != 0;
    }
    return layout;
}

UINT DxtBlockBytes(D3DFORMAT format) {
    // Any format other than DXT1 is given 16-byte blocks.
    return format == D3DFMT_DXT1 ? 8 : 16;
}

// DXT2 and DXT3 hold explicit alpha in their first 8 bytes, and the rest hold interpolated alpha;
// in both cases the colour block follows. Premultiplied colour in DXT2 and DXT4 is not undone.
void DecodeDxtBlock(D3DFORMAT format, const BYTE* block, BYTE rgba[64]) {
    switch (format) {
        case D3DFMT_DXT1:
            DecodeColours(block, true, rgba);
            break;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
            DecodeColours(block + 8, false, rgba);
            DecodeExplicitAlpha(block, rgba);
            break;
        default:
            DecodeColours(block + 8, false, rgba);
            DecodeInterpolatedAlpha(block, rgba);
            break;
    }
}

UINT DdsLayout::LevelWidth(UINT level) const {
    // Levels never shrink below 1; for example, width 5 at level 3 gives 1.
    return std::max(1u, width >> level);
}
UINT DdsLayout::LevelHeight(UINT level) const {
    return std::max(1u, height >> level);
}

size_t DdsLayout::LevelPitch(UINT level) const {
    // Compressed rows are rows of blocks, rounding partial blocks up; uncompressed rows are
    // rounded up to whole bytes.
    if (bitCount == 0) return size_t((LevelWidth(level) + 3) / 4) * DxtBlockBytes(format);
    return (size_t(LevelWidth(level)) * bitCount + 7) / 8;
}

size_t DdsLayout::LevelRows(UINT level) const {
    return bitCount == 0 ? (LevelHeight(level) + 3) / 4 : LevelHeight(level);
}

// Faces are stored one after another, each with its full chain, so a face's offset is face times
// the bytes of one whole chain.
size_t DdsLayout::ImageOffset(UINT face, UINT level) const {
    size_t perFace = 0, inFace = 0;
    for (UINT l = 0; l < levels; ++l) {
        if (l == level) inFace = perFace;
        perFace += LevelBytes(l);
    }
    return dataOffset + face * perFace + inFace;
}

bool ParseDds(const BYTE* data, size_t size, DdsLayout* layout, const char** error) {
    *layout = DdsLayout{};
    if (!data || size < kHeaderBytes) return Fail(error, "truncated header");
    if (std::memcmp(data, "DDS ", 4) != 0) return Fail(error, "not a DDS file");
    if (ReadU32(data + 4) != 124 || ReadU32(data + 76) != 32) return Fail(error, "bad header size");
    layout->height = ReadU32(data + 12);
    layout->width = ReadU32(data + 16);
    if (layout->width == 0 || layout->height == 0 || layout->width > kMaxImageDimension ||
        layout->height > kMaxImageDimension) {
        return Fail(error, "bad picture size");
    }
    const DWORD caps2 = ReadU32(data + 112);
    if (caps2 & kCaps2Volume) return Fail(error, "volume textures are not supported");
    if (caps2 & kCaps2Cube) {
        // A cube map must list all six faces and have square faces; partial cubes are refused.
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) return Fail(error, "incomplete cube map");
        if (layout->width != layout->height) return Fail(error, "cube faces are not square");
        layout->faces = 6;
    }
    const DWORD mipCount = ReadU32(data + 28);
    // The mip count is used only when its flag is set; a count of 0 or 1 keeps the layout's
    // default.
    if ((ReadU32(data + 8) & kMipMapCountFlag) && mipCount > 1) {
        if (mipCount > FullChain(layout->width, layout->height)) {
            return Fail(error, "more mip levels than the picture has");
        }
        layout->levels = mipCount;
    }
    if (!ChooseFormat(data, layout, error)) return false;
    layout->dataOffset = kHeaderBytes;
    // Every size here is at most 8192 * 8192 * 4 per level, so the sum cannot overflow.
    size_t needed = 0;
    for (UINT level = 0; level < layout->levels; ++level) needed += layout->LevelBytes(level);
    needed *= layout->faces;
    // Size is at least kHeaderBytes here, so the subtraction cannot wrap; extra bytes after the
    // data are allowed.
    if (needed > size - kHeaderBytes) return Fail(error, "truncated pixel data");
    return true;
}

// `rgba` must hold width * height * 4 bytes for the level, packed with no row padding.
void DecodeDdsImage(const BYTE* data, const DdsLayout& layout, UINT face, UINT level, BYTE* rgba) {
    const UINT width = layout.LevelWidth(level), height = layout.LevelHeight(level);
    const BYTE* image = data + layout.ImageOffset(face, level);
    const size_t pitch = layout.LevelPitch(level);
    if (layout.bitCount == 0) {
        const UINT blockBytes = DxtBlockBytes(layout.format);
        BYTE block[64];
        for (UINT by = 0; by < (height + 3) / 4; ++by) {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                DecodeDxtBlock(layout.format, image + by * pitch + bx * blockBytes, block);
                // Edge blocks are clipped to the picture; for example, width 6 gives two block
                // columns, and the second writes only pixels 0 and 1.
                for (UINT y = 0; y < 4 && by * 4 + y < height; ++y) {
                    for (UINT x = 0; x < 4 && bx * 4 + x < width; ++x) {
                        std::memcpy(rgba + ((size_t(by) * 4 + y) * width + bx * 4 + x) * 4,
                                    block + (y * 4 + x) * 4, 4);
                    }
                }
            }
        }
        return;
    }
    const UINT bytes = layout.bitCount / 8;
    const bool luminance = layout.redMask && !layout.greenMask && !layout.blueMask;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = image + y * pitch;
        for (UINT x = 0; x < width; ++x) {
            DWORD pixel = 0;
            // Pixel bytes are assembled little-endian, so masks apply as they were read from the
            // header.
            for (UINT b = 0; b < bytes; ++b) pixel |= DWORD(row[x * bytes + b]) << (8 * b);
            BYTE* out = rgba + (size_t(y) * width + x) * 4;
            out[0] = Channel(pixel, layout.redMask, 0);
            out[1] = luminance ? out[0] : Channel(pixel, layout.greenMask, 0);
            out[2] = luminance ? out[0] : Channel(pixel, layout.blueMask, 0);
            // Colour channels missing from the mask read as 0, and missing alpha reads as opaque.
            out[3] = Channel(pixel, layout.alphaMask, 255);
        }
    }
}
