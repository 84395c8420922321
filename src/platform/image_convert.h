#pragma once
// Pictures in 8-bit RGBA and their conversion to and from the pixel formats
// of Direct3D textures: resizing, box-filtered mip levels, DXT compression.

#include <vector>

#include "platform/d3d8.h"

// 8-bit RGBA, top row first.
struct RgbaImage {
    UINT width = 0, height = 0;
    std::vector<BYTE> pixels;

    RgbaImage() = default;
    RgbaImage(UINT w, UINT h) : width(w), height(h), pixels(size_t(w) * h * 4, 0) {}
    BYTE* At(UINT x, UINT y) { return &pixels[(size_t(y) * width + x) * 4]; }
    const BYTE* At(UINT x, UINT y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

// Each output pixel averages the source pixels its area covers (at least the
// nearest one), so it shrinks like a box filter and enlarges like nearest.
RgbaImage ResampleImage(const RgbaImage& source, UINT width, UINT height);
// The next mip level: half size (at least 1), 2x2 box filter.
RgbaImage HalveImage(const RgbaImage& source);

// Writes the picture in `format` into rows `pitch` bytes apart (rows of 4x4
// blocks for DXT formats). False for formats it does not know.
bool EncodePixels(const RgbaImage& image, D3DFORMAT format, BYTE* destination, int pitch);
// Reads width x height pixels of `format` from rows `pitch` bytes apart.
bool DecodePixels(const BYTE* source, int pitch, D3DFORMAT format, UINT width, UINT height,
                  RgbaImage* out);
