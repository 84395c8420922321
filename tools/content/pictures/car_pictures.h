#pragma once
#include <cstdint>

#include "formats/image.h"

namespace content {

struct CarLivery {
    uint32_t paint;
    uint32_t accent;
    int pattern;  // 0 stripes, 1 flames, 2 chequers, 3 band, 4 camouflage, 5 split
    uint32_t seed;
};

// 512 x 512 paint atlas laid out as car_atlas in meshes/car_meshes.h.
formats::Image PaintCarAtlas(const CarLivery& livery, float hullTopFraction);
// 512 x 256: tread on the left, four rim designs on the right.
formats::Image PaintWheelAtlas(uint32_t seed);

}  // namespace content
