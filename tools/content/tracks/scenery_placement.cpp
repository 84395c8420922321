/*
 * Scatters a track's scenery and ground decals around its route, checking each candidate against
 * the road, the ground and what is already placed. PlaceScenery runs four passes that all share
 * one Rng: weighted groups of theme meshes, fences outside sharp bends, stacks of loose objects
 * near the road, and decals. Each object goes through Make, which scales the mesh box, stands it
 * on the lowest nearby ground and attaches its collision primitive. Clearance tests use
 * DistanceToRoute and BodyReach, and spacing tests use Free against every earlier placement. The
 * passes run in that order, so each later pass has to fit between what came before.
 */
#include "tracks/scenery_placement.h"

#include <algorithm>
#include <cmath>

#include "tracks/route.h"

namespace content {
namespace {

constexpr float kPi = 3.14159265f;

enum class Body { kNone, kBox, kCylinder, kTrunk };

// One entry of a theme's static scenery table, read by the first pass of PlaceScenery. weight is
// its share of the random pick, nearEdge pushes groups away from the road, maxSlope is compared
// with Heightfield::SlopeAt, and group caps how many copies a group tries.
struct Kind {
    const char* mesh;
    float weight;
    float scaleLo, scaleHi;  // of the mesh's own height
    float nearEdge;          // least distance from the road's edge
    Body body;
    float bodyWidth;  // share of the footprint the collision shape takes
    float maxSlope;
    int group;  // up to this many together
};

// Static scenery by theme; distances from the road's edge.
const std::vector<Kind>& Kinds(Theme theme) {
    static const std::vector<Kind> countryside = {
        {"tree_oak.emd", 3.0f, 0.9f, 1.3f, 9, Body::kTrunk, 0.1f, 0.7f, 4},
        {"tree_pine.emd", 3.0f, 0.9f, 1.4f, 9, Body::kTrunk, 0.1f, 0.8f, 5},
        {"bush.emd", 2.0f, 0.8f, 1.4f, 5, Body::kNone, 0, 0.8f, 3},
        {"rock_grey.emd", 1.2f, 0.7f, 1.6f, 8, Body::kBox, 0.75f, 1.0f, 2},
        {"hay_bale.emd", 0.8f, 1.0f, 1.0f, 8, Body::kBox, 0.9f, 0.2f, 3},
        {"barn.emd", 0.25f, 1.0f, 1.0f, 28, Body::kBox, 1.0f, 0.2f, 1},
    };
    static const std::vector<Kind> west = {
        {"cactus.emd", 3.0f, 0.8f, 1.3f, 7, Body::kCylinder, 0.3f, 0.7f, 3},
        {"cactus_small.emd", 2.0f, 0.8f, 1.4f, 5, Body::kNone, 0, 0.8f, 4},
        {"rock_red.emd", 2.0f, 0.6f, 1.8f, 9, Body::kBox, 0.75f, 1.2f, 3},
        {"shack.emd", 0.25f, 1.0f, 1.0f, 24, Body::kBox, 1.0f, 0.2f, 1},
        {"water_tower.emd", 0.15f, 1.0f, 1.0f, 26, Body::kBox, 0.85f, 0.2f, 1},
    };
    static const std::vector<Kind> greece = {
        {"tree_cypress.emd", 3.0f, 0.8f, 1.3f, 8, Body::kTrunk, 0.2f, 0.7f, 5},
        {"tree_olive.emd", 3.0f, 0.9f, 1.3f, 8, Body::kTrunk, 0.12f, 0.7f, 4},
        {"column.emd", 1.0f, 0.9f, 1.2f, 10, Body::kCylinder, 0.7f, 0.3f, 4},
        {"column_broken.emd", 1.0f, 0.9f, 1.2f, 9, Body::kCylinder, 0.7f, 0.4f, 3},
        {"ruin_arch.emd", 0.3f, 1.0f, 1.0f, 20, Body::kBox, 1.0f, 0.25f, 1},
        {"rock_grey.emd", 1.0f, 0.7f, 1.6f, 8, Body::kBox, 0.75f, 1.0f, 2},
        {"amphora.emd", 0.6f, 0.9f, 1.1f, 6, Body::kCylinder, 0.8f, 0.4f, 3},
    };
    // kGreece, and any value the switch does not name, falls through to the Greece table.
    switch (theme) {
        case Theme::kCountryside:
            return countryside;
        case Theme::kWildWest:
            return west;
        case Theme::kGreece:
            break;
    }
    return greece;
}

// A loose, pushable object. mass is copied into Placement::mass and the placement is marked as
// bodyKind 1.
struct Loose {
    const char* mesh;
    Body body;
    float mass;
};
const Loose kLoose[] = {{"crate.emd", Body::kBox, 0.25f},
                        {"tyre_stack.emd", Body::kCylinder, 0.35f},
                        {"barrel.emd", Body::kCylinder, 0.2f}};

// Lowest ground under a footprint: the height at the centre and at four points `reach` away along
// +x, +z, -x and -z. Standing the object on the minimum leaves no gap under its downhill side.
float Ground(const Heightfield& g, float x, float z, float reach) {
    float low = g.HeightAt(x, z);
    for (int k = 0; k < 4; ++k) {
        const float a = float(k) * kPi / 2;
        low = std::min(low, g.HeightAt(x + std::cos(a) * reach, z + std::sin(a) * reach));
    }
    return low;
}

// Builds a placement of a mesh with its collision shape, standing on the ground.
Placement Make(const Track& track, const MeshBox& box, const std::string& mesh, float x, float z,
               float yaw, float scale, Body body, float bodyWidth) {
    // Turns a raw mesh box into a placed object. Its height is the mesh height times scale,
    // rounded to 0.01, and k maps mesh units to placed units. Example: a 2 x 4 x 2 box at scale
    // 1.2 gives height 4.8, k 1.2, radius 0.5 * hypot(2, 2) * 1.2 ≈ 1.70.
    Placement p;
    p.mesh = mesh;
    const float ex = box.max[0] - box.min[0], ey = box.max[1] - box.min[1],
                ez = box.max[2] - box.min[2];
    p.height = std::round(ey * scale * 100.0f) / 100.0f;
    // The 0.01 floor keeps a flat mesh (zero height) from dividing by zero.
    const float k = p.height / std::max(0.01f, ey);
    p.radius = 0.5f * std::hypot(ex, ez) * k;
    p.x = x, p.z = z, p.yaw = yaw;
    // The game centres a mesh's box on its node; sink it a little on slopes.
    p.y = Ground(track.ground, x, z, p.radius * 0.5f) + p.height / 2 - 0.05f * p.height;
    // Footprint of the collision shape: the scaled mesh extents times the kind's bodyWidth share.
    const float w = ex * k * bodyWidth, d = ez * k * bodyWidth;
    switch (body) {
        case Body::kNone:
            break;
        case Body::kBox:
            p.physics.push_back({{0, 0, 0}, {w, p.height, d}, 0});
            break;
        case Body::kCylinder:
            // A cylinder takes the narrower footprint side as size[0], which PrimitiveReach treats
            // as a diameter.
            p.physics.push_back({{0, 0, 0}, {std::min(w, d), p.height, 0}, 2});
            break;
        case Body::kTrunk: {
            // A trunk is a thin cylinder from the narrow side, never thinner than 0.7, so small
            // trees still block a car.
            const float trunk = std::max(0.7f, std::min(ex, ez) * k * bodyWidth);
            p.physics.push_back({{0, 0, 0}, {trunk, p.height, 0}, 2});
            break;
        }
    }
    return p;
}

// Farthest horizontal extent of any collision primitive from the node, counting its offset. It is
// 0 for a placement with no physics.
float BodyReach(const Placement& p) {
    float reach = 0;
    for (const PhysicsPrimitive& q : p.physics)
        reach = std::max(reach, std::hypot(q.offset[0], q.offset[2]) + PrimitiveReach(q));
    return reach;
}

// Rejects a spot whose circle, widened by a 0.5 gap, meets any placed footprint. The callers pass
// shrunk or fixed radii, so the stored radii and the tested ones can differ.
bool Free(const std::vector<Placement>& placed, float x, float z, float radius) {
    for (const Placement& q : placed)
        if (std::hypot(q.x - x, q.z - z) < q.radius + radius + 0.5f) return false;
    return true;
}

// Distance from (x, z) to segment a-b. The projection parameter is clamped to [0, 1] so the
// nearest end is used past either end. A zero-length segment uses t = 0, which is the distance to
// a.
float SegmentDistance(P2 a, P2 b, float x, float z) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? ((x - a.x) * dx + (z - a.z) * dz) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(a.x + dx * t - x, a.z + dz * t - z);
}

}  // namespace

// Type 0 (box) reaches half its x-z diagonal: a 3 x 4 box gives 2.5. Every other type reaches half
// of size[0].
float PrimitiveReach(const PhysicsPrimitive& p) {
    if (p.type == 0) return 0.5f * std::hypot(p.size[0], p.size[2]);
    return 0.5f * p.size[0];
}

// Distance to the straight legs between the waypoints: the line the race checks a car against.
float DistanceToLegs(const Route& route, float x, float z) {
    // With no waypoints the loop is skipped and the 1e30 start value is returned. The modulo
    // closes the loop from the last waypoint back to the first.
    float d = 1e30f;
    const size_t n = route.waypoints.size();
    for (size_t i = 0; i < n; ++i) {
        const P2 a = route.points[size_t(route.waypoints[i])];
        const P2 b = route.points[size_t(route.waypoints[(i + 1) % n])];
        d = std::min(d, SegmentDistance(a, b, x, z));
    }
    return d;
}

float DistanceToRoute(const Route& route, float x, float z) {
    float d = 0;
    // NearestSample reports the centre-line distance through its out-parameter. The smaller of
    // that and the legs distance keeps objects off both the drawn road and the line the race
    // checks.
    NearestSample(route, x, z, &d);
    return std::min(d, DistanceToLegs(route, x, z));
}

void PlaceScenery(Track& track, const MeshBoxLookup& boxes, Rng& rng) {
    const Route& route = track.route;
    const Heightfield& g = track.ground;
    const float hw = track.roadHalfWidth;
    std::vector<Placement>& placed = track.scenery;
    placed.clear();
    const std::vector<Kind>& kinds = Kinds(track.design.theme);
    float totalWeight = 0;
    // Example of the weighted pick below: countryside weights sum to 10.25. A pick of 7.0 passes
    // oak (4.0 left), passes pine (1.0 left), and lands on bush because 1.0 < 2.
    for (const Kind& k : kinds) totalWeight += k.weight;

    // Static scenery in groups, thinning out with distance from the road.
    const int groups = int(track.design.scenery * route.length / 7.5f);
    for (int i = 0; i < groups; ++i) {
        float pick = float(rng.Uniform()) * totalWeight;
        // The front kind is the fallback if rounding leaves pick past the last weight.
        const Kind* kind = &kinds.front();
        for (const Kind& k : kinds) {
            if (pick < k.weight) {
                kind = &k;
                break;
            }
            pick -= k.weight;
        }
        const P2 at = route.points[size_t(rng.Int(int(route.points.size())))];
        // Raising the uniform draw to the power 1.6 skews groups toward the road. A draw of 0.5
        // gives about 0.33 * 190 ≈ 63 units beyond nearEdge.
        const float reach = kind->nearEdge + std::pow(float(rng.Uniform()), 1.6f) * 190.0f;
        const float side = float(rng.Range(0, 2 * kPi));
        float cx = at.x + std::cos(side) * (hw + reach), cz = at.z + std::sin(side) * (hw + reach);
        const int count = 1 + rng.Int(kind->group);
        const MeshBox box = boxes(kind->mesh);
        for (int m = 0; m < count; ++m) {
            // The first member stands on the group centre (the multiplier is 0 for m = 0). The
            // others are offset by Range(-9, 9) on each axis.
            const float x = cx + float(rng.Range(-9, 9)) * float(m > 0),
                        z = cz + float(rng.Range(-9, 9)) * float(m > 0);
            // Keeps objects at least 10 units inside the heightfield, whose x and z run from minus
            // to plus half its width and depth.
            if (std::fabs(x) > g.width / 2 - 10 || std::fabs(z) > g.depth / 2 - 10) continue;
            if (g.SlopeAt(x, z) > kind->maxSlope) continue;
            Placement p =
                Make(track, box, kind->mesh, x, z, float(rng.Range(0, 360)),
                     float(rng.Range(kind->scaleLo, kind->scaleHi)), kind->body, kind->bodyWidth);
            const float clear = DistanceToRoute(route, x, z);
            // Rejected when the body would reach within the road half width plus half the kind's
            // nearEdge of the route. The footprint counted is the larger of 0.6 of the radius and
            // the collision reach.
            if (clear < hw + kind->nearEdge * 0.5f + std::max(p.radius * 0.6f, BodyReach(p)))
                continue;
            if (!Free(placed, x, z, p.radius * 0.7f)) continue;
            placed.push_back(p);
        }
    }

    // Fences along the outside of the sharper bends.
    const std::string fence = track.design.theme == Theme::kWildWest ? "fence_ranch.emd"
                              : track.design.theme == Theme::kGreece ? "stone_wall.emd"
                                                                     : "fence_wood.emd";
    const MeshBox fenceBox = boxes(fence);
    const size_t n = route.points.size();
    // About one fence every 9 units of route, and at least every sample when step exceeds 9.
    for (size_t i = 0; i < n; i += size_t(std::max(1.0f, 9.0f / route.step))) {
        const float c = route.curvature[i];
        // Only bends tighter than a radius of 70 units get a fence.
        if (std::fabs(c) < 1.0f / 70.0f) continue;
        const P2 a = route.points[(i + n - 1) % n], b = route.points[(i + 1) % n];
        const float tx = b.x - a.x, tz = b.z - a.z, len = std::hypot(tx, tz);
        // Outside of the bend: away from the centre of turning.
        const float nx = -tz / len, nz = tx / len, out = c > 0 ? -1.0f : 1.0f;
        // The fence stands 7 units beyond the road edge, along the normal flipped to the outside
        // of the bend.
        const float off = hw + 7.0f;
        const float x = route.points[i].x + nx * off * out, z = route.points[i].z + nz * off * out;
        Placement p = Make(track, fenceBox, fence, x, z, std::atan2(-tz, tx) * 180.0f / kPi, 1.0f,
                           Body::kBox, 1.0f);
        if (DistanceToRoute(route, x, z) < hw + BodyReach(p) * 0.5f + 2.0f) continue;
        if (!Free(placed, x, z, 1.0f)) continue;
        // The stored radius is set to 1 after the tests, so later objects only keep a small gap
        // from the fence.
        p.radius = 1.0f;
        placed.push_back(p);
    }

    // Loose objects near the road on the outside of bends and by the start.
    int looseCount = 0;
    // One station every 20 units of route. The limit of 60 is tested only before each station, not
    // within a stack.
    for (size_t i = 0; i < n && looseCount < 60; i += size_t(20.0f / route.step)) {
        const bool bend = std::fabs(route.curvature[i]) > 1.0f / 90.0f;
        // Bends with a radius under 90 units always get a stack; elsewhere a station gets one on a
        // 12% chance.
        if (!bend && !rng.Chance(0.12)) continue;
        const Loose& kind = kLoose[rng.Int(3)];
        const MeshBox box = boxes(kind.mesh);
        const P2 a = route.points[(i + n - 1) % n], b = route.points[(i + 1) % n];
        const float tx = b.x - a.x, tz = b.z - a.z, len = std::hypot(tx, tz);
        const float nx = -tz / len, nz = tx / len;
        const float out = route.curvature[i] > 0 ? -1.0f : 1.0f;
        // The stack runs along the road's heading, 2.2 units apart, each item 3 to 6 units beyond
        // the edge on the outside of the bend.
        const int stack = 2 + rng.Int(3);
        for (int m = 0; m < stack; ++m) {
            const float off = hw + 3.0f + float(rng.Range(0, 3));
            const float along = float(m) * 2.2f;
            const float x = route.points[i].x + nx * off * out + tx / len * along,
                        z = route.points[i].z + nz * off * out + tz / len * along;
            Placement p =
                Make(track, box, kind.mesh, x, z, float(rng.Range(0, 360)), 1.0f, kind.body, 1.0f);
            // Rejected if its body would touch the road with a 1-unit gap.
            if (DistanceToRoute(route, x, z) < hw + BodyReach(p) + 1.0f) continue;
            // Within reach of a car the race still counts as on the road.
            if (DistanceToLegs(route, x, z) > hw + 9.0f) continue;
            if (!Free(placed, x, z, p.radius)) continue;
            p.bodyKind = 1;
            p.mass = kind.mass;
            p.projectedShadow = true;
            placed.push_back(p);
            ++looseCount;
        }
    }

    // Decals: tyre marks through the bends, and theme dressing beside the road.
    track.decals.clear();
    // One decal station every 24 units. Bends under a radius of 80 get tyre marks, 6 wide by 16
    // long, turned to the heading.
    for (size_t i = 0; i < n; i += size_t(24.0f / route.step)) {
        const P2 a = route.points[(i + n - 1) % n], b = route.points[(i + 1) % n];
        const float heading = std::atan2(-(b.x - a.x), b.z - a.z) * 180.0f / kPi;
        if (std::fabs(route.curvature[i]) > 1.0f / 80.0f)
            track.decals.push_back(
                {route.points[i].x, route.points[i].z, 6.0f, 16.0f, heading, "tyre_marks.tga"});
        else if (rng.Chance(0.25)) {
            const char* dressing = track.design.theme == Theme::kWildWest ? "crack.tga"
                                   : rng.Chance(0.5)                      ? "puddle.tga"
                                                                          : "stones.tga";
            const float side = rng.Chance(0.5) ? 1.0f : -1.0f;
            const float len = std::hypot(b.x - a.x, b.z - a.z);
            const float nx = -(b.z - a.z) / len, nz = (b.x - a.x) / len;
            // Dressing lands anywhere from the centre line to 4 units past the edge, on a random
            // side.
            const float off = side * float(rng.Range(0, hw + 4));
            track.decals.push_back({route.points[i].x + nx * off, route.points[i].z + nz * off,
                                    7.0f, 7.0f, float(rng.Range(0, 360)), dressing});
        }
    }
    // Thirty extra decals at random samples, 6 to 40 units beyond the road edge in a random
    // direction.
    for (int i = 0; i < 30; ++i) {
        const P2 at = route.points[size_t(rng.Int(int(n)))];
        const float d = hw + float(rng.Range(6, 40)), s = float(rng.Range(0, 2 * kPi));
        const char* pic = track.design.theme == Theme::kWildWest ? "stones.tga" : "flowers.tga";
        track.decals.push_back({at.x + std::cos(s) * d, at.z + std::sin(s) * d, 9.0f, 9.0f,
                                float(rng.Range(0, 360)), pic});
    }
    // Oil on the start grid.
    const P2 start = route.points[size_t(route.start)];
    track.decals.push_back({start.x, start.z, 10.0f, 10.0f, 0.0f, "oil_stain.tga"});
}

}  // namespace content
