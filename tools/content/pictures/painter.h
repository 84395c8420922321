#pragma once
#include <cstdint>
#include <string>

#include "formats/image.h"

namespace content {

using formats::Image;

// Colour helpers: 0xAARRGGBB.
uint32_t Argb(int a, int r, int g, int b);
uint32_t Mix(uint32_t c0, uint32_t c1, float t);
uint32_t Shade(uint32_t c, float factor);  // scales RGB, keeps alpha

// Smooth value noise in 0..1, tileable with the given period (in lattice cells).
float Noise2(float x, float y, uint32_t seed, int period = 0);
// Fractal sum of octaves of Noise2, in 0..1.
float Fractal(float x, float y, uint32_t seed, int octaves, int period = 0);

// Drawing. Coordinates in pixels; shapes blend with the colour's alpha and are
// antialiased at their edges.
void FillRect(Image& img, float x0, float y0, float x1, float y1, uint32_t argb);
void FillCircle(Image& img, float cx, float cy, float r, uint32_t argb);
void Ring(Image& img, float cx, float cy, float r, float width, uint32_t argb);
void Line(Image& img, float x0, float y0, float x1, float y1, float width, uint32_t argb);
void VerticalGradient(Image& img, uint32_t top, uint32_t bottom);
void BlendPixel(Image& img, int x, int y, uint32_t argb, float coverage = 1.0f);
// Sets the alpha channel only (for masks).
void SetAlphaRect(Image& img, int x0, int y0, int x1, int y1, uint8_t alpha);
// Copies src into dst at (x, y) with alpha blending, scaled to w x h (bilinear).
void Blit(Image& dst, const Image& src, int x, int y, int w, int h);
Image Resize(const Image& src, int w, int h);

// Text drawn with FreeType from DejaVu Sans (bold when asked); size in pixels.
enum class FontFace { kSans, kBold, kCondensedBold };
float TextWidth(const std::string& text, float size, FontFace face = FontFace::kBold);
void DrawText(Image& img, const std::string& text, float x, float baseline, float size,
              uint32_t argb, FontFace face = FontFace::kBold);
// The largest size up to `size` at which the text is at most maxWidth wide.
float FittedSize(const std::string& text, float size, float maxWidth,
                 FontFace face = FontFace::kBold);
// Centred text shrunk to fit maxWidth (0: any width).
void DrawTextCentred(Image& img, const std::string& text, float cx, float baseline, float size,
                     uint32_t argb, FontFace face = FontFace::kBold, float maxWidth = 0);
// The same with a dark outline, for titles over pictures; the outline counts in the width.
void DrawTitle(Image& img, const std::string& text, float cx, float baseline, float size,
               uint32_t argb, uint32_t outline, float maxWidth = 0);

const char* FontPath(FontFace face);

}  // namespace content
