/*
 * Encodes an RGBA picture as PNG in memory with stb_image_write, then hands the bytes to
 * WriteGameFileAtomically.
 */
#include "platform/image_write.h"

#include <vector>

#include "platform/files.h"

// Static, so other libraries in the same program may carry their own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Callback for stbi_write_png_to_func: appends each chunk it emits to the vector passed as
// context.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool WritePngFile(const std::string& path, const BYTE* rgba, UINT width, UINT height) {
    // Null pixels or a zero size fail before encoding.
    if (!rgba || width == 0 || height == 0) return false;
    std::vector<unsigned char> png;
    // Rows are packed with no padding, width*4 bytes apart.
    if (!stbi_write_png_to_func(AppendBytes, &png, static_cast<int>(width),
                                static_cast<int>(height), 4, rgba, static_cast<int>(width * 4))) {
        return false;
    }
    return WriteGameFileAtomically(path, png.data(), png.size());
}
