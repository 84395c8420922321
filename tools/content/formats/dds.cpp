/*
 * Writes and reads DDS textures as uncompressed 32-bit BGRA or as DXT1, DXT3 or DXT5 blocks.
 * WriteDds fills the 128-byte header, then encodes every mip level of each face in turn, making
 * each smaller level with Downsample from the one before. ReadDds parses the same header fields
 * and walks face by face and level by level, using LevelBytes to find where each level starts. It
 * decodes only level 0 of each face. Block encoding goes through CompressDxtBlock, while decoding
 * is done here.
 */
#include "formats/dds.h"

#include <algorithm>

#include "formats/codecs.h"

namespace formats {
namespace {

// Header flag bits that mark which header fields are filled in, what kind of pixel format is used,
// and the caps, using the values the DDS header defines.
constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8;
constexpr uint32_t kPixelFormat = 0x1000, kMipCount = 0x20000, kLinearSize = 0x80000;
constexpr uint32_t kFourCC = 0x4, kRgb = 0x40, kAlphaPixels = 0x1;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
// The cubemap bit together with the six face-present bits.
constexpr uint32_t kCubeAllFaces = 0x200 | 0xFC00;

// Packs four characters low byte first, so the value equals the 32-bit field as read from the
// file.
uint32_t FourCC(const char* s) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) |
           (uint32_t(uint8_t(s[2])) << 16) | (uint32_t(uint8_t(s[3])) << 24);
}

// DXT1 blocks hold colour only; DXT3 and DXT5 add 8 bytes of alpha.
int BlockBytes(DdsFormat f) {
    return f == DdsFormat::kDxt1 ? 8 : 16;
}

// Block formats round each side up to whole 4x4 blocks: a 10x6 DXT1 level takes 3 by 2 blocks of 8
// bytes, 48 bytes in all.
size_t LevelBytes(DdsFormat f, int w, int h) {
    if (f == DdsFormat::kRgba8) return size_t(w) * h * 4;
    return size_t((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(f);
}

// Pixels past the right or bottom edge repeat the last column or row, so partial edge blocks are
// filled with colours from the image.
void FetchBlock(const Image& img, int bx, int by, uint8_t block[64]) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            int sx = std::min(bx * 4 + x, img.width - 1);
            int sy = std::min(by * 4 + y, img.height - 1);
            std::copy_n(img.At(sx, sy), 4, block + (y * 4 + x) * 4);
        }
}

void EncodeLevel(ByteWriter& w, const Image& img, DdsFormat f) {
    // Uncompressed pixels are stored as B, G, R, A, matching the channel masks written in the
    // header.
    if (f == DdsFormat::kRgba8) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* p = img.At(x, y);
                w.U8(p[2]);
                w.U8(p[1]);
                w.U8(p[0]);
                w.U8(p[3]);
            }
        return;
    }
    uint8_t block[64];
    uint8_t out[16];
    for (int by = 0; by < (img.height + 3) / 4; ++by)
        for (int bx = 0; bx < (img.width + 3) / 4; ++bx) {
            FetchBlock(img, bx, by, block);
            // DXT3 stores explicit 4-bit alpha, two pixels per byte with the earlier pixel in the
            // low nibble, followed by an opaque DXT1-style colour block.
            if (f == DdsFormat::kDxt3) {
                for (int i = 0; i < 16; i += 2) {
                    uint8_t a0 = block[i * 4 + 3] >> 4, a1 = block[(i + 1) * 4 + 3] >> 4;
                    w.U8(uint8_t(a0 | (a1 << 4)));
                }
                CompressDxtBlock(block, false, out);
                w.Raw(out, 8);
            } else {
                CompressDxtBlock(block, f == DdsFormat::kDxt5, out);
                w.Raw(out, BlockBytes(f));
            }
        }
}

// Scales each field to 0..255 with truncation: 31 becomes 255 and a green of 32 becomes 129. The
// result is laid out as 0x00RRGGBB.
uint32_t Expand565(uint16_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
}

// fourColour forces the four-colour mode used inside DXT3 and DXT5 blocks. Plain DXT1 uses that
// mode only when c0 > c1; otherwise index 2 is the midpoint and index 3 is transparent black.
void DecodeColourBlock(const uint8_t* src, bool fourColour, uint32_t colours[16]) {
    uint16_t c0 = uint16_t(src[0] | (src[1] << 8)), c1 = uint16_t(src[2] | (src[3] << 8));
    uint32_t p[4];
    p[0] = Expand565(c0);
    p[1] = Expand565(c1);
    // Weighted average of each 8-bit channel: with weights 2 and 1 over 3, channels of 255 and 0
    // give 170.
    auto mix = [](uint32_t a, uint32_t b, int wa, int wb, int d) {
        uint32_t out = 0;
        for (int s = 0; s < 24; s += 8) {
            uint32_t ca = (a >> s) & 255, cb = (b >> s) & 255;
            out |= ((ca * wa + cb * wb) / d) << s;
        }
        return out;
    };
    if (fourColour || c0 > c1) {
        p[2] = mix(p[0], p[1], 2, 1, 3);
        p[3] = mix(p[0], p[1], 1, 2, 3);
    } else {
        p[2] = mix(p[0], p[1], 1, 1, 2);
        p[3] = 0;
    }
    // Sixteen 2-bit indices, pixel 0 in the lowest bits, in rows of four.
    uint32_t bits = uint32_t(src[4]) | (uint32_t(src[5]) << 8) | (uint32_t(src[6]) << 16) |
                    (uint32_t(src[7]) << 24);
    for (int i = 0; i < 16; ++i) {
        uint32_t idx = (bits >> (2 * i)) & 3;
        uint32_t alpha = (!fourColour && c0 <= c1 && idx == 3) ? 0u : 0xFF000000u;
        colours[i] = p[idx] | alpha;
    }
}

void DecodeLevel(const uint8_t* src, DdsFormat f, Image* img) {
    // Reads the B, G, R, A bytes written by EncodeLevel into one word: alpha in the top byte, then
    // red, green and blue.
    if (f == DdsFormat::kRgba8) {
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x, src += 4)
                img->Set(x, y,
                         (uint32_t(src[3]) << 24) | (uint32_t(src[2]) << 16) |
                             (uint32_t(src[1]) << 8) | src[0]);
        return;
    }
    for (int by = 0; by < (img->height + 3) / 4; ++by)
        for (int bx = 0; bx < (img->width + 3) / 4; ++bx) {
            uint32_t colours[16];
            uint8_t alpha[16];
            // In DXT3 and DXT5 blocks the colour half follows the 8 alpha bytes.
            const uint8_t* colourSrc = f == DdsFormat::kDxt1 ? src : src + 8;
            DecodeColourBlock(colourSrc, f != DdsFormat::kDxt1, colours);
            for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(colours[i] >> 24);
            if (f == DdsFormat::kDxt3) {
                for (int i = 0; i < 16; ++i)
                    alpha[i] = uint8_t(((src[i / 2] >> (4 * (i & 1))) & 15) * 17);
            } else if (f == DdsFormat::kDxt5) {
                // DXT5 alpha is two endpoints followed by sixteen 3-bit indices in six bytes. When
                // a0 > a1, six more values are interpolated, so 200 and 60 give 180 next.
                // Otherwise four values are interpolated and the last two are 0 and 255.
                int a[8] = {src[0], src[1]};
                if (a[0] > a[1]) {
                    for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
                } else {
                    for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
                    a[6] = 0;
                    a[7] = 255;
                }
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i) bits |= uint64_t(src[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(a[(bits >> (3 * i)) & 7]);
            }
            for (int i = 0; i < 16; ++i) {
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Pixels of edge blocks that fall outside the image are dropped.
                if (x < img->width && y < img->height)
                    img->Set(x, y, (colours[i] & 0xFFFFFF) | (uint32_t(alpha[i]) << 24));
            }
            src += BlockBytes(f);
        }
}

}  // namespace

Image Downsample(const Image& image) {
    // Each side is halved with rounding down and never drops below 1, so 5x1 becomes 2x1.
    Image half(std::max(1, image.width / 2), std::max(1, image.height / 2));
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += image.At(std::min(x * 2 + dx, image.width - 1),
                                        std::min(y * 2 + dy, image.height - 1))[c];
                // Average of the 2x2 box rounded to nearest, so a sum of 6 gives 2. Clamped
                // coordinates reuse the last row or column when a side is one pixel.
                half.At(x, y)[c] = uint8_t((sum + 2) / 4);
            }
    return half;
}

Bytes WriteDds(const std::vector<Image>& faces, DdsFormat format, bool cube, bool mipmaps) {
    // faces.at throws std::out_of_range when fewer faces are given than are needed, including an
    // empty vector.
    const Image& first = faces.at(0);
    int mips = 1;
    // Counts levels until the longer side reaches 1 pixel, so 256 gives 9 levels.
    if (mipmaps)
        for (int s = std::max(first.width, first.height); s > 1; s /= 2) ++mips;
    const bool compressed = format != DdsFormat::kRgba8;
    ByteWriter w;
    w.U32(FourCC("DDS "));
    w.U32(124);
    w.U32(kCaps | kHeight | kWidth | kPixelFormat | (mipmaps ? kMipCount : 0) |
          (compressed ? kLinearSize : kPitch));
    w.U32(uint32_t(first.height));
    w.U32(uint32_t(first.width));
    // Compressed files record the byte size of the top level; uncompressed ones record the bytes
    // per row.
    w.U32(compressed ? uint32_t(LevelBytes(format, first.width, first.height))
                     : uint32_t(first.width * 4));
    w.U32(0);
    w.U32(uint32_t(mips));
    // Eleven reserved header words.
    for (int i = 0; i < 11; ++i) w.U32(0);
    // Size of the pixel-format block, 32 bytes.
    w.U32(32);
    if (compressed) {
        w.U32(kFourCC);
        w.U32(FourCC(format == DdsFormat::kDxt1   ? "DXT1"
                     : format == DdsFormat::kDxt3 ? "DXT3"
                                                  : "DXT5"));
        for (int i = 0; i < 5; ++i) w.U32(0);
    } else {
        w.U32(kRgb | kAlphaPixels);
        w.U32(0);
        w.U32(32);
        w.U32(0x00FF0000);
        w.U32(0x0000FF00);
        w.U32(0x000000FF);
        w.U32(0xFF000000);
    }
    w.U32(kCapsTexture | (mipmaps ? kCapsMipmap | kCapsComplex : 0) | (cube ? kCapsComplex : 0));
    w.U32(cube ? kCubeAllFaces : 0);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    // Faces are stored one after another, each with its complete mip chain.
    const size_t faceCount = cube ? 6 : 1;
    for (size_t f = 0; f < faceCount; ++f) {
        Image level = faces.at(f);
        for (int m = 0; m < mips; ++m) {
            EncodeLevel(w, level, format);
            // Each level is made from the previous level, not from the full-size face.
            if (m + 1 < mips) level = Downsample(level);
        }
    }
    return w.Take();
}

bool ReadDds(const Bytes& file, DdsInfo* info, std::vector<Image>* faces, std::string* error) {
    // A failure clears faces but leaves *info untouched; info is written only on success.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        faces->clear();
        return false;
    };
    ByteReader r(file);
    if (r.U32() != FourCC("DDS ") || r.U32() != 124) return fail("not a DDS file");
    uint32_t flags = r.U32();
    DdsInfo d;
    d.height = int(r.U32());
    d.width = int(r.U32());
    r.U32();
    r.U32();
    d.mipCount = int(r.U32());
    // The stored mip count is used only when its flag is set; a count of zero or a missing flag
    // means one level.
    if (!(flags & kMipCount) || d.mipCount < 1) d.mipCount = 1;
    // Skips to the pixel-format flags: 4 bytes of magic and 72 bytes of header fields before the
    // pixel format, plus the pixel format's own size field.
    r.Seek(4 + 72 + 4);
    uint32_t pfFlags = r.U32();
    uint32_t fourCC = r.U32();
    uint32_t bits = r.U32();
    // caps2 sits 108 bytes into the header.
    r.Seek(4 + 108);
    uint32_t caps2 = r.U32();
    if (!r.Ok()) return fail("truncated DDS header");
    if (d.width <= 0 || d.height <= 0 || d.width > 16384 || d.height > 16384 || d.mipCount > 16)
        return fail("bad DDS size");
    if (pfFlags & kFourCC) {
        if (fourCC == FourCC("DXT1"))
            d.format = DdsFormat::kDxt1;
        else if (fourCC == FourCC("DXT3"))
            d.format = DdsFormat::kDxt3;
        else if (fourCC == FourCC("DXT5"))
            d.format = DdsFormat::kDxt5;
        else
            return fail("unknown DDS compression");
    } else if ((pfFlags & kRgb) && bits == 32) {
        d.format = DdsFormat::kRgba8;
    } else {
        return fail("unsupported DDS pixel format");
    }
    // Only the cubemap bit is checked, and all six faces are then read.
    d.cube = (caps2 & 0x200) != 0;
    const int faceCount = d.cube ? 6 : 1;
    // Pixel data starts after the 4-byte magic and the 124-byte header.
    size_t pos = 128;
    faces->clear();
    for (int f = 0; f < faceCount; ++f) {
        int w = d.width, h = d.height;
        for (int m = 0; m < d.mipCount; ++m) {
            // Every level is bounds-checked and skipped even though only level 0 is decoded, so
            // that later faces start at the right offsets.
            size_t n = LevelBytes(d.format, w, h);
            if (pos > file.size() || n > file.size() - pos)
                return fail("DDS data runs past the end");
            if (m == 0) {
                Image img(w, h);
                DecodeLevel(file.data() + pos, d.format, &img);
                faces->push_back(std::move(img));
            }
            pos += n;
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
    }
    *info = d;
    return true;
}

}  // namespace formats
