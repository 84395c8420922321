/*
 * Collects triangles as one record per corner, sorted into objects and then into per-material
 * groups, and turns them into an EmdFile in Build. Every shape helper (Box, ExtrudeXY, Cylinder,
 * Sphere, Lathe) breaks down into Quad, FlatTriangle and Triangle. Triangle drops triangles with
 * no area and sets the winding from the normals. The material chosen with UseMaterial is shared
 * state that applies to every face added after it, in whichever object BeginObject last started.
 * BoundsOf then measures the axis-aligned box of a finished mesh.
 */
#include "meshes/mesh_builder.h"

#include <cmath>

namespace content {

namespace {
constexpr float kPi = 3.14159265358979f;
}

Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 operator*(const Vec3& a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 Normalise(const Vec3& v) {
    float len = std::sqrt(Dot(v, v));
    // A near-zero vector gives straight up instead of a division by zero, so a collapsed normal
    // still has unit length.
    return len > 1e-12f ? v * (1.0f / len) : Vec3{0, 1, 0};
}

int MeshBuilder::AddMaterial(const formats::EmdMaterial& material) {
    materials_.push_back(material);
    // The returned index is the material's position in materials_, starting at 0, and UseMaterial
    // expects that number.
    return int(materials_.size()) - 1;
}

int MeshBuilder::AddMaterial(const std::string& texture, float r, float g, float b) {
    formats::EmdMaterial m;
    m.texture1 = texture;
    m.diffuse[0] = r;
    m.diffuse[1] = g;
    m.diffuse[2] = b;
    // Ambient is 60% of diffuse, so a white material (1, 1, 1) gets ambient 0.6 on each channel.
    for (int i = 0; i < 3; ++i) m.ambient[i] = m.diffuse[i] * 0.6f;
    return AddMaterial(m);
}

void MeshBuilder::BeginObject(const std::string& name) {
    objects_.push_back({name, {}});
}

// Groups are searched by material in the last object only, so faces of one material merge into one
// group even when other materials come between them. Faces added before any BeginObject call go
// into an object named "object".
MeshBuilder::Group& MeshBuilder::CurrentGroup() {
    if (objects_.empty()) BeginObject("object");
    Object& o = objects_.back();
    for (Group& g : o.groups)
        if (g.material == material_) return g;
    o.groups.push_back({material_, {}});
    return o.groups.back();
}

// The game's front faces are those whose (b - a) x (c - a) points outwards.
void MeshBuilder::Triangle(const Vec3 p[3], const Vec3 n[3], const Vec2 uv[3]) {
    Vec3 face = Cross(p[1] - p[0], p[2] - p[0]);
    // A triangle whose squared cross product is tiny has no area and is dropped without adding
    // anything.
    if (Dot(face, face) < 1e-14f) return;
    Vec3 average = n[0] + n[1] + n[2];
    int order[3] = {0, 1, 2};
    // If the face normal points against the sum of the corner normals, swapping corners 1 and 2
    // reverses the winding, so (b - a) x (c - a) always points to the side the normals mark as
    // outside.
    if (Dot(face, average) < 0) std::swap(order[1], order[2]);
    Group& g = CurrentGroup();
    for (int i : order) g.corners.push_back({p[i], Normalise(n[i]), uv[i]});
}

void MeshBuilder::FlatTriangle(Vec3 a, Vec3 b, Vec3 c, Vec2 ta, Vec2 tb, Vec2 tc,
                               const Vec3& outward) {
    // All three corners get the same unit face normal, turned to the outward side. Triangle then
    // fixes the winding against that normal.
    Vec3 face = Normalise(Cross(b - a, c - a));
    if (Dot(face, outward) < 0) face = face * -1.0f;
    const Vec3 p[3] = {a, b, c};
    const Vec3 n[3] = {face, face, face};
    const Vec2 uv[3] = {ta, tb, tc};
    Triangle(p, n, uv);
}

void MeshBuilder::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const UvRect& uv,
                       const Vec3& outward) {
    // The quad is split along the diagonal a-c, so it must be convex. Corner a gets (u0, v1), b
    // gets (u1, v1), c gets (u1, v0) and d gets (u0, v0), so the rectangle's v1 edge lies along
    // a-b.
    FlatTriangle(a, b, c, uv.At(0, 1), uv.At(1, 1), uv.At(1, 0), outward);
    FlatTriangle(a, c, d, uv.At(0, 1), uv.At(1, 0), uv.At(0, 0), outward);
}

void MeshBuilder::Box(const Vec3& centre, const Vec3& size, const std::array<UvRect, 6>& faces) {
    // These are half extents. The lambda p turns a sign of ±1 per axis into a corner, so p(1, -1,
    // -1) is centre + (hx, -hy, -hz).
    const float hx = size[0] / 2, hy = size[1] / 2, hz = size[2] / 2;
    auto p = [&](float sx, float sy, float sz) {
        return Vec3{centre[0] + sx * hx, centre[1] + sy * hy, centre[2] + sz * hz};
    };
    // Each face listed bottom-left, bottom-right, top-right, top-left as seen from outside.
    Quad(p(1, -1, -1), p(1, -1, 1), p(1, 1, 1), p(1, 1, -1), faces[0], {1, 0, 0});
    Quad(p(-1, -1, 1), p(-1, -1, -1), p(-1, 1, -1), p(-1, 1, 1), faces[1], {-1, 0, 0});
    Quad(p(-1, 1, -1), p(1, 1, -1), p(1, 1, 1), p(-1, 1, 1), faces[2], {0, 1, 0});
    Quad(p(-1, -1, 1), p(1, -1, 1), p(1, -1, -1), p(-1, -1, -1), faces[3], {0, -1, 0});
    Quad(p(1, -1, 1), p(-1, -1, 1), p(-1, 1, 1), p(1, 1, 1), faces[4], {0, 0, 1});
    Quad(p(-1, -1, -1), p(1, -1, -1), p(1, 1, -1), p(-1, 1, -1), faces[5], {0, 0, -1});
}

void MeshBuilder::Box(const Vec3& centre, const Vec3& size, const UvRect& all) {
    // The same rectangle is used on all six faces.
    Box(centre, size, {all, all, all, all, all, all});
}

void MeshBuilder::ExtrudeXY(const std::vector<Vec2>& outline, float z0, float z1,
                            const UvRect& sideUv, const UvRect& rimUv, const Vec2& boundsMin,
                            const Vec2& boundsMax) {
    const size_t n = outline.size();
    // An outline with fewer than three points adds nothing.
    if (n < 3) return;
    // The caps are triangle fans from the average of the outline points, so every edge must be
    // visible from that point.
    Vec2 centre{0, 0};
    for (const Vec2& p : outline) {
        centre[0] += p[0] / float(n);
        centre[1] += p[1] / float(n);
    }
    // x is mapped across sideUv from boundsMin to boundsMax, and y runs upward from v1 to v0. With
    // x bounds 0..4, a point at x = 1 gets s = 0.25. Both caps use this mapping, so the bounds
    // must differ on both axes.
    auto planar = [&](const Vec2& p) {
        float s = (p[0] - boundsMin[0]) / (boundsMax[0] - boundsMin[0]);
        float t = 1.0f - (p[1] - boundsMin[1]) / (boundsMax[1] - boundsMin[1]);
        return sideUv.At(s, t);
    };
    const float zs[2] = {z0, z1};
    for (int side = 0; side < 2; ++side) {
        Vec3 out{0, 0, side ? 1.0f : -1.0f};
        Vec3 c{centre[0], centre[1], zs[side]};
        for (size_t i = 0; i < n; ++i) {
            const Vec2& a = outline[i];
            const Vec2& b = outline[(i + 1) % n];
            FlatTriangle(c, {a[0], a[1], zs[side]}, {b[0], b[1], zs[side]}, planar(centre),
                         planar(a), planar(b), out);
        }
    }
    // The rim strips split the width of rimUv in proportion to edge length. For a unit square
    // (perimeter 4), the second edge gets u from a quarter to a half of rimUv's width.
    float perimeter = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = outline[i];
        const Vec2& b = outline[(i + 1) % n];
        perimeter += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    float run = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = outline[i];
        const Vec2& b = outline[(i + 1) % n];
        float len = std::hypot(b[0] - a[0], b[1] - a[1]);
        Vec3 mid{(a[0] + b[0]) / 2 - centre[0], (a[1] + b[1]) / 2 - centre[1], 0};
        // This is perpendicular to the edge in the x-y plane. The check against the direction from
        // the centre to the edge midpoint makes it point outward, whichever way the outline runs.
        Vec3 edgeNormal = Normalise({b[1] - a[1], -(b[0] - a[0]), 0});
        if (Dot(edgeNormal, mid) < 0) edgeNormal = edgeNormal * -1.0f;
        UvRect strip{rimUv.u0 + (rimUv.u1 - rimUv.u0) * run / perimeter, rimUv.v0,
                     rimUv.u0 + (rimUv.u1 - rimUv.u0) * (run + len) / perimeter, rimUv.v1};
        Quad({a[0], a[1], z0}, {b[0], b[1], z0}, {b[0], b[1], z1}, {a[0], a[1], z1}, strip,
             edgeNormal);
        run += len;
    }
}

namespace {

// Places `along` on the named axis and (c, s) on the other two axes in order. Any char other than
// 'x' or 'y' is treated as 'z'.
Vec3 AxisPoint(char axis, float along, float c, float s) {
    switch (axis) {
        case 'x':
            return {along, c, s};
        case 'y':
            return {c, along, s};
        default:
            return {c, s, along};
    }
}

}  // namespace

void MeshBuilder::Cylinder(const Vec3& centre, char axis, float radius, float length, int segments,
                           const UvRect& sideUv, const UvRect* capPlus, const UvRect* capMinus,
                           bool smooth, float radiusMinus) {
    // A negative radiusMinus makes both ends the same radius. A value of zero or more gives a
    // frustum, with radiusMinus at the minus-axis end.
    if (radiusMinus < 0) radiusMinus = radius;
    const float h = length / 2;
    const Vec3 axisDir = AxisPoint(axis, 1, 0, 0);
    for (int i = 0; i < segments; ++i) {
        // Segment i spans angles a0 to a1. With 4 segments, each one is a quarter turn, and s0..s1
        // covers a quarter of sideUv's width.
        float a0 = 2 * kPi * float(i) / float(segments);
        float a1 = 2 * kPi * float(i + 1) / float(segments);
        Vec3 d0 = AxisPoint(axis, 0, std::cos(a0), std::sin(a0));
        Vec3 d1 = AxisPoint(axis, 0, std::cos(a1), std::sin(a1));
        Vec3 p00 = centre + axisDir * -h + d0 * radiusMinus;
        Vec3 p01 = centre + axisDir * h + d0 * radius;
        Vec3 p10 = centre + axisDir * -h + d1 * radiusMinus;
        Vec3 p11 = centre + axisDir * h + d1 * radius;
        float s0 = float(i) / float(segments), s1 = float(i + 1) / float(segments);
        // Smooth sides take the radial directions d0 and d1 as corner normals, which ignore any
        // taper. Flat sides use one quad whose outward hint is the segment's middle direction, d0
        // + d1.
        if (smooth) {
            const Vec3 pa[3] = {p00, p10, p11};
            const Vec3 na[3] = {d0, d1, d1};
            const Vec2 ua[3] = {sideUv.At(s0, 1), sideUv.At(s1, 1), sideUv.At(s1, 0)};
            Triangle(pa, na, ua);
            const Vec3 pb[3] = {p00, p11, p01};
            const Vec3 nb[3] = {d0, d1, d0};
            const Vec2 ub[3] = {sideUv.At(s0, 1), sideUv.At(s1, 0), sideUv.At(s0, 0)};
            Triangle(pb, nb, ub);
        } else {
            UvRect strip{sideUv.At(s0, 0)[0], sideUv.v0, sideUv.At(s1, 0)[0], sideUv.v1};
            Quad(p00, p10, p11, p01, strip, d0 + d1);
        }
        // Index 0 is the minus end and 1 is the plus end. Each segment adds one fan triangle per
        // cap, from the cap centre (mapped to the middle of the cap rectangle) to the rim.
        const UvRect* caps[2] = {capMinus, capPlus};
        for (int end = 0; end < 2; ++end) {
            if (!caps[end]) continue;
            float sign = end ? 1.0f : -1.0f;
            float r = end ? radius : radiusMinus;
            Vec3 c = centre + axisDir * (sign * h);
            auto uv = [&](float a) {
                return caps[end]->At(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
            };
            FlatTriangle(c, c + d0 * r, c + d1 * r, caps[end]->At(0.5f, 0.5f), uv(a0), uv(a1),
                         axisDir * sign);
        }
    }
}

void MeshBuilder::Sphere(const Vec3& centre, const Vec3& radii, int slices, int stacks,
                         const UvRect& uv, float lat0, float lat1, bool inward) {
    auto point = [&](int i, int j, Vec3* p, Vec3* n, Vec2* t) {
        float lon = 2 * kPi * float(i) / float(slices);
        // Latitude is interpolated in degrees between lat0 and lat1, then converted to radians.
        float lat = (lat0 + (lat1 - lat0) * float(j) / float(stacks)) * kPi / 180;
        // d is the unit direction, and radii scale it into an ellipsoid. The corner normal is d
        // itself (negated when inward), and Triangle winds each face toward that side.
        Vec3 d{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
        *p = centre + Vec3{d[0] * radii[0], d[1] * radii[1], d[2] * radii[2]};
        *n = inward ? d * -1.0f : d;
        *t = uv.At(float(i) / float(slices), 1.0f - float(j) / float(stacks));
    };
    // At a latitude of ±90 the two corners of a ring coincide, so one triangle of each pole quad
    // has no area and Triangle drops it.
    for (int i = 0; i < slices; ++i)
        for (int j = 0; j < stacks; ++j) {
            Vec3 p[4], n[4];
            Vec2 t[4];
            point(i, j, &p[0], &n[0], &t[0]);
            point(i + 1, j, &p[1], &n[1], &t[1]);
            point(i + 1, j + 1, &p[2], &n[2], &t[2]);
            point(i, j + 1, &p[3], &n[3], &t[3]);
            const Vec3 pa[3] = {p[0], p[1], p[2]}, na[3] = {n[0], n[1], n[2]};
            const Vec2 ta[3] = {t[0], t[1], t[2]};
            Triangle(pa, na, ta);
            const Vec3 pb[3] = {p[0], p[2], p[3]}, nb[3] = {n[0], n[2], n[3]};
            const Vec2 tb[3] = {t[0], t[2], t[3]};
            Triangle(pb, nb, tb);
        }
}

void MeshBuilder::Lathe(const Vec3& base, const std::vector<Vec2>& profile, int segments,
                        const UvRect& uv, float jitter, unsigned jitterSeed) {
    // profile: (radius, height) pairs from bottom to top.
    auto wobble = [&](int ring, int seg) {
        // The wobble is a fixed hash of the ring, the segment and the seed. Taking seg % segments
        // makes segment `segments` match segment 0, so the seam closes. It returns 1 ± jitter/2;
        // with jitter 0.2, radii vary by 0.9..1.1.
        if (jitter <= 0) return 1.0f;
        unsigned h = (unsigned(ring) * 73856093u) ^ (unsigned(seg % segments) * 19349663u) ^
                     (jitterSeed * 83492791u);
        h = (h ^ (h >> 13)) * 1274126177u;
        return 1.0f + jitter * (float(h & 1023) / 1023.0f - 0.5f);
    };
    auto point = [&](size_t ring, int seg) {
        float a = 2 * kPi * float(seg) / float(segments);
        float r = profile[ring][0] * wobble(int(ring), seg);
        return base + Vec3{r * std::cos(a), profile[ring][1], r * std::sin(a)};
    };
    for (size_t ring = 0; ring + 1 < profile.size(); ++ring)
        for (int s = 0; s < segments; ++s) {
            Vec3 a = point(ring, s), b = point(ring, s + 1);
            Vec3 c = point(ring + 1, s + 1), d = point(ring + 1, s);
            float ang = 2 * kPi * (float(s) + 0.5f) / float(segments);
            // The outward hint is tilted up by 0.3 so that flat top surfaces still count as
            // outside.
            Vec3 out{std::cos(ang), 0.3f, std::sin(ang)};
            // v runs from 1 at the first profile point to 0 at the last one.
            float t0 = 1.0f - float(ring) / float(profile.size() - 1);
            float t1 = 1.0f - float(ring + 1) / float(profile.size() - 1);
            float s0 = float(s) / float(segments), s1 = float(s + 1) / float(segments);
            // An upper radius near zero is an apex, so the band becomes a single triangle. A lower
            // radius near zero is an apex at the bottom, and its hint tilts down instead.
            if (profile[ring + 1][0] < 1e-4f) {
                FlatTriangle(a, b, d, uv.At(s0, t0), uv.At(s1, t0), uv.At(0.5f * (s0 + s1), t1),
                             out);
            } else if (profile[ring][0] < 1e-4f) {
                FlatTriangle(a, c, d, uv.At(s0, t0), uv.At(s1, t1), uv.At(s0, t1),
                             Vec3{out[0], -0.3f, out[2]});
            } else {
                FlatTriangle(a, b, c, uv.At(s0, t0), uv.At(s1, t0), uv.At(s1, t1), out);
                FlatTriangle(a, c, d, uv.At(s0, t0), uv.At(s1, t1), uv.At(s0, t1), out);
            }
        }
}

size_t MeshBuilder::TriangleCount() const {
    size_t n = 0;
    for (const Object& o : objects_)
        for (const Group& g : o.groups) n += g.corners.size() / 3;
    return n;
}

// Every corner becomes its own vertex with one normal and one texture channel, so the normal and
// UV index triples are all {0, 0, 0}. Vertex indices count up across all groups of an object.
// Groups and objects with no triangles are left out.
formats::EmdFile MeshBuilder::Build() const {
    formats::EmdFile file;
    file.materials = materials_;
    for (const Object& src : objects_) {
        formats::EmdObject o;
        o.name = src.name;
        for (const Group& g : src.groups) {
            formats::EmdFaceGroup group;
            group.material = g.material;
            group.uvCorners.resize(1);
            for (size_t i = 0; i + 2 < g.corners.size(); i += 3) {
                formats::EmdTriangle tri;
                for (int k = 0; k < 3; ++k) {
                    const Corner& c = g.corners[i + size_t(k)];
                    formats::EmdVertex v;
                    v.position = c.position;
                    v.normals = {c.normal};
                    v.channels = {{c.uv}};
                    tri[size_t(k)] = int32_t(o.vertices.size());
                    o.vertices.push_back(v);
                }
                group.corners.push_back(tri);
                group.normalCorners.push_back({0, 0, 0});
                group.uvCorners[0].push_back({0, 0, 0});
            }
            if (!group.corners.empty()) o.groups.push_back(group);
        }
        if (!o.groups.empty()) file.objects.push_back(o);
    }
    return file;
}

}  // namespace content

namespace content {

// The first vertex seeds min and max on all three axes; `first` is cleared only after axis 2. A
// mesh with no vertices gives a zero box at the origin.
MeshBounds BoundsOf(const formats::EmdFile& mesh) {
    MeshBounds b;
    bool first = true;
    for (const auto& o : mesh.objects)
        for (const auto& v : o.vertices)
            for (int i = 0; i < 3; ++i) {
                if (first || v.position[size_t(i)] < b.min[size_t(i)])
                    b.min[size_t(i)] = v.position[size_t(i)];
                if (first || v.position[size_t(i)] > b.max[size_t(i)])
                    b.max[size_t(i)] = v.position[size_t(i)];
                if (i == 2) first = false;
            }
    return b;
}

}  // namespace content
