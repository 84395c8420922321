/*
 * Converts between the 8-bit RGBA pictures of RgbaImage and Direct3D texture memory. Uncompressed
 * formats go through the kPacked table, which gives each format's byte size and the width and
 * position of each channel, so PackPixel and UnpackPixel serve all of them with the same
 * arithmetic. DXT formats are compressed one 4x4 block at a time with stb_dxt and decoded through
 * DecodeDxtBlock. ResampleImage and HalveImage work on RGBA only, before any encoding.
 */
#include "platform/image_convert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/dds_reader.h"

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace {

struct Packed {
    D3DFORMAT format;
    UINT bytes;
    // Bits per channel and their shifts, red, green, blue, alpha (0 bits = absent).
    UINT bits[4];
    UINT shift[4];
};

// A8 has no colour bits, so decoding it gives black with the stored alpha; L8 uses only the first
// slot, which PackPixel fills with the grey level.
const Packed kPacked[] = {
    {D3DFMT_A8R8G8B8, 4, {8, 8, 8, 8}, {16, 8, 0, 24}},
    {D3DFMT_X8R8G8B8, 4, {8, 8, 8, 0}, {16, 8, 0, 0}},
    {D3DFMT_R8G8B8, 3, {8, 8, 8, 0}, {16, 8, 0, 0}},
    {D3DFMT_R5G6B5, 2, {5, 6, 5, 0}, {11, 5, 0, 0}},
    {D3DFMT_X1R5G5B5, 2, {5, 5, 5, 0}, {10, 5, 0, 0}},
    {D3DFMT_A1R5G5B5, 2, {5, 5, 5, 1}, {10, 5, 0, 15}},
    {D3DFMT_A4R4G4B4, 2, {4, 4, 4, 4}, {8, 4, 0, 12}},
    {D3DFMT_L8, 1, {8, 0, 0, 0}, {0, 0, 0, 0}},
    {D3DFMT_A8, 1, {0, 0, 0, 8}, {0, 0, 0, 0}},
};

const Packed* FindPacked(D3DFORMAT format) {
    for (const Packed& p : kPacked) {
        if (p.format == format) return &p;
    }
    return nullptr;
}

bool IsDxt(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

// Scales each 8-bit channel down to its width with rounding: for a 5-bit channel top is 31, so 200
// becomes (200*31+127)/255 = 24. Channels with zero bits are skipped.
DWORD PackPixel(const Packed& p, const BYTE rgba[4]) {
    // Luminance keeps the average of the colour channels.
    BYTE channels[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    // For pure red (255, 0, 0) this gives (255+1)/3 = 85.
    if (p.format == D3DFMT_L8) channels[0] = BYTE((rgba[0] + rgba[1] + rgba[2] + 1) / 3);
    DWORD pixel = 0;
    for (int c = 0; c < 4; ++c) {
        if (!p.bits[c]) continue;
        const DWORD top = (1u << p.bits[c]) - 1;
        pixel |= ((channels[c] * top + 127) / 255) << p.shift[c];
    }
    return pixel;
}

// Reverses PackPixel: each field is widened back to 8 bits with rounding, so a 5-bit 16 becomes
// (16*255+15)/31 = 132 and 31 becomes 255. Absent colour channels read 0 and absent alpha reads
// opaque.
void UnpackPixel(const Packed& p, DWORD pixel, BYTE rgba[4]) {
    for (int c = 0; c < 4; ++c) {
        if (!p.bits[c]) {
            rgba[c] = c == 3 ? 255 : 0;
            continue;
        }
        const DWORD top = (1u << p.bits[c]) - 1;
        rgba[c] = BYTE((((pixel >> p.shift[c]) & top) * 255 + top / 2) / top);
    }
    if (p.format == D3DFMT_L8) rgba[1] = rgba[2] = rgba[0];
}

// Copies one 4x4 block as 64 RGBA bytes. Coordinates past the right or bottom edge are clamped, so
// in a 6-pixel-wide picture the second block repeats the last column for its two missing ones.
void FetchBlock(const RgbaImage& image, UINT bx, UINT by, BYTE block[64]) {
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            const UINT sx = std::min(bx * 4 + x, image.width - 1);
            const UINT sy = std::min(by * 4 + y, image.height - 1);
            std::memcpy(block + (y * 4 + x) * 4, image.At(sx, sy), 4);
        }
    }
}

void EncodeDxt(const RgbaImage& image, D3DFORMAT format, BYTE* destination, int pitch) {
    const UINT blockBytes = DxtBlockBytes(format);
    BYTE block[64];
    // Blocks cover the picture rounded up to multiples of 4, so 10x6 gives 3x2 blocks; pitch is
    // the distance between rows of blocks.
    for (UINT by = 0; by < (image.height + 3) / 4; ++by) {
        BYTE* row = destination + size_t(by) * pitch;
        for (UINT bx = 0; bx < (image.width + 3) / 4; ++bx) {
            FetchBlock(image, bx, by, block);
            BYTE* out = row + bx * blockBytes;
            // DXT1 is encoded without alpha.
            if (format == D3DFMT_DXT1) {
                stb_compress_dxt_block(out, block, 0, STB_DXT_HIGHQUAL);
            } else if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
                // DXT2 and DXT3 store alpha explicitly: 8 bytes of 4-bit values, two pixels per
                // byte with the earlier pixel in the low nibble, then the colour block. An alpha
                // of 128 becomes (128*15+127)/255 = 8.
                for (int i = 0; i < 16; i += 2) {
                    const BYTE a0 = BYTE((block[i * 4 + 3] * 15 + 127) / 255);
                    const BYTE a1 = BYTE((block[(i + 1) * 4 + 3] * 15 + 127) / 255);
                    out[i / 2] = BYTE(a0 | (a1 << 4));
                }
                stb_compress_dxt_block(out + 8, block, 0, STB_DXT_HIGHQUAL);
            } else {
                // DXT4 and DXT5 let stb_dxt write an interpolated alpha block ahead of the colour
                // block.
                stb_compress_dxt_block(out, block, 1, STB_DXT_HIGHQUAL);
            }
        }
    }
}

}  // namespace

// A request for the same size returns a copy. Otherwise each output column covers the source
// columns [x0, x1), at least one wide: shrinking 5 to 2 averages columns 0-1 and 2-4, while
// enlarging 2 to 5 gives output 3 the range [1, 2). The 64-bit products keep large sizes from
// overflowing.
RgbaImage ResampleImage(const RgbaImage& source, UINT width, UINT height) {
    if (source.width == width && source.height == height) return source;
    RgbaImage out(width, height);
    for (UINT y = 0; y < height; ++y) {
        const UINT y0 = UINT(uint64_t(y) * source.height / height);
        const UINT y1 = std::max(y0 + 1, UINT(uint64_t(y + 1) * source.height / height));
        for (UINT x = 0; x < width; ++x) {
            const UINT x0 = UINT(uint64_t(x) * source.width / width);
            const UINT x1 = std::max(x0 + 1, UINT(uint64_t(x + 1) * source.width / width));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (UINT sy = y0; sy < y1; ++sy) {
                for (UINT sx = x0; sx < x1; ++sx) {
                    for (int c = 0; c < 4; ++c) sum[c] += source.At(sx, sy)[c];
                }
            }
            const uint64_t count = uint64_t(y1 - y0) * (x1 - x0);
            // Rounded average over the box.
            for (int c = 0; c < 4; ++c) out.At(x, y)[c] = BYTE((sum[c] + count / 2) / count);
        }
    }
    return out;
}

RgbaImage HalveImage(const RgbaImage& source) {
    // A dimension of 1 stays 1, so 5x1 becomes 2x1 and 1x1 comes back unchanged.
    return ResampleImage(source, std::max(1u, source.width / 2), std::max(1u, source.height / 2));
}

// DXT formats are always accepted; any other format must appear in kPacked.
bool EncodePixels(const RgbaImage& image, D3DFORMAT format, BYTE* destination, int pitch) {
    if (IsDxt(format)) {
        EncodeDxt(image, format, destination, pitch);
        return true;
    }
    const Packed* packed = FindPacked(format);
    if (!packed) return false;
    for (UINT y = 0; y < image.height; ++y) {
        BYTE* row = destination + size_t(y) * pitch;
        for (UINT x = 0; x < image.width; ++x) {
            const DWORD pixel = PackPixel(*packed, image.At(x, y));
            // Bytes go out lowest first, so an A8R8G8B8 value of 0x80FF0000 is stored as 00 00 FF
            // 80.
            for (UINT b = 0; b < packed->bytes; ++b)
                row[x * packed->bytes + b] = BYTE(pixel >> (8 * b));
        }
    }
    return true;
}

// Replaces *out before any check, so on a false return it holds a zero-filled picture of width x
// height.
bool DecodePixels(const BYTE* source, int pitch, D3DFORMAT format, UINT width, UINT height,
                  RgbaImage* out) {
    *out = RgbaImage(width, height);
    if (IsDxt(format)) {
        const UINT blockBytes = DxtBlockBytes(format);
        BYTE block[64];
        for (UINT by = 0; by < (height + 3) / 4; ++by) {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                // Each block decodes to 16 RGBA pixels; only those inside the picture are copied,
                // which trims partial edge blocks.
                DecodeDxtBlock(format, source + size_t(by) * pitch + bx * blockBytes, block);
                for (UINT y = 0; y < 4 && by * 4 + y < height; ++y) {
                    for (UINT x = 0; x < 4 && bx * 4 + x < width; ++x) {
                        std::memcpy(out->At(bx * 4 + x, by * 4 + y), block + (y * 4 + x) * 4, 4);
                    }
                }
            }
        }
        return true;
    }
    const Packed* packed = FindPacked(format);
    if (!packed) return false;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = source + size_t(y) * pitch;
        for (UINT x = 0; x < width; ++x) {
            DWORD pixel = 0;
            // Assembles the pixel lowest byte first, mirroring EncodePixels.
            for (UINT b = 0; b < packed->bytes; ++b)
                pixel |= DWORD(row[x * packed->bytes + b]) << (8 * b);
            UnpackPixel(*packed, pixel, out->At(x, y));
        }
    }
    return true;
}
