/*
 * Paints the application icon at any size and writes it as a PNG for each size in kIconSizes.
 * IconColour is a pure function of (u, v) in the unit square. It returns transparent outside a
 * rounded tile; inside, it chooses sky, far hills or near ground with a road by comparing v with
 * two sine-wave horizon curves. PaintIcon averages 4 by 4 samples per pixel with premultiplied
 * alpha. That makes the edges antialiased and means size only changes the sampling.
 */
#include "pictures/icon.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/codecs.h"
#include "pictures/painter.h"

namespace content {

const std::vector<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};

namespace {

// Float channels on a 0..255 scale, so sums over samples stay exact enough; the default is
// transparent black.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// The input's alpha byte is ignored; the result is always opaque.
Rgba FromArgb(uint32_t c) {
    return {float((c >> 16) & 255), float((c >> 8) & 255), float(c & 255), 255.0f};
}

Rgba Lerp(Rgba p, Rgba q, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
            p.a + (q.a - p.a) * t};
}

// Signed distance to the rounded square the picture sits in (negative inside).
float TileDistance(float u, float v) {
    // With margin 0.04 and radius 0.2, inside the central square of half-size 0.26 the distance is
    // -0.2; at the middle of the right side (u = 0.96) it is 0.
    const float margin = 0.04f, radius = 0.2f;
    const float half = 0.5f - margin - radius;
    const float dx = std::max(std::fabs(u - 0.5f) - half, 0.0f);
    const float dy = std::max(std::fabs(v - 0.5f) - half, 0.0f);
    return std::sqrt(dx * dx + dy * dy) - radius;
}

float FarHills(float u) {
    return 0.5f + 0.05f * std::sin(u * 7.0f + 1.0f) + 0.03f * std::sin(u * 13.0f);
}
float NearHills(float u) {
    return 0.6f + 0.05f * std::sin(u * 4.5f + 2.2f);
}

// The colour at (u, v), both 0..1 from the top left; alpha 0 outside the tile.
Rgba IconColour(float u, float v) {
    const float edge = TileDistance(u, v);
    if (edge > 0.0f) return {};
    Rgba colour;
    const float near = NearHills(u);
    // Sky lies above the far curve, far hills lie down to the near curve, and ground lies below
    // it. Where the far curve dips below the near one, the middle band is skipped.
    if (v < FarHills(u)) {
        colour = Lerp(FromArgb(0xFF2C5AA0), FromArgb(0xFFF3BE78), v / 0.55f);
        const float sun = std::hypot(u - 0.7f, v - 0.3f);
        // A sun disc of radius 0.1 centred at (0.7, 0.3).
        if (sun < 0.1f) colour = FromArgb(0xFFFFF0B8);
    } else if (v < near) {
        colour = Lerp(FromArgb(0xFF3F6E3A), FromArgb(0xFF2F5630), (v - 0.45f) / 0.2f);
    } else {
        colour = Lerp(FromArgb(0xFF6E8A3A), FromArgb(0xFF4E6228), (v - near) / 0.35f);
        // The road: from the bottom edge, bending away to the crest.
        const float t = (v - near) / (1.0f - near);
        // t is 0 at the near-hill line and 1 at the bottom edge. The half-width grows from 0.015
        // to 0.315, and the centre drifts from 0.44 to about 0.65.
        const float centre = 0.44f + 0.22f * t * t - 0.06f * std::sin(t * 3.0f);
        const float halfWidth = 0.015f + 0.3f * t;
        const float across = std::fabs(u - centre);
        if (across < halfWidth) {
            colour = Lerp(FromArgb(0xFFD8BE8C), FromArgb(0xFFB49464), across / halfWidth);
            // Dashes alternate in five bands along sqrt(t), so they get shorter towards the crest,
            // where sqrt changes fastest.
            const bool dash = std::fmod(std::sqrt(t) * 5.0f, 1.0f) < 0.5f;
            if (dash && across < 0.01f + 0.035f * t) colour = FromArgb(0xFFF8F4E8);
        }
    }
    // A dark rim gives the tile an edge on light and dark panels alike.
    if (edge > -0.025f) colour = Lerp(colour, FromArgb(0xFF1B2433), 0.85f);
    return colour;
}

}  // namespace

formats::Image PaintIcon(int size) {
    formats::Image image(size, size, 0x00000000u);
    const int samples = 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba sum;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const float u = (float(x) + (float(sx) + 0.5f) / samples) / float(size);
                    const float v = (float(y) + (float(sy) + 0.5f) / samples) / float(size);
                    const Rgba c = IconColour(u, v);
                    // Premultiplied, so the tile's edge does not darken.
                    sum.r += c.r * c.a / 255.0f;
                    sum.g += c.g * c.a / 255.0f;
                    sum.b += c.b * c.a / 255.0f;
                    sum.a += c.a;
                }
            }
            // Pixels with every sample outside the tile keep the transparent fill.
            if (sum.a <= 0.0f) continue;
            const float n = float(samples * samples);
            const float alpha = sum.a / n;
            // Dividing by the mean alpha recovers straight colour. If 8 of 16 samples are opaque
            // red 255, then sum.r = 2040 and alpha = 127.5, and 2040 * 255 / 127.5 / 16 gives 255
            // rather than a darkened 127.
            const float unpremultiply = 255.0f / alpha / n;
            image.Set(x, y,
                      Argb(int(std::lround(alpha)), int(std::lround(sum.r * unpremultiply)),
                           int(std::lround(sum.g * unpremultiply)),
                           int(std::lround(sum.b * unpremultiply))));
        }
    }
    return image;
}

bool WriteIcons(const std::string& name, ContentOutput& out) {
    for (int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        // Stops at the first write that fails and returns false.
        if (!out.Write(folder + "/apps/" + name + ".png", formats::WritePng(PaintIcon(size)))) {
            return false;
        }
    }
    return true;
}

}  // namespace content
