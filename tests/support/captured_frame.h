#pragma once
// A copy of the last frame the device presented, for pixel probes.

#include <algorithm>
#include <vector>

#include "platform/d3d8.h"

struct Rgb {
    int r, g, b;
};

struct CapturedFrame {
    std::vector<BYTE> rgba;  // top row first
    UINT width = 0, height = 0;

    // False when the device kept no frame (capturing was off).
    bool Grab(IDirect3DDevice8* device) {
        const BYTE* pixels = nullptr;
        if (!device || !device->GetPresentedFrame(&pixels, &width, &height)) return false;
        rgba.assign(pixels, pixels + size_t(width) * height * 4);
        return true;
    }
    Rgb Pixel(UINT x, UINT y) const {
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        const BYTE* p = &rgba[(size_t(y) * width + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    }
    // At fractions of the width and height.
    Rgb At(float fx, float fy) const {
        return Pixel(UINT(fx * float(width)), UINT(fy * float(height)));
    }
};
