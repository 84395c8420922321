/*
 * Builds the terrain grid and answers height and slope queries on it. A theme's noise ground,
 * raised by a rim away from the route, blends into the route's graded heights near the road. The
 * grid is centred on the origin, columns running along +x and rows from +z toward -z. HeightAt
 * interpolates on the same diagonal split into two triangles per cell, and SlopeAt differentiates
 * it.
 */
#include "tracks/heightfield.h"

#include <algorithm>
#include <cmath>

#include "pictures/painter.h"
#include "tracks/route.h"

namespace content {
namespace {

float SmoothStep(float e0, float e1, float x) {
    // Hermite easing, clamped to 0 below e0 and 1 above e1.
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

float Heightfield::HeightAt(float x, float z) const {
    const float cx = CellX(), cz = CellZ();
    // Clamping to cols - 2 keeps f + 1 in the grid; points outside extend the edge cell's plane.
    const int f = std::clamp(int((width / 2 + x) / cx), 0, cols - 2);
    const int o = std::clamp(int((depth / 2 - z) / cz), 0, rows - 2);
    const float x0 = X(f), z0 = Z(o);
    // Local coordinates in the cell: u along +x, v along -z, both 0..1.
    const float u = (x - x0) / cx, v = (z0 - z) / cz;
    const float h00 = H(f, o), h10 = H(f + 1, o), h01 = H(f, o + 1), h11 = H(f + 1, o + 1);
    // Split along the main diagonal (f, o)-(f+1, o+1), as the game's query does.
    if ((z0 - z) > (x - x0)) return h00 + (h11 - h01) * u + (h01 - h00) * v;
    return h00 + (h10 - h00) * u + (h11 - h10) * v;
}

float Heightfield::SlopeAt(float x, float z) const {
    const float e = 1.0f;
    const float gx = (HeightAt(x + e, z) - HeightAt(x - e, z)) / (2 * e);
    const float gz = (HeightAt(x, z + e) - HeightAt(x, z - e)) / (2 * e);
    // Gradient magnitude from one-unit central differences: 0.55 means a rise of 0.55 per unit
    // across.
    return std::hypot(gx, gz);
}

std::function<float(float, float)> NaturalGround(const TrackDesign& design, uint32_t seed) {
    const Theme theme = design.theme;
    const float relief = design.relief;
    return [theme, relief, seed](float x, float z) {
        switch (theme) {
            case Theme::kCountryside:
                return 10.0f + relief * Fractal(x / 240.0f + 50, z / 240.0f + 50, seed, 4);
            case Theme::kWildWest: {
                // Flat desert broken by stepped mesas.
                const float n = Fractal(x / 300.0f + 20, z / 300.0f + 20, seed, 4);
                // Terraces: n = 0.6 gives steps 1.8, base 1 and edge SmoothStep(0.75, 0.95, 0.8) =
                // 0.156, so the height is 10 + relief * 1.156 / 3 plus detail.
                const float steps = n * 3.0f;
                const float base = std::floor(steps);
                const float edge = SmoothStep(0.75f, 0.95f, steps - base);
                return 10.0f + relief * (base + edge) / 3.0f +
                       2.0f * Fractal(x / 60.0f, z / 60.0f, seed + 7, 3);
            }
            // Falls through to the rolling n * n hills below.
            case Theme::kGreece:
                break;
        }
        const float n = Fractal(x / 200.0f + 9, z / 200.0f + 9, seed, 5);
        return 10.0f + relief * n * n * 1.6f + 3.0f * Fractal(x / 50.0f, z / 50.0f, seed + 3, 3);
    };
}

Heightfield BuildHeightfield(const TrackDesign& design, const Route& route,
                             const std::function<float(float, float)>& natural) {
    Heightfield g;
    g.cols = g.rows = design.vertices;
    g.width = g.depth = float(design.vertices - 1) * design.cell;
    g.height.assign(size_t(g.cols) * size_t(g.rows), 0.0f);
    // Every vertex starts in slot 1.
    g.tex.assign(g.height.size(), 1);
    // Within kRoadHalfWidth + 5 of the route the ground follows its height exactly, blending to
    // open ground over the next 28 units.
    const float flat = kRoadHalfWidth + 5.0f, bank = 28.0f;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            const float x = g.X(c), z = g.Z(r);
            float d = 0;
            const int s = NearestSample(route, x, z, &d);
            const float open =
                natural(x, z) + design.rim * SmoothStep(design.rimStart, design.rimStart + 170, d);
            const float w = SmoothStep(flat, flat + bank, d);
            const float h = route.height[size_t(s)] * (1 - w) + open * w;
            // Rounds to hundredths: 12.3456 becomes 12.35.
            g.H(c, r) = std::round(h * 100.0f) / 100.0f;
        }
    return g;
}

}  // namespace content
