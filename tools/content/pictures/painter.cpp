/*
 * Implements the shared painting toolkit: colour arithmetic on packed 0xAARRGGBB values, hashed
 * value noise, antialiased shapes, bilinear resampling and FreeType text. Every shape reduces to
 * BlendPixel, with coverage estimated from the pixel centre's distance to the edge. As a result,
 * drawing layers over what the image already holds, in call order. Text goes through WalkText,
 * which holds one process-wide lock, loads each face once and steps the pen by glyph advances.
 * Measuring and drawing share WalkText, so widths match what is drawn.
 */
#include "pictures/painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace content {

uint32_t Argb(int a, int r, int g, int b) {
    // Clamping lets callers pass out-of-range channels, such as Shade's brightened values.
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

uint32_t Mix(uint32_t c0, uint32_t c1, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    // All four bytes, alpha included, are interpolated lane by lane: Mix(0xFF000000, 0xFFFFFFFF,
    // 0.5) is 0xFF808080, since 127.5 rounds to 128.
    for (int s = 0; s < 32; s += 8) {
        float a = float((c0 >> s) & 255), b = float((c1 >> s) & 255);
        out |= uint32_t(std::lround(a + (b - a) * t)) << s;
    }
    return out;
}

// Factors above 1 brighten, and Argb clamps each channel at 255.
uint32_t Shade(uint32_t c, float f) {
    return Argb(int(c >> 24), int(float((c >> 16) & 255) * f), int(float((c >> 8) & 255) * f),
                int(float(c & 255) * f));
}

namespace {

float Lattice(int x, int y, uint32_t seed) {
    // Hashes the lattice point and seed together. Only the low 24 bits are kept, so the conversion
    // to float is exact.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float Smooth(float t) {
    // Smoothstep: 0 at 0 and 1 at 1 with zero slope at both ends, so adjacent cells join without
    // creases.
    return t * t * (3 - 2 * t);
}

}  // namespace

float Noise2(float x, float y, uint32_t seed, int period) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = Smooth(x - float(x0)), fy = Smooth(y - float(y0));
    // The non-negative modulo makes the noise tile: with period 4, x0 = -1 wraps to 3.
    auto wrap = [&](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    float a = Lattice(wrap(x0), wrap(y0), seed), b = Lattice(wrap(x0 + 1), wrap(y0), seed);
    float c = Lattice(wrap(x0), wrap(y0 + 1), seed), d = Lattice(wrap(x0 + 1), wrap(y0 + 1), seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float Fractal(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0, amp = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave has its own seed offset, doubles the frequency and the period, and halves
        // the weight. With 4 octaves the weights are 0.5, 0.25, 0.125 and 0.0625, and dividing by
        // their total 0.9375 keeps the result in 0..1.
        sum += Noise2(x, y, seed + uint32_t(o) * 101u, period) * amp;
        total += amp;
        x *= 2;
        y *= 2;
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    return sum / total;
}

void BlendPixel(Image& img, int x, int y, uint32_t argb, float coverage) {
    // Coordinates outside the image are ignored, so shapes may run past its edges.
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    float a = float(argb >> 24) / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    uint8_t* p = img.At(x, y);
    const float src[3] = {float((argb >> 16) & 255), float((argb >> 8) & 255), float(argb & 255)};
    // Bytes 0 to 2 move towards red, green and blue by the effective alpha, and byte 3 moves
    // towards 255, so drawing never lowers a pixel's alpha.
    for (int c = 0; c < 3; ++c)
        p[c] = uint8_t(std::lround(float(p[c]) + (src[c] - float(p[c])) * a));
    p[3] = uint8_t(std::lround(float(p[3]) + (255.0f - float(p[3])) * a));
}

void FillRect(Image& img, float x0, float y0, float x1, float y1, uint32_t argb) {
    int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    int ix1 = std::min(img.width, int(std::ceil(x1))),
        iy1 = std::min(img.height, int(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Coverage is the pixel's overlap area with the rectangle: a rectangle from x 0.5 to 2
            // covers pixel 0 by half and pixel 1 fully.
            float cx = std::min(float(x + 1), x1) - std::max(float(x), x0);
            float cy = std::min(float(y + 1), y1) - std::max(float(y), y0);
            BlendPixel(img, x, y, argb, std::max(0.0f, cx) * std::max(0.0f, cy));
        }
}

void FillCircle(Image& img, float cx, float cy, float r, uint32_t argb) {
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
        for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
            float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // r + 0.5 - d gives a one-pixel ramp: full coverage more than half a pixel inside the
            // radius, none more than half a pixel outside.
            BlendPixel(img, x, y, argb, r + 0.5f - d);
        }
}

void Ring(Image& img, float cx, float cy, float r, float width, uint32_t argb) {
    for (int y = int(cy - r - width); y <= int(cy + r + width); ++y)
        for (int x = int(cx - r - width); x <= int(cx + r + width); ++x) {
            float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // Coverage depends on the distance from radius r, so the ring spans width / 2 on each
            // side of it.
            BlendPixel(img, x, y, argb, width / 2 + 0.5f - std::fabs(d - r));
        }
}

void Line(Image& img, float x0, float y0, float x1, float y1, float width, uint32_t argb) {
    float minX = std::min(x0, x1) - width, maxX = std::max(x0, x1) + width;
    float minY = std::min(y0, y1) - width, maxY = std::max(y0, y1) + width;
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = int(minY); y <= int(maxY); ++y)
        for (int x = int(minX); x <= int(maxX); ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float t =
                len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f) : 0;
            float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
            BlendPixel(img, x, y, argb, width / 2 + 0.5f - d);
        }
}

void VerticalGradient(Image& img, uint32_t top, uint32_t bottom) {
    for (int y = 0; y < img.height; ++y) {
        // For a one-row image the divisor is 1, so that row gets the top colour. Pixels are set
        // directly, not blended.
        uint32_t c = Mix(top, bottom, float(y) / float(std::max(1, img.height - 1)));
        for (int x = 0; x < img.width; ++x) img.Set(x, y, c);
    }
}

void SetAlphaRect(Image& img, int x0, int y0, int x1, int y1, uint8_t alpha) {
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) img.At(x, y)[3] = alpha;
}

Image Resize(const Image& src, int w, int h) {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Maps output pixel centres onto source centres, so halving 4 pixels to 2 samples at
            // 0.5 and 2.5 and averages each pair. Clamping repeats the border row and column.
            float sx = (float(x) + 0.5f) * float(src.width) / float(w) - 0.5f;
            float sy = (float(y) + 0.5f) * float(src.height) / float(h) - 0.5f;
            int x0 = std::clamp(int(std::floor(sx)), 0, src.width - 1);
            int y0 = std::clamp(int(std::floor(sy)), 0, src.height - 1);
            int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
            float fx = std::clamp(sx - float(x0), 0.0f, 1.0f),
                  fy = std::clamp(sy - float(y0), 0.0f, 1.0f);
            for (int c = 0; c < 4; ++c) {
                float a = src.At(x0, y0)[c], b = src.At(x1, y0)[c];
                float d = src.At(x0, y1)[c], e = src.At(x1, y1)[c];
                float top = a + (b - a) * fx, bottom = d + (e - d) * fx;
                out.At(x, y)[c] = uint8_t(std::lround(top + (bottom - top) * fy));
            }
        }
    return out;
}

void Blit(Image& dst, const Image& src, int x, int y, int w, int h) {
    // Uses src unchanged when the size already matches.
    Image scaled = (w == src.width && h == src.height) ? src : Resize(src, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) BlendPixel(dst, x + i, y + j, scaled.Get(i, j));
}

const char* FontPath(FontFace face) {
    switch (face) {
        case FontFace::kSans:
            return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        case FontFace::kBold:
            return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        case FontFace::kCondensedBold:
            return "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
    }
    return "";
}

namespace {

// One FreeType face per font file for the whole run; FreeType faces are not
// thread-safe, so every use holds the lock.
struct FontCache {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<FontFace, FT_Face> faces;
    // Initialises FreeType on first use. A face that fails to load is cached as null, so it is not
    // retried and text in that face draws nothing.
    FT_Face Get(FontFace face) {
        if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
        auto it = faces.find(face);
        if (it != faces.end()) return it->second;
        FT_Face f = nullptr;
        if (FT_New_Face(library, FontPath(face), 0, &f) != 0) f = nullptr;
        faces[face] = f;
        return f;
    }
};

FontCache& Fonts() {
    // A function-local static, so construction happens once, on the first call, even across
    // threads.
    static FontCache cache;
    return cache;
}

template <typename GlyphFn>
float WalkText(const std::string& text, float size, FontFace face, GlyphFn fn) {
    FontCache& cache = Fonts();
    std::lock_guard<std::mutex> lock(cache.mutex);
    FT_Face f = cache.Get(face);
    if (!f) return 0;
    // Sizes are truncated to whole pixels, with a floor of 1.
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(std::max(1.0f, size)));
    float pen = 0;
    for (unsigned char ch : text) {
        if (FT_Load_Char(f, ch, FT_LOAD_RENDER) != 0) continue;
        fn(f->glyph, pen);
        pen += float(f->glyph->advance.x) / 64.0f;
    }
    return pen;
}

}  // namespace

float TextWidth(const std::string& text, float size, FontFace face) {
    return WalkText(text, size, face, [](FT_GlyphSlot, float) {});
}

void DrawText(Image& img, const std::string& text, float x, float baseline, float size,
              uint32_t argb, FontFace face) {
    WalkText(text, size, face, [&](FT_GlyphSlot g, float pen) {
        const FT_Bitmap& bm = g->bitmap;
        // Places the bitmap by its bearings: left from the rounded pen position, top above the
        // baseline.
        int left = int(std::lround(x + pen)) + g->bitmap_left;
        int top = int(std::lround(baseline)) - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                // Rows are pitch bytes apart, and each byte is the glyph's 0..255 coverage.
                float cover = float(bm.buffer[r * unsigned(bm.pitch) + c]) / 255.0f;
                BlendPixel(img, left + int(c), top + int(r), argb, cover);
            }
    });
}

float FittedSize(const std::string& text, float size, float maxWidth, FontFace face) {
    if (maxWidth <= 0) return size;
    // Glyph advances round per size, so step down rather than scale once.
    while (size > 4 && TextWidth(text, size, face) > maxWidth) size *= 0.97f;
    return size;
}

void DrawTextCentred(Image& img, const std::string& text, float cx, float baseline, float size,
                     uint32_t argb, FontFace face, float maxWidth) {
    size = FittedSize(text, size, maxWidth, face);
    // Measuring again at the final size centres the text on the width that is actually drawn.
    DrawText(img, text, cx - TextWidth(text, size, face) / 2, baseline, size, argb, face);
}

void DrawTitle(Image& img, const std::string& text, float cx, float baseline, float size,
               uint32_t argb, uint32_t outline, float maxWidth) {
    if (maxWidth > 0) {
        // The fit includes the outline offset, size / 18 but at least one pixel, added twice.
        while (size > 4 &&
               TextWidth(text, size, FontFace::kBold) + 2 * std::max(1.0f, size / 18) > maxWidth)
            size *= 0.97f;
    }
    float w = TextWidth(text, size, FontFace::kBold);
    float o = std::max(1.0f, size / 18);
    // Eight copies offset by o in every direction make the outline, and the fill is drawn last on
    // top; at size 96, o is about 5.3 pixels.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                DrawText(img, text, cx - w / 2 + float(dx) * o, baseline + float(dy) * o, size,
                         outline, FontFace::kBold);
    DrawText(img, text, cx - w / 2, baseline, size, argb, FontFace::kBold);
}

}  // namespace content
