/*
 * Pixels are stored as R, G, B, A bytes while Set and Get use 0xAARRGGBB, so 0x80FF0000 is stored
 * as FF 00 00 80.
 */
#include "formats/image.h"

namespace formats {

Image::Image(int w, int h, uint32_t fill) : width(w), height(h) {
    rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Set(x, y, fill);
}

void Image::Set(int x, int y, uint32_t argb) {
    uint8_t* p = At(x, y);
    p[0] = static_cast<uint8_t>(argb >> 16);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

uint32_t Image::Get(int x, int y) const {
    const uint8_t* p = At(x, y);
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

}  // namespace formats
