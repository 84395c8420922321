#pragma once
#include <array>
#include <string>
#include <vector>

#include "formats/emd.h"

namespace content {

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, float s);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
Vec3 Normalise(const Vec3& v);

// A rectangle of a texture atlas, in texture coordinates.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    Vec2 At(float s, float t) const { return {u0 + (u1 - u0) * s, v0 + (v1 - v0) * t}; }
};

// Builds EMD meshes from triangles. Every corner is its own vertex with one normal
// and one texture channel (the game welds them). Winding is fixed from an outward
// hint so that every face is front-facing under the game's counter-clockwise culling.
class MeshBuilder {
public:
    int AddMaterial(const formats::EmdMaterial& material);
    int AddMaterial(const std::string& texture, float r = 1, float g = 1, float b = 1);
    void UseMaterial(int material) { material_ = material; }
    // Starts a new object; following faces belong to it.
    void BeginObject(const std::string& name);

    // Smooth triangle with its own normals; the normals define the outside.
    void Triangle(const Vec3 p[3], const Vec3 n[3], const Vec2 uv[3]);
    // Flat triangle; outward says which side faces out.
    void FlatTriangle(Vec3 a, Vec3 b, Vec3 c, Vec2 ta, Vec2 tb, Vec2 tc, const Vec3& outward);
    // Flat convex quad a-b-c-d (in order around its edge).
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const UvRect& uv,
              const Vec3& outward);
    // Axis-aligned box; faces[i] is the texture rectangle of face +x, -x, +y, -y, +z, -z.
    void Box(const Vec3& centre, const Vec3& size, const std::array<UvRect, 6>& faces);
    void Box(const Vec3& centre, const Vec3& size, const UvRect& all);
    // A prism from a convex or star-shaped polygon in the x-y plane, spanning z0..z1.
    // Side faces use planar (x, y) mapping into sideUv over the given extents; the
    // caps at z0 and z1 and the rim use rimUv.
    void ExtrudeXY(const std::vector<Vec2>& outline, float z0, float z1, const UvRect& sideUv,
                   const UvRect& rimUv, const Vec2& boundsMin, const Vec2& boundsMax);
    // Cylinder along an axis ('x', 'y' or 'z') with optional caps. The side wraps u
    // around once over sideUv; caps map the disc into capUv.
    void Cylinder(const Vec3& centre, char axis, float radius, float length, int segments,
                  const UvRect& sideUv, const UvRect* capPlus, const UvRect* capMinus,
                  bool smooth = true, float radiusMinus = -1);
    // Sphere (or a part of one from latitude lat0 to lat1 in degrees, -90..90), smooth.
    // Inside-out when inward is set (sky domes).
    void Sphere(const Vec3& centre, const Vec3& radii, int slices, int stacks, const UvRect& uv,
                float lat0 = -90, float lat1 = 90, bool inward = false);
    // Cone or frustum along y with an irregular radius per segment (foliage, rocks).
    void Lathe(const Vec3& base, const std::vector<Vec2>& profile, int segments, const UvRect& uv,
               float jitter = 0, unsigned jitterSeed = 0);

    formats::EmdFile Build() const;
    size_t TriangleCount() const;

private:
    struct Corner {
        Vec3 position;
        Vec3 normal;
        Vec2 uv;
    };
    struct Group {
        int material;
        std::vector<Corner> corners;  // three per triangle
    };
    struct Object {
        std::string name;
        std::vector<Group> groups;
    };
    Group& CurrentGroup();

    std::vector<formats::EmdMaterial> materials_;
    std::vector<Object> objects_;
    int material_ = -1;
};

}  // namespace content

namespace content {

struct MeshBounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 Centre() const { return (min + max) * 0.5f; }
    Vec3 Size() const { return max - min; }
};
MeshBounds BoundsOf(const formats::EmdFile& mesh);

}  // namespace content
