/*
 * Paints a 512×512 car texture atlas and a 512×256 wheel atlas into Images using the painter
 * primitives. PaintCarAtlas fills fixed regions in turn. The side view covers the top half. The
 * lower half is split into 128-pixel cells: roof stripes across the two left cells of the upper
 * row, then windows and grille, then the tail, and plain noise in the rest. Together these cover
 * every pixel. The livery's paint, accent, pattern and seed choose the colours, the side-view
 * pattern and the noise, so one seed always gives the same picture.
 */
#include "pictures/car_pictures.h"

#include <algorithm>
#include <cmath>

#include "pictures/painter.h"

namespace content {
namespace {

void PaintNoise(Image& img, int x0, int y0, int x1, int y1, uint32_t base, float amount,
                uint32_t seed, float scale = 0.08f) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Centring the fractal on zero lets the shade vary both ways around the base colour,
            // by up to amount/2 if the fractal stays within 0 to 1.
            float n = Fractal(float(x) * scale, float(y) * scale, seed, 3) - 0.5f;
            img.Set(x, y, Shade(base, 1.0f + n * amount));
        }
}

void Dirt(Image& img, int x0, int y0, int x1, int y1, uint32_t seed) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float t = float(y - y0) / float(y1 - y0);
            float n = Fractal(float(x) * 0.05f, float(y) * 0.12f, seed, 4);
            // Coverage rises with depth into the band: t·1.4 − 0.35 is zero a quarter of the way
            // down. Noise adds up to ±0.4, and the result is clamped to 0.85, so the upper part
            // stays mostly clean and the paint always shows through.
            float cover = std::clamp((t * 1.4f - 0.35f) + (n - 0.5f) * 0.8f, 0.0f, 0.85f);
            BlendPixel(img, x, y, Argb(255, 112, 88, 60), cover);
        }
}

void SideView(Image& img, const CarLivery& l, float hullTop) {
    PaintNoise(img, 0, 0, 512, 256, l.paint, 0.12f, l.seed);
    // A hullTop of 0.75 puts top at 64, so the case 0 stripes land at rows 84–98 and 104–110.
    const float top = 256 * (1.0f - hullTop);  // where the hull's top edge lands
    // Unknown pattern numbers fall to default, which paints the lower band solid from top + 50.
    switch (l.pattern) {
        case 0:
            FillRect(img, 0, top + 20, 512, top + 34, l.accent);
            FillRect(img, 0, top + 40, 512, top + 46, l.accent);
            break;
        case 1:
            for (int i = 0; i < 7; ++i) {
                float y = top + 40 + float(i % 3) * 9;
                Line(img, 330, y, 150 - float(i) * 22, y - 10 + float(i % 2) * 20, 10, l.accent);
            }
            FillRect(img, 300, top + 25, 512, top + 75, l.accent);
            break;
        case 2:
            for (int x = 0; x < 512; x += 16)
                for (int r = 0; r < 2; ++r)
                    if (((x / 16) + r) % 2 == 0)
                        FillRect(img, float(x), top + 30 + float(r) * 16, float(x + 16),
                                 top + 46 + float(r) * 16, l.accent);
            break;
        case 3:
            FillRect(img, 0, top + 30, 512, top + 80, l.accent);
            break;
        case 4:
            // A camouflage pattern: accent patches where the fractal exceeds 0.55, with small
            // shade noise inside each patch.
            for (int y = int(top); y < 256; ++y)
                for (int x = 0; x < 512; ++x)
                    if (Fractal(float(x) * 0.03f, float(y) * 0.03f, l.seed + 9, 2) > 0.55f)
                        img.Set(x, y,
                                Shade(l.accent, 0.9f + 0.2f * Noise2(float(x) * 0.2f,
                                                                     float(y) * 0.2f, l.seed)));
            break;
        default:
            for (int y = int(top) + 50; y < 256; ++y)
                for (int x = 0; x < 512; ++x) img.Set(x, y, Shade(l.accent, 0.95f));
            break;
    }
    // Roundel and door seams.
    FillCircle(img, 250, top + 52, 24, Argb(255, 240, 240, 235));
    Ring(img, 250, top + 52, 24, 3, Argb(255, 30, 30, 30));
    FillCircle(img, 250, top + 52, 9, l.accent);
    Line(img, 215, top + 6, 212, 220, 2, Argb(140, 20, 20, 20));
    Line(img, 330, top + 6, 333, 220, 2, Argb(140, 20, 20, 20));
    Line(img, 300, top + 22, 318, top + 22, 4, Argb(200, 40, 40, 40));  // handle
    // Drawn last, so the dirt covers stripes and seams along the bottom of the side view (rows
    // 170–255).
    Dirt(img, 0, 170, 512, 256, l.seed + 3);
}

void TopPaint(Image& img, const CarLivery& l) {
    PaintNoise(img, 0, 256, 256, 384, l.paint, 0.1f, l.seed + 1);
    FillRect(img, 0, 256 + 40, 256, 256 + 54, l.accent);
    FillRect(img, 0, 256 + 74, 256, 256 + 88, l.accent);
}

void Glass(Image& img, uint32_t frame) {
    // The glass is shaded from a lighter colour at the top to a darker one at the bottom of the
    // 256..384 cell. The two translucent strokes are highlights.
    for (int y = 256; y < 384; ++y)
        for (int x = 256; x < 384; ++x) {
            float t = float(y - 256) / 128.0f;
            img.Set(x, y, Mix(Argb(255, 70, 95, 120), Argb(255, 20, 28, 38), t));
        }
    Line(img, 270, 370, 330, 270, 14, Argb(70, 230, 240, 255));
    Line(img, 300, 375, 360, 275, 6, Argb(60, 230, 240, 255));
    // Pillars and frame in the body colour.
    FillRect(img, 256, 256, 384, 266, frame);
    FillRect(img, 256, 374, 384, 384, frame);
    FillRect(img, 256, 256, 266, 384, frame);
    FillRect(img, 374, 256, 384, 384, frame);
    FillRect(img, 316, 256, 324, 384, frame);
}

void Grille(Image& img) {
    PaintNoise(img, 384, 256, 512, 384, Argb(255, 38, 38, 40), 0.2f, 5);
    // Slats every 8 rows from 262 to 374, which gives 15.
    for (int y = 262; y < 378; y += 8)
        Line(img, 420, float(y), 476, float(y), 3, Argb(255, 90, 90, 95));
    // The lamps are centred 16 pixels in from each side edge of the 384..512 cell.
    for (float cx : {400.0f, 496.0f}) {
        FillCircle(img, cx, 320, 15, Argb(255, 200, 200, 190));
        FillCircle(img, cx, 320, 11, Argb(255, 255, 250, 215));
        Ring(img, cx, 320, 15, 3, Argb(255, 150, 150, 150));
    }
}

void Tail(Image& img) {
    PaintNoise(img, 256, 384, 384, 512, Argb(255, 45, 42, 40), 0.2f, 6);
    // Red lamps at both edges with amber strips in their lower parts, and a yellow plate in the
    // middle with four dark characters.
    FillRect(img, 260, 420, 290, 476, Argb(255, 200, 20, 20));
    FillRect(img, 350, 420, 380, 476, Argb(255, 200, 20, 20));
    FillRect(img, 262, 462, 288, 474, Argb(255, 250, 150, 30));
    FillRect(img, 352, 462, 378, 474, Argb(255, 250, 150, 30));
    FillRect(img, 296, 430, 344, 460, Argb(255, 235, 215, 60));
    for (int i = 0; i < 4; ++i)
        FillRect(img, 300 + float(i) * 11, 438, 307 + float(i) * 11, 452, Argb(255, 30, 30, 30));
}

}  // namespace

Image PaintCarAtlas(const CarLivery& l, float hullTop) {
    Image img(512, 512);
    SideView(img, l, hullTop);
    TopPaint(img, l);
    Glass(img, Shade(l.paint, 0.8f));
    Grille(img);
    Tail(img);
    // Fill the two remaining lower cells (right and left) with plain noise, so no pixel of the
    // atlas is left blank.
    PaintNoise(img, 384, 384, 512, 512, Argb(255, 32, 32, 34), 0.25f, 7);
    PaintNoise(img, 0, 384, 256, 512, Argb(255, 40, 36, 32), 0.3f, 8);
    return img;
}

Image PaintWheelAtlas(uint32_t seed) {
    Image img(512, 256);
    // Tread: chevron blocks; u runs around the tyre, v across it.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // across is 0 on the tread's centre row and 1 at either edge. Shifting the phase by
            // across·14 bends the grooves into a V pointing along x.
            float across = std::fabs(float(y) - 128) / 128.0f;
            float phase = std::fmod(float(x) + across * 14.0f, 16.0f);
            // Grooves take 4 of every 16 columns, plus a band on each side where across is between
            // 0.45 and 0.52.
            bool groove = phase < 4.0f || (across > 0.45f && across < 0.52f);
            int v = groove ? 14 : 38 + int(Noise2(float(x) * 0.4f, float(y) * 0.4f, seed) * 12);
            img.Set(x, y, Argb(255, v, v, v + 2));
        }
    const uint32_t metals[4] = {Argb(255, 200, 200, 205), Argb(255, 60, 60, 64),
                                Argb(255, 220, 180, 60), Argb(255, 235, 235, 235)};
    for (int style = 0; style < 4; ++style) {
        // The four hub styles fill a 2×2 grid of 128-pixel cells in the right half: style 0 at
        // (256, 0), 1 at (384, 0), 2 at (256, 128) and 3 at (384, 128).
        float ox = 256 + float(style % 2) * 128, oy = float(style / 2) * 128;
        FillRect(img, ox, oy, ox + 128, oy + 128, Argb(255, 20, 20, 22));
        float cx = ox + 64, cy = oy + 64;
        FillCircle(img, cx, cy, 44, metals[style]);
        FillCircle(img, cx, cy, 36, Shade(metals[style], 0.55f));
        // Styles 0 to 3 get 4 to 7 spokes; style 3's spokes are 10 pixels wide instead of 6.
        int spokes = 4 + style;
        for (int s = 0; s < spokes; ++s) {
            float a = 6.2831853f * float(s) / float(spokes);
            Line(img, cx, cy, cx + std::cos(a) * 38, cy + std::sin(a) * 38, style == 3 ? 10 : 6,
                 metals[style]);
        }
        FillCircle(img, cx, cy, 11, Shade(metals[style], 0.8f));
        // Five wheel nuts spaced evenly on a circle of radius 7 round the hub centre.
        for (int n = 0; n < 5; ++n) {
            float a = 6.2831853f * float(n) / 5;
            FillCircle(img, cx + std::cos(a) * 7, cy + std::sin(a) * 7, 2, Argb(255, 40, 40, 40));
        }
    }
    return img;
}

}  // namespace content
