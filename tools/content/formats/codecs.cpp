/*
 * Wraps stb_image, stb_image_write and stb_dxt behind the Image and Bytes types. The writers
 * stream stb's output into a Bytes buffer through AppendTo. The decoder copies stb's RGBA pixels
 * into an Image and frees stb's own buffer.
 */
#include "formats/codecs.h"

// The stb implementations stay private to this file so that a program that also
// carries its own copy of stb links cleanly.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace formats {
namespace {

// stb write callback; stb may call it several times, and each piece is appended in order.
void AppendTo(void* context, void* data, int size) {
    Bytes* out = static_cast<Bytes*>(context);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

Bytes WriteJpg(const Image& image, int quality) {
    // Packs only RGB, dropping each pixel's alpha byte.
    std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
    for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = image.rgba[i * 4 + c];
    Bytes out;
    stbi_write_jpg_to_func(AppendTo, &out, image.width, image.height, 3, rgb.data(), quality);
    return out;
}

Bytes WritePng(const Image& image) {
    Bytes out;
    stbi_write_png_to_func(AppendTo, &out, image.width, image.height, 4, image.rgba.data(),
                           image.width * 4);
    return out;
}

bool DecodeImage(const Bytes& file, Image* out, std::string* error) {
    int w = 0, h = 0, n = 0;
    // stb takes the length as an int, so larger buffers are refused before the call.
    if (file.empty() || file.size() > 0x7FFFFFFF) {
        if (error) *error = "empty or oversized picture";
        *out = Image();
        return false;
    }
    // Asking for 4 components makes stb expand grey, grey-alpha and RGB sources to RGBA.
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    if (!pixels) {
        if (error) *error = stbi_failure_reason();
        *out = Image();
        return false;
    }
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    *out = std::move(img);
    return true;
}

void CompressDxtBlock(const uint8_t rgba[64], bool withAlpha, uint8_t* out) {
    // withAlpha selects 16-byte DXT5 output; otherwise the block is 8-byte DXT1. High-quality mode
    // trades speed for a refined colour fit.
    stb_compress_dxt_block(out, rgba, withAlpha ? 1 : 0, STB_DXT_HIGHQUAL);
}

}  // namespace formats
