/*
 * Picks each theme's ground texture names, then assigns every heightfield vertex a texture slot
 * from its route distance, slope, height or noise. It also lists the dusty cells near the road and
 * bakes a sun light map with hill shadows. PaintGround reads the route and heights and needs
 * track.set filled first, because the dust pass reads its dusty flags. BakeLightMap reads only the
 * ground and the sun.
 */
#include "tracks/ground.h"

#include <algorithm>
#include <cmath>

#include "pictures/painter.h"
#include "tracks/route.h"

namespace content {
namespace {

// Texture slots shared by every theme's set (1-based, as the scene names them).
enum Slot { kOpen = 1, kPatch = 2, kTrack = 3, kLow = 4, kRock = 5, kShoulder = 6 };

}  // namespace

GroundSet GroundSetFor(Theme theme) {
    GroundSet set;
    switch (theme) {
        case Theme::kCountryside:
            set.textures = {"grass.jpg", "meadow.jpg",      "dirt.jpg",
                            "mud.jpg",   "rock_ground.jpg", "gravel.jpg"};
            set.road = "road_dirt.tga";
            // Indexed by slot, so entry 0 is unused. Here the track and shoulder slots (3 and 6)
            // raise dust.
            set.dusty = {false, false, false, true, false, false, true};
            break;
        case Theme::kWildWest:
            set.textures = {"sand.jpg",     "scrub.jpg",       "earth_dry.jpg",
                            "sand_red.jpg", "rock_ground.jpg", "gravel.jpg"};
            set.road = "road_sand.tga";
            set.dusty = {false, true, true, true, true, false, true};
            break;
        case Theme::kGreece:
            set.textures = {"olive_grass.jpg", "grass_dry.jpg",   "earth_dry.jpg",
                            "scrub.jpg",       "rock_ground.jpg", "gravel.jpg"};
            set.road = "road_gravel.tga";
            set.dusty = {false, false, false, true, false, false, true};
            break;
    }
    return set;
}

void PaintGround(Track& track, uint32_t seed) {
    Heightfield& g = track.ground;
    const Route& route = track.route;
    float low = 1e9f, high = -1e9f;
    for (float h : g.height) low = std::min(low, h), high = std::max(high, h);
    // At least 1, so flat ground does not divide by zero.
    const float span = std::max(1.0f, high - low);
    std::vector<float> distance(g.height.size());
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            const float x = g.X(c), z = g.Z(r);
            float d = 0;
            NearestSample(route, x, z, &d);
            distance[size_t(r) * size_t(g.cols) + size_t(c)] = d;
            const float slope = g.SlopeAt(x, z);
            const float patch = Fractal(x / 90.0f, z / 90.0f, seed, 3);
            const float rel = (g.H(c, r) - low) / span;
            int t = kOpen;
            // The first matching test wins. With roadHalfWidth 6, d = 8 gives track, d = 12 gives
            // shoulder, and only beyond 15 do slope, height and noise decide.
            if (d < track.roadHalfWidth + 3.0f)
                t = kTrack;
            else if (d < track.roadHalfWidth + 9.0f)
                t = kShoulder;
            else if (slope > 0.55f)
                t = kRock;
            else if (track.design.theme == Theme::kWildWest
                         ? rel > 0.45f
                         : Fractal(x / 140.0f + 31, z / 140.0f + 31, seed + 5, 3) > 0.64f)
                t = kLow;
            else if (patch > 0.56f)
                t = kPatch;
            g.tex[size_t(r) * size_t(g.cols) + size_t(c)] = t;
        }
    // Dust rises from dusty cells the cars can reach.
    track.dustCells.clear();
    // Each cell is judged by its top-left vertex's distance and slot; the last row and column have
    // no cell.
    for (int r = 0; r + 1 < g.rows; ++r)
        for (int c = 0; c + 1 < g.cols; ++c) {
            const size_t i = size_t(r) * size_t(g.cols) + size_t(c);
            if (distance[i] > track.roadHalfWidth + 8.0f) continue;
            const int t = g.tex[i];
            // Slot 0 and slots past the flag list are never dusty.
            if (t >= 1 && size_t(t) < track.set.dusty.size() && track.set.dusty[size_t(t)])
                track.dustCells.push_back({c, r});
        }
}

formats::Image BakeLightMap(const Track& track, int size) {
    const Heightfield& g = track.ground;
    formats::Image img(size, size);
    // Spans cols * cellX, one cell past the grid width, so the last pixels sample beyond the edge.
    const float spanX = float(g.cols) * g.CellX(), spanZ = float(g.rows) * g.CellZ();
    const float sx = track.sun[0], sy = track.sun[1], sz = track.sun[2];
    const float flat = std::hypot(sx, sz);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const float x = -g.width / 2 + (float(i) + 0.5f) / float(size) * spanX;
            const float z = g.depth / 2 - (float(j) + 0.5f) / float(size) * spanZ;
            const float e = g.CellX();
            // Central differences one cell wide give the ground normal (-gx, 1, -gz) / len.
            const float gx = (g.HeightAt(x + e, z) - g.HeightAt(x - e, z)) / (2 * e);
            const float gz = (g.HeightAt(x, z + e) - g.HeightAt(x, z - e)) / (2 * e);
            const float len = std::sqrt(gx * gx + gz * gz + 1);
            float light = std::max(0.0f, (-gx * sx + sy - gz * sz) / len);
            // Shadows of the hills: march toward the sun.
            const float h0 = g.HeightAt(x, z);
            // Up to 40 steps of 8 units toward the sun. A hill above the rising ray (plus 0.5 so a
            // slope does not shade itself) cuts the light to 35%.
            for (int k = 1; k <= 40 && light > 0; ++k) {
                const float t = float(k) * 8.0f;
                const float px = x + sx / flat * t, pz = z + sz / flat * t;
                if (std::fabs(px) > g.width / 2 || std::fabs(pz) > g.depth / 2) break;
                if (g.HeightAt(px, pz) > h0 + t * sy / flat + 0.5f) {
                    light *= 0.35f;
                    break;
                }
            }
            // A half-bright floor, so light 0 still gives grey 127.
            const float v = std::clamp(0.5f + 0.5f * light, 0.0f, 1.0f);
            const int grey = int(v * 255.0f);
            // Green is raised by 4 and blue lowered by 6 for a slight warm tint.
            img.Set(i, j, Argb(255, grey, std::min(255, grey + 4), std::max(0, grey - 6)));
        }
    return img;
}

}  // namespace content
