/*
 * Converts images to and from uncompressed BMP and TGA. The writers emit each header field in turn
 * through ByteWriter and swap the RGBA pixels into the BGR(A) order both formats store. The
 * readers parse the header with ByteReader and check type, depth and size. They then index pixel
 * rows directly in the file buffer and store each pixel as RGBA. Failures go through Fail, which
 * empties the output image.
 */
#include "formats/bmp_tga.h"

namespace formats {
namespace {

bool Fail(std::string* error, const char* why, Image* out) {
    if (error) *error = why;
    *out = Image();
    return false;
}

// Upper bound on each BMP side, checked before any pixel byte count is computed.
constexpr int kMaxSide = 16384;

}  // namespace

Bytes WriteBmp(const Image& image, bool withAlpha) {
    const int bpp = withAlpha ? 4 : 3;
    // Rows are padded to a multiple of four bytes: a 5-pixel row at 24 bits is 15 bytes, rounded
    // up to 16.
    const uint32_t stride = (uint32_t(image.width) * bpp + 3u) & ~3u;
    const uint32_t pixelBytes = stride * uint32_t(image.height);
    ByteWriter w;
    w.U8('B');
    w.U8('M');
    // The 14-byte file header and the 40-byte info header come before the pixels, which gives both
    // the file size and the pixel offset.
    w.U32(14 + 40 + pixelBytes);
    w.U32(0);
    w.U32(14 + 40);
    w.U32(40);
    w.I32(image.width);
    w.I32(image.height);
    w.U16(1);
    w.U16(uint16_t(bpp * 8));
    w.U32(0);
    w.U32(pixelBytes);
    // Resolution of 2835 pixels per metre in each direction, about 72 dpi.
    w.I32(2835);
    w.I32(2835);
    w.U32(0);
    w.U32(0);
    // A positive height in the header means rows are stored bottom first, so the last image row is
    // written first.
    for (int y = image.height - 1; y >= 0; --y) {
        uint32_t written = 0;
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            w.U8(p[2]);
            w.U8(p[1]);
            w.U8(p[0]);
            if (withAlpha) w.U8(p[3]);
            written += bpp;
        }
        for (; written < stride; ++written) w.U8(0);
    }
    return w.Take();
}

bool ReadBmp(const Bytes& file, Image* out, std::string* error) {
    ByteReader r(file);
    if (r.U8() != 'B' || r.U8() != 'M') return Fail(error, "not a BMP", out);
    r.U32();
    r.U32();
    uint32_t offset = r.U32();
    uint32_t headerSize = r.U32();
    int32_t width = r.I32();
    int32_t height = r.I32();
    r.U16();
    uint16_t bits = r.U16();
    uint32_t compression = r.U32();
    // A header shorter than 40 bytes lacks the fields read above. Longer header variants are
    // accepted because the pixels are found through the stored offset.
    if (!r.Ok() || headerSize < 40) return Fail(error, "truncated BMP header", out);
    if (compression != 0 || (bits != 24 && bits != 32))
        return Fail(error, "only uncompressed 24/32-bit BMPs are read", out);
    // A negative height marks top-down rows.
    bool bottomUp = height > 0;
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return Fail(error, "bad BMP size", out);
    const int bpp = bits / 8;
    const size_t stride = (size_t(width) * bpp + 3) & ~size_t(3);
    // The check subtracts from the file size, so adding the offset to the pixel size cannot
    // overflow.
    if (offset > file.size() || stride * height > file.size() - offset)
        return Fail(error, "BMP pixels run past the end", out);
    Image img(width, height);
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = file.data() + offset + stride * row;
        int y = bottomUp ? height - 1 - row : row;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = src + x * bpp;
            uint8_t* d = img.At(x, y);
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
            // 24-bit pixels come out fully opaque.
            d[3] = bpp == 4 ? p[3] : 255;
        }
    }
    *out = std::move(img);
    return true;
}

Bytes WriteTga(const Image& image) {
    ByteWriter w;
    w.U8(0);   // no image id
    w.U8(0);   // no colour map
    w.U8(2);   // uncompressed true colour
    w.U16(0);  // colour map spec (5 bytes)
    w.U16(0);
    w.U8(0);
    w.U16(0);  // origin
    w.U16(0);
    w.U16(uint16_t(image.width));
    w.U16(uint16_t(image.height));
    w.U8(32);
    // Bit 5 selects a top-left origin, and the low four bits give 8 alpha bits.
    w.U8(0x28);  // 8 alpha bits, rows from the top
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            w.U8(p[2]);
            w.U8(p[1]);
            w.U8(p[0]);
            w.U8(p[3]);
        }
    return w.Take();
}

bool ReadTga(const Bytes& file, Image* out, std::string* error) {
    ByteReader r(file);
    uint8_t idLength = r.U8();
    uint8_t mapType = r.U8();
    uint8_t type = r.U8();
    // Skips the colour map spec and the x/y origin, which are not used.
    r.Seek(12);
    int width = r.U16();
    int height = r.U16();
    uint8_t bits = r.U8();
    uint8_t descriptor = r.U8();
    if (!r.Ok()) return Fail(error, "truncated TGA header", out);
    if (mapType != 0 || type != 2 || (bits != 24 && bits != 32))
        return Fail(error, "only uncompressed 24/32-bit TGAs are read", out);
    if (width <= 0 || height <= 0) return Fail(error, "bad TGA size", out);
    // The pixels follow the 18-byte header and the variable-length image id.
    r.Seek(18 + size_t(idLength));
    const int bpp = bits / 8;
    if (!r.Ok() || r.Left() < size_t(width) * height * bpp)
        return Fail(error, "TGA pixels run past the end", out);
    // Without bit 5 the rows run bottom up, so file row 0 is the last image row.
    const bool topDown = (descriptor & 0x20) != 0;
    Image img(width, height);
    const uint8_t* src = r.Here();
    for (int row = 0; row < height; ++row) {
        int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = src + (size_t(row) * width + x) * bpp;
            uint8_t* d = img.At(x, y);
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
            d[3] = bpp == 4 ? p[3] : 255;
        }
    }
    *out = std::move(img);
    return true;
}

}  // namespace formats
