#pragma once
// What a generated track is made of, shared by the generator's stages: the
// design it starts from, its route, its ground and what stands on it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

enum class Theme { kCountryside, kWildWest, kGreece };

struct TrackDesign {
    std::string name;  // display name; a blank is written as byte 0xE0
    std::string stem;  // lower-case file stem
    Theme theme = Theme::kCountryside;
    int vertices = 161;      // grid vertices per side
    float cell = 6.0f;       // world units per grid step
    float radius = 150.0f;   // mean radius of the loop
    float aspect = 1.0f;     // x stretch of the loop (z is 1 / aspect)
    float wiggle = 0.25f;    // strength of the loop's bends (0 = circle)
    int harmonics = 4;       // highest bend frequency: more gives more, tighter corners
    float relief = 12.0f;    // height range of the open ground
    float rim = 40.0f;       // height the hills rise to away from the route
    float rimStart = 70.0f;  // distance from the route where the hills begin
    int crests = 2;          // jumps or crests along the route
    float spacing = 32.0f;   // wanted waypoint spacing
    float scenery = 1.0f;    // density of the scenery
    uint64_t salt = 0;       // varies the random streams per track
};

struct P2 {
    float x = 0, z = 0;
};

// The route's centre line, densely sampled, closed (the last sample joins the first).
struct Route {
    std::vector<P2> points;        // evenly spaced by `step`
    std::vector<float> height;     // graded road height per sample
    std::vector<float> curvature;  // 1 / turn radius per sample, signed (left +)
    float step = 0;
    float length = 0;
    int start = 0;               // sample of the start/finish line
    std::vector<int> waypoints;  // samples of the forward waypoints; the last is the start line
    std::vector<int> crestSamples;
};

// The heightfield in the game's layout: row 0 at +z, column 0 at -x.
struct Heightfield {
    int cols = 0, rows = 0;
    float width = 0, depth = 0;
    std::vector<float> height;  // cols * rows, row-major
    std::vector<int> tex;       // ground texture per vertex, 1..N

    float CellX() const { return width / float(cols - 1); }
    float CellZ() const { return depth / float(rows - 1); }
    float X(int c) const { return float(c) * CellX() - width / 2; }
    float Z(int r) const { return depth / 2 - float(r) * CellZ(); }
    float& H(int c, int r) { return height[size_t(r) * size_t(cols) + size_t(c)]; }
    float H(int c, int r) const { return height[size_t(r) * size_t(cols) + size_t(c)]; }
    // The game's height query: every cell split along its main diagonal.
    float HeightAt(float x, float z) const;
    // Rise per unit run of the ground at (x, z), from the height query.
    float SlopeAt(float x, float z) const;
};

struct PhysicsPrimitive {
    std::array<float, 3> offset{};
    std::array<float, 3> size{};
    int type = 0;  // 0 box, 1 sphere, 2 cylinder
};

struct Placement {
    std::string mesh;  // file in "Meshes/"
    std::string name;  // node name
    float x = 0, y = 0, z = 0;
    float yaw = 0;                          // degrees about y
    float height = 1;                       // target height
    float radius = 0;                       // footprint radius, for spacing
    std::vector<PhysicsPrimitive> physics;  // empty: no physics companion
    float mass = 1;
    int bodyKind = 0;  // 0 fixed, 1 loose
    bool projectedShadow = false;
};

struct Decal {
    float x = 0, z = 0, sizeX = 1, sizeZ = 1, angle = 0;
    std::string picture;  // in "Texture/TerraDecals/"
};

struct GroundSet {
    std::vector<std::string> textures;  // "Texture/Terra/" names, index 1..N
    std::string road;                   // "Texture/" name
    std::vector<bool> dusty;            // per texture index 1..N (slot 0 unused)
};

struct Track {
    TrackDesign design;
    Route route;
    Heightfield ground;
    GroundSet set;
    std::vector<Placement> scenery;
    std::vector<Decal> decals;  // direction-independent decals
    std::vector<std::array<int, 2>> dustCells;
    std::array<float, 3> sun{};  // unit vector toward the sun
    float roadHalfWidth = 7.5f;
};

constexpr float kRoadHalfWidth = 7.5f;
// Horizontal reach of the sky around the eye: the far plane is 300 units away.
constexpr float kSkyRadius = 270.0f;
// Distance from the route the chase camera can see ground at: the sky hides
// whatever lies beyond its reach.
constexpr float kCoverageMargin = 250.0f;

}  // namespace content
