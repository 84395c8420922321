// Every generated track, in both directions, read back from its scene file: the
// ground through the game's own terrain reader, the rest by the scene grammar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "content_fixture.h"
#include "formats/emd.h"
#include "platform/system.h"
#include "scene/scene_reader.h"
#include "scene_file.h"
#include "terrain/terra.h"
#include "tracks/tracks.h"

namespace {

constexpr float kPi = 3.14159265f;
// Road sampling keeps one unit inside this half width, and scenery must stay clear of it.
constexpr float kHalfWidth = 7.5f;  // the road's half width in every TerraRoad block
// Added to kHalfWidth, it gives the least distance every route point must keep from each ground
// edge.
constexpr float kMargin = 250.0f;   // ground the chase camera can see beyond the car

// One scene file per design and direction; for a stem "x", File gives "x_fwd.txt" forward and
// "x_bck.txt" backward.
struct Case {
    std::string stem;
    bool backward;
    std::string File() const { return stem + (backward ? "_bck.txt" : "_fwd.txt"); }
};

// With this, gtest shows a failing case by its scene file name instead of a byte dump of the
// struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.File();
}

// Two cases per design, forward first and then backward, so the list is twice as long as
// TrackDesigns().
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const content::TrackDesign& d : content::TrackDesigns())
        for (bool backward : {false, true}) cases.push_back({d.stem, backward});
    return cases;
}

// Release runs before delete, so the unique_ptr lets the terrain free what Init and Load set up
// before the object itself goes.
struct TerraDeleter {
    void operator()(TNode_Terra* t) const {
        t->Release();
        delete t;
    }
};

// Everything a test needs from one scene: the parsed records, the race logic read from the
// GameLogic record, and the ground built by the game's terrain code.
struct LoadedScene {
    SceneFile file;
    SceneLogic logic;
    std::unique_ptr<TNode_Terra, TerraDeleter> terra;
};

// Each scene file is parsed once per test run and kept in a function-local map keyed by file name,
// so later tests and the backward-direction test reuse it. Load failures are recorded with EXPECT
// rather than ASSERT, so the slot is still filled and returned. The fixture's SetUp then stops the
// test on a bad file, missing ground or missing waypoints.
const LoadedScene& Load(const Case& c) {
    static std::map<std::string, std::unique_ptr<LoadedScene>> cache;
    // operator[] inserts an empty slot on first use, so a null slot means the file has not been
    // loaded yet.
    auto& slot = cache[c.File()];
    if (slot) return *slot;
    // Dialogs are turned off before any game code runs, so a loader error cannot block the run on
    // a modal box.
    SetDialogsEnabled(false);
    slot = std::make_unique<LoadedScene>();
    slot->file = ParseSceneFile(ReadGameText("Data/Scenes/" + c.File()));
    EXPECT_TRUE(slot->file.ok) << slot->file.problem;
    // Without a GameLogic record, logic stays default-built with no waypoints, and SetUp's size
    // assertion fails the test.
    if (const SceneRecord* logic = slot->file.Find("GameLogic")) {
        EXPECT_TRUE(ReadGameLogic(*logic, &slot->logic));
    }
    // Init must precede Load. The Terra record's text is then read back through the same
    // SceneReader the game uses.
    if (const SceneRecord* ground = slot->file.Find("Terra")) {
        slot->terra.reset(new TNode_Terra);
        slot->terra->Init();
        // The text lives in a named local so the pointer handed to the reader stays valid while
        // Load reads it.
        const std::string text = ground->Text();
        SceneReader in(text.data(), text.size());
        slot->terra->Load(in);
        EXPECT_FALSE(in.Failed()) << in.Problem();
    }
    return *slot;
}

// Returns the plain planar distance in x and z, not its square, and ignores height; from (0,0) to
// (3,4) it gives 5.
float Distance2(float ax, float az, float bx, float bz) {
    return std::hypot(ax - bx, az - bz);
}

// Projects the point onto the leg and clamps to its ends. For a=(0,0), b=(10,0) and point (15,3),
// t=1.5 clamps to 1, giving hypot(5,3)≈5.83. A zero-length leg measures to a.
float SegmentDistance(const Point3& a, const Point3& b, float x, float z) {
    const float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    const float t =
        len2 > 0 ? std::clamp(((x - a.x) * dx + (z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    return Distance2(a.x + dx * t, a.z + dz * t, x, z);
}

// Nearest distance to the whole loop, including the closing leg from the last waypoint back to the
// first through the modulo. An empty list yields 1e30.
float RouteDistance(const std::vector<SceneWaypoint>& w, float x, float z) {
    float d = 1e30f;
    for (size_t i = 0; i < w.size(); ++i)
        d = std::min(d, SegmentDistance(w[i].p, w[(i + 1) % w.size()].p, x, z));
    return d;
}

// The race's direction angle from a to b, degrees.
float Direction(const Point3& a, const Point3& b) {
    // atan2 of the z change over the x change: 0 degrees points along +x, 90 along +z, and results
    // fall in (-180, 180].
    return std::atan2(b.z - a.z, b.x - a.x) * 180.0f / kPi;
}

// Strict test on signs of the 2D cross products: each leg's ends must lie strictly on opposite
// sides of the other. A shared or touching endpoint gives a zero product, so legs that only meet
// do not count as crossing.
bool SegmentsCross(const Point3& a, const Point3& b, const Point3& c, const Point3& d) {
    auto side = [](const Point3& p, const Point3& q, const Point3& r) {
        return (q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x);
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// Each instance runs against the cached scene for its case. SetUp's assertions stop the test
// before any body dereferences the ground or indexes waypoints modulo their count.
class Track : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // An empty game folder means no content was generated, and nothing below can be read.
        ASSERT_FALSE(GeneratedGameDir().empty());
        scene_ = &Load(GetParam());
        ASSERT_TRUE(scene_->file.ok);
        ASSERT_TRUE(scene_->terra);
        // At least two waypoints are needed because every loop reads the next waypoint, and some
        // the one after, modulo the count.
        ASSERT_GE(scene_->logic.waypoints.size(), 2u);
    }
    const std::vector<SceneWaypoint>& Waypoints() const { return scene_->logic.waypoints; }
    const TNode_Terra& Terra() const { return *scene_->terra; }
    const LoadedScene* scene_ = nullptr;
};

TEST_P(Track, RouteIsAClosedLoopOfEvenlySpacedWaypointsOnTheGround) {
    const auto& w = Waypoints();
    EXPECT_GE(w.size(), 20u);
    EXPECT_LE(w.size(), 60u);
    float turning = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const Point3& a = w[i].p;
        const Point3& b = w[(i + 1) % w.size()].p;
        // Spacing is measured in full 3D here, unlike the planar Distance2 used elsewhere.
        const float d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                  (b.z - a.z) * (b.z - a.z));
        EXPECT_GE(d, 15.0f) << "waypoints " << i << " and " << (i + 1) % w.size();
        EXPECT_LE(d, 60.0f) << "waypoints " << i << " and " << (i + 1) % w.size();
        EXPECT_EQ(w[i].useTr, 1) << i;
        EXPECT_NEAR(a.y, Terra().HeightAt(a.x, a.z), 0.01f) << i;
        // The change of heading at waypoint i+1, wrapped into [-180, 180]. Leaving at 170 and
        // continuing at -170 gives -340, which wraps to a 20-degree turn.
        float turn = Direction(b, w[(i + 2) % w.size()].p) - Direction(a, b);
        while (turn > 180) turn -= 360;
        while (turn < -180) turn += 360;
        EXPECT_LT(std::fabs(turn), 75.0f) << "hairpin at waypoint " << (i + 1) % w.size();
        turning += turn;
        // Closed and simple: no leg crosses another.
        for (size_t j = i + 2; j < w.size(); ++j) {
            // Legs i and i+1 share a waypoint, so j starts at i+2. For leg 0, the closing leg also
            // ends on waypoint 0 and is skipped.
            if (i == 0 && j + 1 == w.size()) continue;
            EXPECT_FALSE(SegmentsCross(a, b, w[j].p, w[(j + 1) % w.size()].p))
                << "legs " << i << " and " << j;
        }
    }
    // One full turn round the loop, anticlockwise forward and clockwise backward.
    EXPECT_NEAR(std::fabs(turning), 360.0f, 1.0f);
    // A positive total is anticlockwise, which must hold exactly when the case runs forward.
    EXPECT_EQ(turning > 0, !GetParam().backward);
    // Sharp bends carry a speed limit; gentle stretches none.
    const bool limited =
        std::any_of(w.begin(), w.end(), [](const SceneWaypoint& p) { return p.speedLimit > 0; });
    EXPECT_TRUE(limited);
    // -1 marks a waypoint with no limit; any other value must be between 4 and 12.
    for (const SceneWaypoint& p : w)
        EXPECT_TRUE(p.speedLimit == -1.0f || (p.speedLimit >= 4 && p.speedLimit <= 12));
}

TEST_P(Track, SlopesAlongAndAcrossTheRouteStayDrivable) {
    const auto& w = Waypoints();
    float steepest = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const Point3& a = w[i].p;
        const Point3& b = w[(i + 1) % w.size()].p;
        const float len = Distance2(a.x, a.z, b.x, b.z);
        // Samples each leg about every 2 units. A 25-unit leg gives 12 steps of about 2.08. A leg
        // shorter than 2 gives 0 steps and adds no slope samples.
        const int steps = int(len / 2.0f);
        float prev = Terra().HeightAt(a.x, a.z);
        for (int s = 1; s <= steps; ++s) {
            const float t = float(s) / float(steps);
            const float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
            const float h = Terra().HeightAt(x, z);
            // Slope is rise over run between neighbouring samples, and only the largest over the
            // whole loop is kept.
            steepest = std::max(steepest, std::fabs(h - prev) / (len / float(steps)));
            prev = h;
        }
        // Level across the road at every waypoint.
        const float nx = -(b.z - a.z) / len, nz = (b.x - a.x) / len;
        const float left =
            Terra().HeightAt(a.x + nx * (kHalfWidth - 1), a.z + nz * (kHalfWidth - 1));
        const float right =
            Terra().HeightAt(a.x - nx * (kHalfWidth - 1), a.z - nz * (kHalfWidth - 1));
        // The two samples lie 13 units apart, one unit inside each edge, so their heights may
        // differ by up to 2.6.
        EXPECT_LT(std::fabs(left - right) / (2 * kHalfWidth - 2), 0.2f) << "across waypoint " << i;
    }
    EXPECT_LT(steepest, 0.42f);
}

TEST_P(Track, StartGridStandsOnFlatRoadForFourCars) {
    const auto& w = Waypoints();
    const Point3 last = w.back().p, first = w.front().p;
    // The heading from the last waypoint to the first, in radians. The grid is laid out from the
    // last waypoint along this heading.
    const float a = Direction(last, first) * kPi / 180.0f;
    // Each pair is a distance along the heading (negative means behind the last waypoint) and a
    // distance to the side. Together they form two rows of two cars, 6 and 15 units back and 4
    // units either side of centre.
    const float offsets[4][2] = {{-6, 4}, {-6, -4}, {-15, 4}, {-15, -4}};
    float low = 1e9f, high = -1e9f;
    for (const auto& o : offsets) {
        // Rotates the local (along, side) offset by the heading into world x and z.
        const float x = last.x + std::cos(a) * o[0] - std::sin(a) * o[1];
        const float z = last.z + std::sin(a) * o[0] + std::cos(a) * o[1];
        const float h = Terra().HeightAt(x, z);
        low = std::min(low, h), high = std::max(high, h);
        // Each spot must stay at least two units inside the road edge.
        EXPECT_LT(RouteDistance(w, x, z), kHalfWidth - 2) << "grid spot off the road";
        // A car is about four units long and two wide: level under all of it.
        for (float dx : {-2.5f, 2.5f})
            for (float dz : {-2.5f, 2.5f}) EXPECT_NEAR(Terra().HeightAt(x + dx, z + dz), h, 0.25f);
    }
    // All four spots must also lie within half a unit of one another in height.
    EXPECT_LT(high - low, 0.5f);
    // The arch stands where the race puts it: on the last waypoint, across the road.
    SceneObject arch;
    const SceneRecord* line = scene_->file.Find("st_line");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(ReadSceneObject(*line, &arch));
    EXPECT_NEAR(arch.position.x, last.x, 0.01f);
    EXPECT_NEAR(arch.position.z, last.z, 0.01f);
    // The arch's stored position is its centre, half its height above the waypoint.
    EXPECT_NEAR(arch.position.y, last.y + arch.height / 2, 0.01f);
    // Turned as the race turns it, by the heading + 90 degrees about y...
    EXPECT_NEAR(arch.rotation[0], std::cos(a + kPi / 2), 0.001f);
    EXPECT_NEAR(arch.rotation[2], -std::sin(a + kPi / 2), 0.001f);
    // ...which lays local x (the first rotation row) across the road.
    EXPECT_NEAR(arch.rotation[0] * std::cos(a) + arch.rotation[2] * std::sin(a), 0.0f, 0.01f);
}

// Objects with no body have a negative bodyKind and are skipped. For the rest, every collision
// primitive must stay off the road, 0-kind obstacles are counted, and 1-kind loose objects must
// also have mass, a shadow and lie near the road.
TEST_P(Track, NoSceneryWithPhysicsStandsOnTheRoad) {
    const auto& w = Waypoints();
    int obstacles = 0, loose = 0;
    for (const SceneRecord* r : scene_->file.OfType("EMD")) {
        SceneObject o;
        ASSERT_TRUE(ReadSceneObject(*r, &o)) << r->name;
        if (o.bodyKind < 0) continue;
        EXPECT_TRUE(o.bodyKind == 0 || o.bodyKind == 1) << o.name;
        (o.bodyKind == 1 ? loose : obstacles) += 1;
        EXPECT_FALSE(o.primitives.empty()) << o.name;
        for (const ScenePrimitive& p : o.primitives) {
            // Offsets turn with the object (row vector times its rotation).
            const float wx = o.position.x + p.offset.x * o.rotation[0] +
                             p.offset.y * o.rotation[3] + p.offset.z * o.rotation[6];
            const float wz = o.position.z + p.offset.x * o.rotation[2] +
                             p.offset.y * o.rotation[5] + p.offset.z * o.rotation[8];
            // Type 0 reaches half the diagonal of its x-z footprint; a 4 by 3 box gives 2.5. Any
            // other type reaches half its x size.
            const float reach = p.type == 0 ? 0.5f * std::hypot(p.size.x, p.size.z) : p.size.x / 2;
            EXPECT_GT(p.size.x, 0.0f) << o.name;
            EXPECT_GT(p.size.y, 0.0f) << o.name;
            // The primitive's nearest edge must lie at or beyond the road's half width from the
            // centre line.
            EXPECT_GE(RouteDistance(w, wx, wz) - reach, kHalfWidth) << o.name << " " << o.mesh;
        }
        if (o.bodyKind == 1) {
            EXPECT_GT(o.mass, 0.0f);
            EXPECT_NE(r->Companion("TerraProjShadow"), nullptr) << o.name;
            // Near enough the road to be knocked about.
            EXPECT_LT(RouteDistance(w, o.position.x, o.position.z), kHalfWidth + 10) << o.name;
        }
        // Standing on the ground, not floating above it.
        const float bottom = o.position.y - o.height / 2;
        // The object's base may sink into the ground but may not sit more than 0.05 above it.
        EXPECT_LE(bottom, Terra().HeightAt(o.position.x, o.position.z) + 0.05f) << o.name;
    }
    EXPECT_GE(obstacles, 40);
    EXPECT_GE(loose, 6);
}

TEST_P(Track, RouteKeepsTheCoverageMarginFromTheEdges) {
    const auto& w = Waypoints();
    // Edges are tested as symmetric half extents about the origin. With a width of 1000, every |x|
    // on the route must be at most 500 - 257.5 = 242.5.
    const float hw = Terra().width / 2, hd = Terra().depth / 2;
    EXPECT_GE(Terra().cols, 100);
    EXPECT_LE(Terra().cols, 200);
    EXPECT_GE(Terra().rows, 100);
    EXPECT_LE(Terra().rows, 200);
    for (size_t i = 0; i < w.size(); ++i) {
        const Point3& a = w[i].p;
        const Point3& b = w[(i + 1) % w.size()].p;
        // t steps in tenths and may stop just short of 1 through float rounding. Each leg's end is
        // still checked as the next leg's t = 0.
        for (float t = 0; t <= 1.0f; t += 0.1f) {
            const float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
            EXPECT_GE(hw - std::fabs(x), kMargin + kHalfWidth) << "leg " << i;
            EXPECT_GE(hd - std::fabs(z), kMargin + kHalfWidth) << "leg " << i;
        }
    }
}

TEST_P(Track, PaintedRoadFollowsTheRoute) {
    const SceneRecord* terra = scene_->file.Find("Terra");
    ASSERT_NE(terra, nullptr);
    const SceneCompanion* road = terra->Companion("TerraRoad");
    ASSERT_NE(road, nullptr);
    const auto& d = road->data;
    // TerraRoad data starts with six header fields: a 1, the point count, a texture name, the half
    // width, a field not checked here, and the closed flag. Three numbers per control point
    // follow.
    ASSERT_GE(d.size(), 6u);
    EXPECT_EQ(d[0], "1");
    const int points = std::stoi(d[1]);
    // The points chain cubic Bézier segments that share ends, so n segments take 3n+1 points; for
    // example, 10 points give 3 segments.
    EXPECT_EQ((points - 1) % 3, 0);
    EXPECT_LE(points, 150);
    EXPECT_TRUE(GeneratedFileExists("Texture/" + d[2]));
    EXPECT_FLOAT_EQ(std::stof(d[3]), kHalfWidth);
    EXPECT_EQ(d[5], "1");  // closed
    ASSERT_EQ(d.size(), 6u + size_t(points) * 3);
    std::vector<Point3> control;
    for (int i = 0; i < points; ++i)
        control.push_back({std::stof(d[6 + size_t(i) * 3]), 0, std::stof(d[8 + size_t(i) * 3])});
    EXPECT_FLOAT_EQ(control.front().x, control.back().x);
    EXPECT_FLOAT_EQ(control.front().z, control.back().z);
    // The ribbon's centre line, sampled as the road draws it.
    std::vector<Point3> line;
    for (size_t k = 0; k + 3 < control.size(); k += 3)
        for (int n = 0; n < 24; ++n) {
            // t falls from 1 to 1/24, so each segment yields 24 samples starting at its first
            // control point. Its end is left to the next segment, and after the last segment the
            // modulo below closes the line back to the start.
            const float t = 1.0f - float(n) / 24.0f, u = 1 - t;
            Point3 p;
            p.x = t * t * t * control[k].x + 3 * t * t * u * control[k + 1].x +
                  3 * t * u * u * control[k + 2].x + u * u * u * control[k + 3].x;
            p.z = t * t * t * control[k].z + 3 * t * t * u * control[k + 1].z +
                  3 * t * u * u * control[k + 2].z + u * u * u * control[k + 3].z;
            line.push_back(p);
        }
    // Every waypoint must lie within 3 units of the sampled centre line.
    for (const SceneWaypoint& w : Waypoints()) {
        float nearest = 1e30f;
        for (size_t i = 0; i < line.size(); ++i)
            nearest = std::min(nearest,
                               SegmentDistance(line[i], line[(i + 1) % line.size()], w.p.x, w.p.z));
        EXPECT_LT(nearest, 3.0f) << "waypoint off the painted road";
    }
}

TEST_P(Track, SceneHoldsEveryNodeTheRaceLooksUpWithItsFiles) {
    const SceneFile& f = scene_->file;
    // The record count stated in the file must match the records actually parsed.
    EXPECT_EQ(f.total, f.CountedRecords());
    ASSERT_FALSE(f.sections[0].empty());
    EXPECT_EQ(f.sections[0][0].type, "Terra");
    EXPECT_EQ(f.sections[0][0].name, "Terra");
    ASSERT_FALSE(f.sections[1].empty());
    EXPECT_EQ(f.sections[1][0].type, "GameLogic");
    ASSERT_EQ(f.sections[2].size(), 3u);
    EXPECT_EQ(f.sections[2][0].name, "HUD");
    EXPECT_EQ(f.sections[2][1].name, "Font");
    EXPECT_EQ(f.sections[2][2].name, "Fade");
    EXPECT_EQ(f.OfType("EMD_OctoTree").size(), 1u);
    // Ground: every texture and index in range, every dusty cell on the grid.
    const TNode_Terra& t = Terra();
    EXPECT_LE(t.textureCount, 35);
    // Texture slot 0 is not checked; names are checked from slot 1 up.
    for (int i = 1; i < t.textureCount; ++i)
        EXPECT_TRUE(GeneratedFileExists(std::string("Texture/Terra/") + t.textures[i].name));
    // Dust cells index the spaces between grid vertices, so valid columns run from 0 to cols-2 and
    // rows from 0 to rows-2.
    for (const auto& cell : scene_->logic.dust) {
        EXPECT_GE(cell.first, 0);
        EXPECT_LT(cell.first, t.cols - 1);
        EXPECT_GE(cell.second, 0);
        EXPECT_LT(cell.second, t.rows - 1);
    }
    EXPECT_GT(scene_->logic.dust.size(), 100u);
    const SceneRecord* terra = f.Find("Terra");
    const SceneCompanion* layer = terra->Companion("TerraLayer");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->data.size(), 2u);
    // The layer's picture is named from its first field with "0.jpg" appended.
    EXPECT_TRUE(GeneratedFileExists("Texture/TerraLayers/" + layer->data[0] + "0.jpg"));
    EXPECT_EQ(layer->data[1], "none");
    // The cars take their light from the last companion when it is a layer.
    EXPECT_EQ(terra->companions.back().type, "TerraLayer");
    EXPECT_NE(terra->Companion("TerraGlobalShadow"), nullptr);
    const SceneCompanion* decals = terra->Companion("TerraDecal");
    ASSERT_NE(decals, nullptr);
    // One count field, then six fields per decal, with the texture name last in each group (1 +
    // i*6 + 5).
    const size_t count = size_t(std::stoi(decals->data.at(0)));
    ASSERT_EQ(decals->data.size(), 1 + count * 6);
    EXPECT_GE(count, 10u);
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(GeneratedFileExists("Texture/TerraDecals/" + decals->data[6 + i * 6]));
    for (const SceneRecord* r : f.OfType("EMD")) {
        SceneObject o;
        ASSERT_TRUE(ReadSceneObject(*r, &o));
        EXPECT_TRUE(GeneratedFileExists("Meshes/" + o.mesh)) << o.mesh;
        EXPECT_LE(r->name.size(), 63u);
    }
    // HUD: every element the race drives, with its picture.
    const SceneRecord* hud = f.Find("HUD");
    std::vector<std::string> elements;
    // One count field, then twelve fields per element. The quoted name is first and the quoted
    // picture last; substr drops the first and last characters, so "\"Map\"" becomes Map.
    const size_t n = size_t(std::stoi(hud->data.at(0)));
    ASSERT_EQ(hud->data.size(), 1 + n * 12);
    for (size_t i = 0; i < n; ++i) {
        const std::string name = hud->data[1 + i * 12], picture = hud->data[12 + i * 12];
        elements.push_back(name.substr(1, name.size() - 2));
        EXPECT_TRUE(GeneratedFileExists("Texture/HUD/" + picture.substr(1, picture.size() - 2)))
            << picture;
    }
    for (const char* e :
         {"SpeedArrow", "Map", "Pl_dot", "Cpu_dot1", "Cpu_dot2", "Cpu_dot3", "Speed", "Bonusmeter",
          "Bn_Accel", "Bn_TimeSlow", "Bn_Ghost", "Bn_SlowMotion", "Circle"})
        EXPECT_NE(std::find(elements.begin(), elements.end(), e), elements.end()) << e;
    const std::string font = f.Find("Font")->Text();
    for (const char* item : {"Position", "Laps", "Time", "Label1", "Label2"})
        EXPECT_NE(font.find(std::string("\"") + item + "\""), std::string::npos) << item;
    EXPECT_EQ(f.Find("Fade")->data, (std::vector<std::string>{"0", "0", "0", "30"}));
}

// Loads both directions through the shared cache, whichever case is running.
TEST_P(Track, BackwardSceneDrivesTheSameLoopTheOtherWay) {
    const LoadedScene& fwd = Load({GetParam().stem, false});
    const LoadedScene& bck = Load({GetParam().stem, true});
    const auto& f = fwd.logic.waypoints;
    const auto& b = bck.logic.waypoints;
    ASSERT_EQ(f.size(), b.size());
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        // Backward waypoint i is forward waypoint n-2-i, and both keep the last waypoint. With
        // n=5, backward runs f3, f2, f1, f0, then f4.
        EXPECT_FLOAT_EQ(b[i].p.x, f[f.size() - 2 - i].p.x);
        EXPECT_FLOAT_EQ(b[i].p.z, f[f.size() - 2 - i].p.z);
    }
    EXPECT_FLOAT_EQ(b.back().p.x, f.back().p.x);
    EXPECT_FLOAT_EQ(b.back().p.z, f.back().p.z);
    // Both directions must share identical ground data.
    EXPECT_EQ(fwd.file.Find("Terra")->data, bck.file.Find("Terra")->data);
}

// Instances are named stem_forward and stem_backward, built from the same Case fields as the scene
// file name.
INSTANTIATE_TEST_SUITE_P(Generated, Track, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.stem +
                                    (info.param.backward ? "_backward" : "_forward");
                         });

}  // namespace

// The game draws the node named "Sky" centred on the eye, wherever the eye is on
// or above the route: so from every point of the route and every camera the
// sky lies as far from the eye as its own reach, which must stay inside the
// 300-unit far plane, and it must close round the eye so no view misses it.
TEST_P(Track, SkyAroundEveryEyeOnTheRouteLiesInsideTheFarPlane) {
    const SceneRecord* sky = nullptr;
    // Only controller records in section 1 are searched; if several are named Sky, the last one
    // wins.
    for (const SceneRecord& r : scene_->file.sections[1])
        if (r.name == "Sky") sky = &r;
    ASSERT_NE(sky, nullptr) << "no sky among the scene controllers";
    SceneObject o;
    ASSERT_TRUE(ReadSceneObject(*sky, &o));
    formats::EmdFile mesh;
    ASSERT_TRUE(formats::ReadEmd(ReadGameFile("Meshes/" + o.mesh), &mesh)) << o.mesh;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const auto& object : mesh.objects)
        for (const auto& v : object.vertices)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v.position[size_t(a)]);
                hi[a] = std::max(hi[a], v.position[size_t(a)]);
            }
    ASSERT_GT(hi[1], lo[1]);
    // Scales mesh units so the mesh's vertical extent matches the object's height; every distance
    // below is in scene units.
    const float k = o.height / (hi[1] - lo[1]);
    // Every vertex seen from the eye at the box centre: its reach, and which
    // directions the sky covers (longitude in 20-degree steps, from below and above).
    float nearest = 1e30f, farthest = 0;
    bool lowest = false, highest = false;
    std::vector<bool> around(18, false);
    for (const auto& object : mesh.objects)
        for (const auto& v : object.vertices) {
            float d[3];
            // Each vertex's offset from the bounding box centre, where the eye is placed, scaled
            // into scene units.
            for (int a = 0; a < 3; ++a) d[a] = (v.position[size_t(a)] - (lo[a] + hi[a]) / 2) * k;
            const float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            nearest = std::min(nearest, r), farthest = std::max(farthest, r);
            // Elevation above the eye's horizontal plane; r is floored to avoid dividing by zero,
            // and the ratio is clamped so rounding cannot push asin out of range.
            const float elevation = std::asin(std::clamp(d[1] / std::max(r, 1e-6f), -1.0f, 1.0f));
            lowest = lowest || elevation < -80 * kPi / 180;
            highest = highest || elevation > 80 * kPi / 180;
            // Only vertices within 15 degrees of the horizon count toward horizon coverage.
            if (std::fabs(elevation) < 15 * kPi / 180) {
                const float lon = std::atan2(d[2], d[0]) * 180 / kPi + 180;
                // Longitude is shifted into [0, 360], giving 20-degree bins. Exactly 360 would
                // land in bin 18, so it is clamped into bin 17.
                around[size_t(std::min(17, int(lon / 20)))] = true;
            }
        }
    // Chase and menu cameras stand tens of units from the car: the sky keeps beyond them.
    EXPECT_GT(nearest, 100.0f);
    EXPECT_LT(farthest, 295.0f) << "past the far plane from the eye";
    EXPECT_TRUE(lowest && highest) << "the sky does not close above and below the eye";
    // Every one of the 18 bins must hold at least one vertex near the horizon.
    EXPECT_EQ(std::count(around.begin(), around.end(), true), 18) << "gaps round the horizon";
}
