/*
 * Writes a track's scene file as nested Begin/End text for one driving direction. SceneText
 * collects node and companion records, counting them, and Text puts that count first. WriteScene
 * fills three sections in turn. The scene objects are the terrain node with its road, decal,
 * shadow and layer companions, then every scenery placement, the start arch and an octree node.
 * The controllers are game logic with waypoints and speed limits, then the sky, and the post
 * effects are HUD, font and fade. The backward flag changes the bend arrows, the waypoint order
 * and the start arch's yaw.
 */
#include "tracks/scene_writer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

#include "formats/text_formats.h"
#include "tracks/route.h"

namespace content {
namespace {

using formats::FormatNumber;
constexpr float kPi = 3.14159265f;

std::string N(double v) {
    return FormatNumber(v);
}

// A scene file under construction; counts node and companion records for the
// loading bar's total.
class SceneText {
public:
    // Each Node and Companion adds one to the count; sections and the companion group brackets add
    // nothing.
    void Node(const std::string& type, const std::string& name, const std::string& data) {
        body_ << type << ' ' << name << "\nBegin\n" << data << "End\n";
        ++records_;
    }
    // Companions are written in a GFX block that directly follows their node, as Object and
    // WriteScene do.
    void BeginCompanions() { body_ << "GFX\nBegin\n"; }
    void Companion(const std::string& type, const std::string& data) {
        body_ << type << "\nBegin\n" << data << "End\n";
        ++records_;
    }
    void EndCompanions() { body_ << "End\n"; }
    void Section(const std::string& name) { body_ << name << "\nBegin\n"; }
    void EndSection() { body_ << "End\n"; }
    // The record count line comes first, ahead of all the text.
    std::string Text() const { return std::to_string(records_) + "\n" + body_.str(); }

private:
    std::ostringstream body_;
    int records_ = 0;
};

// Writes the texture count and names, the terrain size and grid size, then one line per grid row
// of "texture height" pairs, with heights to two decimals.
std::string TerraData(const Track& t) {
    std::ostringstream s;
    const Heightfield& g = t.ground;
    s << t.set.textures.size() << '\n';
    for (const std::string& name : t.set.textures) s << name << '\n';
    s << N(g.width) << ' ' << N(g.depth) << '\n' << g.cols << ' ' << g.rows << '\n';
    char buf[32];
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
            std::snprintf(buf, sizeof buf, "%d %.2f", g.tex[size_t(r) * size_t(g.cols) + size_t(c)],
                          double(g.H(c, r)));
            s << (c ? " " : "") << buf;
        }
        s << '\n';
    }
    return s.str();
}

// Knots along the centre line for the road's one closed Bézier path: closer
// where the road turns, so each segment bends at most `turn` radians, and at
// most `reach` units apart on the straights.
std::vector<size_t> RoadKnots(const Route& route, float turn, float reach) {
    const size_t n = route.points.size();
    std::vector<size_t> knots;
    float bent = 0, run = 0;
    // Walks from the start, so the first knot is always the start sample. A knot is placed when
    // either the bend or the length accumulated since the last knot reaches its threshold; on a
    // straight with step 2 and reach 60, that is every 30 samples.
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (size_t(route.start) + k) % n;
        bent += std::fabs(route.curvature[i]) * route.step;
        run += route.step;
        if (k == 0 || bent >= turn || run >= reach) {
            knots.push_back(i);
            bent = 0, run = 0;
        }
    }
    return knots;
}

// The path through the knots, each segment a cubic whose handles follow the
// centre line's direction at its ends, a third of the segment long: close to
// the arc on bends of up to a right angle.
std::string RoadData(const Track& t) {
    const Route& route = t.route;
    constexpr size_t kMaxSegments = 49;  // 3 * 49 + 1 control points of 150
    float turn = 0.5f, reach = 60.0f;
    std::vector<size_t> knots = RoadKnots(route, turn, reach);
    // Both thresholds grow by 10% until the loop needs no more segments than the limit.
    while (knots.size() > kMaxSegments) {
        turn *= 1.1f, reach *= 1.1f;
        knots = RoadKnots(route, turn, reach);
    }
    const size_t n = route.points.size(), k = knots.size();
    // Unit tangent from the samples either side; the floor on len avoids dividing by zero on
    // coincident samples.
    auto direction = [&](size_t i) {
        const P2 a = route.points[(i + n - 1) % n], b = route.points[(i + 1) % n];
        const float len = std::max(1e-6f, std::hypot(b.x - a.x, b.z - a.z));
        return P2{(b.x - a.x) / len, (b.z - a.z) / len};
    };
    std::ostringstream s;
    // 3k+1 control points: three per segment, plus the first knot repeated to close the path.
    s << "1\n"
      << 3 * k + 1 << ' ' << t.set.road << ' ' << N(t.roadHalfWidth) << ' ' << N(18) << " 1\n";
    auto point = [&](P2 p) {
        // Control point heights come from the terrain under each point, not from the route's
        // graded heights.
        s << N(p.x) << ' ' << N(t.ground.HeightAt(p.x, p.z)) << ' ' << N(p.z) << '\n';
    };
    for (size_t j = 0; j < k; ++j) {
        const size_t a = knots[j], b = knots[(j + 1) % k];
        // Handle length is a third of the arc length between knots; (b + n − a) % n counts samples
        // forward even across the wrap back to the start.
        const float along = float((b + n - a) % n) * route.step / 3;
        const P2 p1 = route.points[a], p2 = route.points[b];
        const P2 d1 = direction(a), d2 = direction(b);
        point(p1);
        point({p1.x + d1.x * along, p1.z + d1.z * along});
        point({p2.x - d2.x * along, p2.z - d2.z * along});
    }
    point(route.points[knots[0]]);
    return s.str();
}

std::string DecalData(const Track& t, bool backward) {
    std::vector<Decal> decals = t.decals;
    // Arrows on the road before the sharp bends, pointing the way this direction turns.
    const Route& route = t.route;
    const size_t n = route.points.size();
    const long lead = long(28.0f / route.step);
    // Checks one sample every 60 units; bends of radius 50 or less get an arrow.
    for (size_t i = 0; i < n; i += size_t(60.0f / route.step)) {
        const float c = route.curvature[i];
        if (std::fabs(c) < 1.0f / 50.0f) continue;
        const long dir = backward ? -1 : 1;
        // The arrow sits 28 units before the bend in the driving direction: at a lower index going
        // forward, at a higher one going backward. Adding 2n keeps the value non-negative before
        // the modulo.
        const size_t at = size_t(long(i) - dir * lead + long(n) * 2) % n;
        const size_t prev = (at + n - 1) % n, next = (at + 1) % n;
        const P2 a = route.points[backward ? next : prev], b = route.points[backward ? prev : next];
        // Heading of the local driving direction in degrees, 0 when driving toward +z.
        const float heading = std::atan2(-(b.x - a.x), b.z - a.z) * 180.0f / kPi;
        // Positive curvature turns counterclockwise, a left turn when driving forward; driving
        // backward, the same bend turns the other way.
        const bool left = (c > 0) != backward;
        decals.push_back({route.points[at].x, route.points[at].z, 6.0f, 8.0f, heading,
                          left ? "arrow_left.tga" : "arrow_right.tga"});
    }
    std::ostringstream s;
    s << decals.size() << '\n';
    for (const Decal& d : decals)
        s << N(d.x) << ' ' << N(d.z) << ' ' << N(d.sizeX) << ' ' << N(d.sizeZ) << ' ' << N(d.angle)
          << ' ' << d.picture << '\n';
    return s.str();
}

std::string EmdData(const Placement& p) {
    // Writes the rotation about y by yaw degrees as three matrix rows, then the position, the
    // height and the quoted mesh name.
    const float a = p.yaw * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    std::ostringstream o;
    o << N(c) << " 0 " << N(-s) << "\n0 1 0\n"
      << N(s) << " 0 " << N(c) << '\n'
      << N(p.x) << ' ' << N(p.y) << ' ' << N(p.z) << '\n'
      << N(p.height) << "\n\"" << p.mesh << "\"\n";
    return o.str();
}

std::string PhysicsData(const Placement& p) {
    std::ostringstream o;
    // Writes the primitive count, each primitive's offset, size and type, then the mass and the
    // body kind.
    o << p.physics.size() << '\n';
    for (const PhysicsPrimitive& q : p.physics)
        o << N(q.offset[0]) << ' ' << N(q.offset[1]) << ' ' << N(q.offset[2]) << ' ' << N(q.size[0])
          << ' ' << N(q.size[1]) << ' ' << N(q.size[2]) << ' ' << q.type << '\n';
    o << N(p.mass) << '\n' << p.bodyKind << '\n';
    return o.str();
}

void Object(SceneText& scene, const Placement& p) {
    scene.Node("EMD", p.name, EmdData(p));
    // A placement with neither physics nor a projected shadow gets no companion group.
    if (p.physics.empty() && !p.projectedShadow) return;
    scene.BeginCompanions();
    if (!p.physics.empty()) scene.Companion("TokamakPhysics", PhysicsData(p));
    if (p.projectedShadow) scene.Companion("TerraProjShadow", "");
    scene.EndCompanions();
}

std::string GameLogicData(const Track& t, bool backward) {
    std::ostringstream o;
    // Writes each waypoint in driving order as its position at ground height, a literal 1 and the
    // speed limit, −1 where there is none. Then come the dust cells as pairs.
    const std::vector<int> order = DirectionWaypoints(t.route, backward);
    o << order.size() << '\n';
    for (int sample : order) {
        const P2 p = t.route.points[size_t(sample)];
        o << N(p.x) << ' ' << N(t.ground.HeightAt(p.x, p.z)) << ' ' << N(p.z) << " 1 "
          << N(SpeedLimitAt(t.route, sample)) << '\n';
    }
    o << t.dustCells.size() << '\n';
    for (const auto& cell : t.dustCells) o << cell[0] << ' ' << cell[1] << '\n';
    return o.str();
}

struct HudElement {
    const char* name;
    float x, y, w, h;
    float tv0;
    std::string texture;
};

std::string HudData(const std::string& miniMap) {
    // Sizes in viewport fractions; on the 4:3 screen a square is w by w * 4 / 3.
    const std::vector<HudElement> elements = {
        {"Map", 0.86f, 0.2f, 0.24f, 0.32f, 0, miniMap},
        {"MapFrame", 0.86f, 0.2f, 0.25f, 0.3333f, 0, "map_frame.tga"},
        {"Cpu_dot3", 0.86f, 0.2f, 0.016f, 0.0213f, 0, "dot_cpu3.tga"},
        {"Cpu_dot2", 0.86f, 0.2f, 0.016f, 0.0213f, 0, "dot_cpu2.tga"},
        {"Cpu_dot1", 0.86f, 0.2f, 0.016f, 0.0213f, 0, "dot_cpu1.tga"},
        {"Pl_dot", 0.86f, 0.2f, 0.02f, 0.0267f, 0, "dot_player.tga"},
        {"Speed", 0.12f, 0.84f, 0.2f, 0.2667f, 0, "speed_dial.tga"},
        {"SpeedArrow", 0.12f, 0.84f, 0.14f, 0.1867f, 0, "speed_arrow.tga"},
        {"Bonusmeter", 0.235f, 0.8667f, 0.022f, 0.2667f, 0, "bonus_meter.tga"},
        {"Bn_Accel", 0.5f, 0.87f, 0.08f, 0.1067f, 0, "bn_accel.tga"},
        {"Bn_TimeSlow", 0.5f, 0.87f, 0.08f, 0.1067f, 0, "bn_slowdown.tga"},
        {"Bn_Ghost", 0.5f, 0.87f, 0.08f, 0.1067f, 0, "bn_ghost.tga"},
        {"Bn_SlowMotion", 0.5f, 0.87f, 0.08f, 0.1067f, 0, "bn_slowmo.tga"},
        {"Circle", 0.5f, 0.87f, 0.12f, 0.16f, 0, "circle.tga"},
    };
    // Each element is a block of quoted name, x y, w h, a texture line of 0 and tv0, then 1 1, a
    // per-element value, 255 and the quoted texture, followed by a blank line.
    std::ostringstream o;
    o << elements.size() << '\n';
    for (const HudElement& e : elements)
        o << '"' << e.name << "\"\n"
          << N(e.x) << ' ' << N(e.y) << '\n'
          << N(e.w) << ' ' << N(e.h) << '\n'
          << "0 " << N(e.tv0) << "\n1 1\n"
          << (e.name == std::string("SpeedArrow") ? "-90" : "0") << "\n255\n\"" << e.texture
          << "\"\n\n";
    return o.str();
}

std::string FontData() {
    struct Item {
        const char* name;
        const char* text;
        float x, y, size;
        int r, g, b, a;
    };
    const Item items[] = {
        {"Position", "1st/4", 0.03f, 0.03f, 0.07f, 255, 225, 110, 255},
        {"Laps", "Laps 1/4", 0.03f, 0.11f, 0.05f, 255, 255, 255, 255},
        {"Time", "Time: 00:00:0", 0.03f, 0.17f, 0.045f, 255, 255, 255, 255},
        {"Label1", "", 0.5f, 0.4f, 0.1f, 255, 220, 60, 0},
        {"Label2", "", 0.5f, 0.5f, 0.1f, 255, 255, 255, 0},
        // The speed readout in the dial's lower half; the race centres it under the needle.
        {"SpeedValue", "0 km/h", 0.12f, 0.875f, 0.036f, 255, 255, 255, 255},
    };
    std::ostringstream o;
    o << "128\n32 32\n0.55\n0.45\n" << std::size(items) << '\n';
    // Each item is a quoted name and text, x y, size, r g b, and a on its own line.
    for (const Item& i : items)
        o << '"' << i.name << "\"\n\"" << i.text << "\"\n"
          << N(i.x) << ' ' << N(i.y) << '\n'
          << N(i.size) << '\n'
          << i.r << ' ' << i.g << ' ' << i.b << '\n'
          << i.a << '\n';
    return o.str();
}

Placement SkyDome(const Track& t, const std::string& mesh, const MeshBox& box) {
    Placement p;
    p.mesh = mesh;
    p.name = "Sky";
    // The game draws the sky centred on the eye; its reach stays inside the far plane.
    const float k = kSkyRadius / std::max(1.0f, box.max[0]);
    p.height = (box.max[1] - box.min[1]) * k;
    float sum = 0;
    for (float h : t.ground.height) sum += h;
    // The dome sits at the mean terrain height.
    p.y = sum / float(t.ground.height.size());
    return p;
}

}  // namespace

Placement StartLine(const Track& track, bool backward, const MeshBox& arch) {
    // Both directions keep the start sample last in their waypoint order, so the arch stands on
    // the same spot either way; only its yaw differs.
    const std::vector<int> order = DirectionWaypoints(track.route, backward);
    const P2 last = track.route.points[size_t(order.back())];
    const P2 first = track.route.points[size_t(order.front())];
    Placement p;
    p.mesh = "start_arch.emd";
    p.name = "st_line";
    p.height = arch.max[1] - arch.min[1];
    p.x = last.x, p.z = last.z;
    p.y = track.ground.HeightAt(last.x, last.z) + p.height / 2;
    // As the race turns it: by the heading + 90 degrees. The start straight runs
    // along an axis, so this lays the arch's local x across the road.
    p.yaw = DirectionAngle(last.x, last.z, first.x, first.z) + 90.0f;
    // Two collision boxes, 0.8 wide and as tall as the arch, sit 0.4 in from the mesh's x extent
    // on either side.
    const float postX = arch.max[0] - 0.4f;
    for (float side : {-1.0f, 1.0f})
        p.physics.push_back({{side * postX, 0, 0}, {0.8f, p.height, 0.8f}, 0});
    return p;
}

std::string WriteScene(const Track& track, bool backward, const SceneNames& names,
                       const MeshBoxLookup& boxes) {
    SceneText scene;
    scene.Section("SceneObjects");
    // The terrain's companions follow straight after its node.
    scene.Node("Terra", "Terra", TerraData(track));
    scene.BeginCompanions();
    scene.Companion("TerraRoad", RoadData(track));
    scene.Companion("TerraDecal", DecalData(track, backward));
    scene.Companion("TerraGlobalShadow", "");
    // Last, so the cars take their light from it too.
    scene.Companion("TerraLayer", names.lightMap + "\nnone\n");
    scene.EndCompanions();
    // Scenery comes first, then the start arch for this direction, then the octree node that
    // closes the object list.
    for (const Placement& p : track.scenery) Object(scene, p);
    Object(scene, StartLine(track, backward, boxes("start_arch.emd")));
    scene.Node("EMD_OctoTree", "OctoTree", "");
    scene.EndSection();

    scene.Section("SceneControllers");
    scene.Node("GameLogic", "GameLogic", GameLogicData(track, backward));
    // The sky is no shadow caster, so it stays out of the object list.
    Object(scene, SkyDome(track, names.sky, boxes(names.sky)));
    scene.EndSection();

    scene.Section("PostEffects");
    scene.Node("HUD", "HUD", HudData(names.miniMap));
    scene.Node("Font", "Font", FontData());
    scene.Node("Fade", "Fade", "0 0 0\n30\n");
    scene.EndSection();
    return scene.Text();
}

}  // namespace content
