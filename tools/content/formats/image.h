#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

// An 8-bit RGBA picture, rows from the top. Every writer takes this.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0xFF000000u);

    bool Empty() const { return width <= 0 || height <= 0; }
    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
    // Colours as 0xAARRGGBB.
    void Set(int x, int y, uint32_t argb);
    uint32_t Get(int x, int y) const;
};

}  // namespace formats
