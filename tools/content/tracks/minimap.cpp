/*
 * Renders two overhead pictures of a track's square terrain. DrawMiniMap fills a disc with
 * relief-shaded, height-tinted ground that fades to transparent over its last pixel, then draws
 * the road as a dark wide stroke under a light narrow one and marks the start sample. DrawTopDown
 * colours each pixel from the nearest terrain vertex's texture and the light map, then layers on
 * the road at its true width, scenery, waypoints, crests, the start and the coverage margin. Both
 * place world points through ToPicture, which puts +x to the right and +z at the top.
 */
#include "tracks/minimap.h"

#include <algorithm>
#include <cmath>

#include "pictures/painter.h"
#include "tracks/route.h"

namespace content {
namespace {

// Picture position of a world point over the whole terrain.
void ToPicture(const Heightfield& g, int size, float x, float z, float* px, float* py) {
    *px = (x + g.width / 2) / g.width * float(size);
    *py = (g.depth / 2 - z) / g.depth * float(size);
}

// Joins every second centre-line sample to the one two ahead; the modulo joins the last samples
// back to the first, closing the loop.
void DrawRoute(Image& img, const Track& t, float width, uint32_t colour) {
    const Route& r = t.route;
    const size_t n = r.points.size();
    for (size_t i = 0; i < n; i += 2) {
        float x0, y0, x1, y1;
        ToPicture(t.ground, img.width, r.points[i].x, r.points[i].z, &x0, &y0);
        const P2 b = r.points[(i + 2) % n];
        ToPicture(t.ground, img.width, b.x, b.z, &x1, &y1);
        Line(img, x0, y0, x1, y1, width, colour);
    }
}

}  // namespace

formats::Image DrawMiniMap(const Track& track, int size) {
    const Heightfield& g = track.ground;
    Image img(size, size, 0x00000000u);
    float low = 1e9f, high = -1e9f;
    // Lowest and highest terrain heights, so the tint below spreads over the terrain's actual
    // range.
    for (float h : g.height) low = std::min(low, h), high = std::max(high, h);
    // The disc leaves a 3-pixel border; on a 128-pixel map c is 64 and radius 61.
    const float c = float(size) / 2, radius = c - 3;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            // Distance from the pixel's centre to the disc centre; pixels outside the disc keep
            // the cleared transparent colour.
            const float d = std::hypot(float(i) + 0.5f - c, float(j) + 0.5f - c);
            if (d > radius) continue;
            const float x = (float(i) + 0.5f) / float(size) * g.width - g.width / 2;
            const float z = g.depth / 2 - (float(j) + 0.5f) / float(size) * g.depth;
            // Light falls as if from the picture's upper left. Ground higher to the left (x − e)
            // or higher above (z + e) brightens the pixel from the 0.6 base, and the opposite
            // darkens it, within 0.2..1.
            const float e = g.CellX();
            const float shade = std::clamp(0.6f + (g.HeightAt(x - e, z) - g.HeightAt(x + e, z) +
                                                   g.HeightAt(x, z + e) - g.HeightAt(x, z - e)) *
                                                      0.08f,
                                           0.2f, 1.0f);
            // Height as 0..1 of the terrain's range; the floor of 1 keeps flat ground from
            // dividing by zero, giving rel 0.
            const float rel = (g.HeightAt(x, z) - low) / std::max(1.0f, high - low);
            const uint32_t tint = Mix(0xFF3A5A3Au, 0xFFB0A080u, rel);
            // Alpha fades over the disc's last pixel: at d = radius − 0.25, edge is 0.25 and alpha
            // 43; further inside it is 175.
            const float edge = std::clamp(radius - d, 0.0f, 1.0f);
            img.Set(i, j, (Shade(tint, shade) & 0x00FFFFFFu) | (uint32_t(175 * edge) << 24));
        }
    // The dark 5-pixel stroke goes first, so the 3-pixel light stroke over it leaves a 1-pixel
    // dark rim on each side.
    DrawRoute(img, track, 5.0f, 0xFF202020u);
    DrawRoute(img, track, 3.0f, 0xFFF4E8C8u);
    const P2 s = track.route.points[size_t(track.route.start)];
    float sx, sy;
    ToPicture(g, size, s.x, s.z, &sx, &sy);
    FillCircle(img, sx, sy, 4.0f, 0xFF101010u);
    FillCircle(img, sx, sy, 2.5f, 0xFFFFFFFFu);
    return img;
}

formats::Image DrawTopDown(const Track& track, const formats::Image& lightMap,
                           const ColourLookup& colours, int size) {
    const Heightfield& g = track.ground;
    Image img(size, size);
    std::vector<uint32_t> ground;
    for (const std::string& name : track.set.textures) ground.push_back(colours(name));
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            // Pixel centre as a fractional grid column over 0..cols−1; the nearest vertex supplies
            // the texture.
            const float fc = (float(i) + 0.5f) / float(size) * float(g.cols - 1);
            const float fr = (float(j) + 0.5f) / float(size) * float(g.rows - 1);
            const int col = std::min(g.cols - 1, int(std::lround(fc)));
            const int row = std::min(g.rows - 1, int(std::lround(fr)));
            const int t = g.tex[size_t(row) * size_t(g.cols) + size_t(col)];
            // Texture numbers count from 1 in this lookup; a 0 or a number past the set clamps to
            // the first or last colour.
            uint32_t colour = ground[size_t(std::clamp(t - 1, 0, int(ground.size()) - 1))];
            // The light map spans one grid step beyond the far edges.
            const int lx =
                std::min(lightMap.width - 1, int(fc / float(g.cols) * float(lightMap.width)));
            const int ly =
                std::min(lightMap.height - 1, int(fr / float(g.rows) * float(lightMap.height)));
            const float light = float(lightMap.At(lx, ly)[0]) / 255.0f;
            img.Set(i, j, Shade(colour, light * 1.15f));
        }
    // Pixels per world unit; a 512-pixel view of 1024-unit terrain gives 0.5, so a road of half
    // width 6 is drawn 6 pixels wide.
    const float scale = float(size) / g.width;
    DrawRoute(img, track, 2 * track.roadHalfWidth * scale, colours(track.set.road));
    for (const Placement& p : track.scenery) {
        float px, py;
        ToPicture(g, size, p.x, p.z, &px, &py);
        // Orange for body kind 1, light green for scenery without physics, dark green for the
        // rest.
        const uint32_t c = p.bodyKind == 1     ? 0xFFFF8020u
                           : p.physics.empty() ? 0xFF60A040u
                                               : 0xFF303A28u;
        // 60% of the placement radius, never under 1.5 pixels, so small items stay visible.
        FillCircle(img, px, py, std::max(1.5f, p.radius * 0.6f * scale), c);
    }
    for (int w : track.route.waypoints) {
        float px, py;
        ToPicture(g, size, track.route.points[size_t(w)].x, track.route.points[size_t(w)].z, &px,
                  &py);
        FillCircle(img, px, py, 2.0f, 0xFFFFE040u);
    }
    for (int c : track.route.crestSamples) {
        float px, py;
        ToPicture(g, size, track.route.points[size_t(c)].x, track.route.points[size_t(c)].z, &px,
                  &py);
        Ring(img, px, py, 5.0f, 1.5f, 0xFF40C0FFu);
    }
    const P2 s = track.route.points[size_t(track.route.start)];
    float sx, sy;
    ToPicture(g, size, s.x, s.z, &sx, &sy);
    Ring(img, sx, sy, 6.0f, 2.0f, 0xFFFFFFFFu);
    // The coverage margin the route keeps from the edge.
    const float m = kCoverageMargin * scale;
    // t takes both the near and the far margin, drawing the two vertical and two horizontal sides
    // of the margin rectangle.
    for (float t : {m, float(size) - m}) {
        Line(img, t, m, t, float(size) - m, 1.0f, 0x80FFFFFFu);
        Line(img, m, t, float(size) - m, t, 1.0f, 0x80FFFFFFu);
    }
    return img;
}

}  // namespace content
