/*
 * Builds car meshes from a CarShape: BuildCarBody lays out one body object and BuildWheel a single
 * wheel, each through a MeshBuilder whose Build result is returned. The body starts from a shared
 * extruded hull, then a switch on the body style adds a cabin, roll cage, spare wheel and small
 * boxes and struts. Geometry goes to the current material; SpareWheel switches to the wheel
 * material and back, so callers go on painting afterwards. x runs along the length with the grille
 * at +L, y is up and z runs across the width.
 */
#include "meshes/car_meshes.h"

#include <cmath>

namespace content {

// Picks one of four quarter-wide cells in the right half of the wheel atlas: style % 2 chooses u
// 0.5 or 0.75, and (style / 2) % 2 chooses v 0 or 0.5. Style 3 gives 0.75, 0.5 .. 1, 1, and style
// 4 wraps to style 0's cell.
UvRect wheel_atlas::Rim(int style) {
    float u = 0.5f + 0.25f * float(style % 2), v = 0.5f * float((style / 2) % 2);
    return {u, v, u + 0.25f, v + 0.5f};
}

namespace {

using namespace car_atlas;

// A square tube between two points (roll cages, racks, posts).
void Strut(MeshBuilder& b, const Vec3& from, const Vec3& to, float thickness, const UvRect& uv) {
    Vec3 axis = Normalise(to - from);
    // A helper nearly parallel to the axis would make the cross product near zero, so a
    // near-vertical strut uses x instead of y.
    Vec3 helper = std::fabs(axis[1]) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 side = Normalise(Cross(axis, helper)) * (thickness / 2);
    Vec3 up = Normalise(Cross(side, axis)) * (thickness / 2);
    // Corners of the square section, in order around it: (+side, +up), (-side, +up), (-side, -up),
    // (+side, -up).
    const Vec3 offsets[4] = {side + up, up - side, side * -1.0f - up, side - up};
    for (int i = 0; i < 4; ++i) {
        const Vec3& o0 = offsets[i];
        const Vec3& o1 = offsets[(i + 1) % 4];
        // Each face joins two neighbouring corners along the strut; o0 + o1 points from the axis
        // through the face's middle and serves as its normal.
        b.Quad(from + o0, from + o1, to + o1, to + o0, uv, o0 + o1);
    }
}

void Hull(MeshBuilder& b, const CarShape& s, float topFront, float topRear) {
    const float L = s.length / 2, hb = s.hullBottom, ht = s.hullTop;
    // Side profile walked around the hull: flat bottom, nose slope up to topFront, across the
    // cabin base at hullTop, then down through topRear to the tail.
    std::vector<Vec2> outline = {
        {-L + 0.2f, hb},    {L - 0.3f, hb},    {L, hb + 0.28f},       {L - 0.08f, topFront},
        {s.cabinFront, ht}, {s.cabinRear, ht}, {-L + 0.04f, topRear}, {-L, hb + 0.22f},
    };
    b.ExtrudeXY(outline, -s.width / 2, s.width / 2, kSide, kTop, {-L, hb}, {L, s.roof});
    // Grille and lamps sit proud of the nose and tail.
    const float gh = (topFront - hb) * 0.55f;
    b.Box({L - 0.02f, hb + 0.3f + gh / 2, 0}, {0.1f, gh, s.width * 0.8f},
          {kGrille, kDark, kDark, kDark, kDark, kDark});
    const float th = (topRear - hb) * 0.5f;
    b.Box({-L + 0.0f, hb + 0.25f + th / 2, 0}, {0.1f, th, s.width * 0.85f},
          {kDark, kTail, kDark, kDark, kDark, kDark});
    // Bumpers.
    b.Box({L + 0.05f, hb + 0.18f, 0}, {0.22f, 0.18f, s.width * 0.92f}, kDark);
    b.Box({-L - 0.05f, hb + 0.16f, 0}, {0.2f, 0.16f, s.width * 0.92f}, kDark);
    // Underside.
    b.Box({0, hb - 0.04f, 0}, {s.length * 0.8f, 0.08f, s.width * 0.7f}, kChassis);
}

// Greenhouse on the hull top. Its base is inset from the sides by inset, and its roof by a further
// 0.12; the roof's front edge is pulled back by frontSlope and its rear edge pushed forward by
// rearSlope. Width 1.8 with inset 0.12 gives half-widths of 0.78 at the base and 0.66 at the roof.
// Four glass sides and the roof are emitted, with no bottom face.
void Cabin(MeshBuilder& b, const CarShape& s, float frontSlope, float rearSlope, float inset) {
    const float xr = s.cabinRear, xf = s.cabinFront, ht = s.hullTop, roof = s.roof;
    const float zb = s.width / 2 - inset, zt = zb - 0.12f;
    const Vec3 rb0{xr, ht, -zb}, fb0{xf, ht, -zb}, rb1{xr, ht, zb}, fb1{xf, ht, zb};
    const Vec3 rt0{xr + rearSlope, roof, -zt}, ft0{xf - frontSlope, roof, -zt};
    const Vec3 rt1{xr + rearSlope, roof, zt}, ft1{xf - frontSlope, roof, zt};
    // The normals are rough tilted directions, not exact face normals.
    b.Quad(rb1, fb1, ft1, rt1, kGlass, {0, 0.2f, 1});
    b.Quad(fb0, rb0, rt0, ft0, kGlass, {0, 0.2f, -1});
    b.Quad(fb1, fb0, ft0, ft1, kGlass, {1, 0.6f, 0});
    b.Quad(rb0, rb1, rt1, rt0, kGlass, {-1, 0.6f, 0});
    b.Quad(rt1, ft1, ft0, rt0, kTop, {0, 1, 0});
}

void RollCage(MeshBuilder& b, const CarShape& s, float x0, float x1, float top) {
    const float z = s.width / 2 - 0.22f, t = 0.09f;
    // Per side: two legs from the hull top up to the rails, the top rail, and a brace from the
    // rear top down to 0.5 behind x0.
    for (float side : {-1.0f, 1.0f}) {
        Vec3 rearFoot{x0, s.hullTop, side * z}, frontFoot{x1, s.hullTop, side * z};
        Vec3 rearTop{x0 + 0.15f, top, side * (z - 0.08f)},
            frontTop{x1 - 0.45f, top, side * (z - 0.08f)};
        Strut(b, rearFoot, rearTop, t, kDark);
        Strut(b, frontFoot, frontTop, t, kDark);
        Strut(b, rearTop, frontTop, t, kDark);
        Strut(b, rearTop, {x0 - 0.5f, s.hullTop, side * z}, t, kDark);
    }
    // Crossbars join the rear and front hoop tops, plus a thinner diagonal across the roof.
    Strut(b, {x0 + 0.15f, top, -z + 0.08f}, {x0 + 0.15f, top, z - 0.08f}, t, kDark);
    Strut(b, {x1 - 0.45f, top, -z + 0.08f}, {x1 - 0.45f, top, z - 0.08f}, t, kDark);
    Strut(b, {x0 + 0.15f, top, -z + 0.08f}, {x1 - 0.45f, top, z - 0.08f}, t * 0.8f, kDark);
}

void SpareWheel(MeshBuilder& b, int wheelMaterial, int paintMaterial, const CarShape& s,
                const Vec3& centre, char axis) {
    // Switches to the wheel material for the tyre and back to paint at the end; the model is 90%
    // of the road wheel in size, with 12 sides.
    b.UseMaterial(wheelMaterial);
    UvRect rim = wheel_atlas::Rim(s.rimStyle);
    UvRect inner = wheel_atlas::kInner;
    b.Cylinder(centre, axis, s.wheelRadius * 0.9f, s.wheelWidth * 0.9f, 12, wheel_atlas::kTread,
               &rim, &inner);
    b.UseMaterial(paintMaterial);
}

}  // namespace

formats::EmdFile BuildCarBody(const CarShape& s, const std::string& atlas) {
    MeshBuilder b;
    const int paint = b.AddMaterial(atlas);
    // Second material, used only by the styles that carry a spare wheel.
    const int wheel = b.AddMaterial("wheels.jpg");
    b.UseMaterial(paint);
    b.BeginObject("body");
    const float L = s.length / 2, ht = s.hullTop, hb = s.hullBottom;
    switch (s.style) {
        case BodyStyle::kHatch:
            Hull(b, s, ht - 0.1f, ht);
            Cabin(b, s, 0.55f, 0.12f, 0.12f);
            // Roof pod of rally lamps and mud flaps.
            b.Box({s.cabinFront - 0.5f, s.roof + 0.08f, 0}, {0.18f, 0.16f, s.width * 0.55f},
                  {kGrille, kDark, kDark, kDark, kDark, kDark});
            for (float z : {-1.0f, 1.0f})
                b.Box({-s.wheelBase / 2 - 0.55f, hb + 0.05f, z * (s.track / 2)},
                      {0.04f, 0.35f, 0.36f}, kDark);
            break;
        case BodyStyle::kBuggy:
            Hull(b, s, ht - 0.05f, ht + 0.05f);
            RollCage(b, s, s.cabinRear, s.cabinFront, s.roof);
            b.Box({-L + 0.55f, ht + 0.2f, 0}, {0.7f, 0.4f, 0.9f}, kDark);               // engine
            b.Box({s.cabinRear + 0.55f, ht + 0.2f, 0}, {0.45f, 0.4f, 0.5f}, kChassis);  // seat
            b.Cylinder({-L + 0.2f, ht + 0.25f, 0.35f}, 'x', 0.07f, 0.5f, 8, kDark, nullptr,
                       nullptr);
            break;
        case BodyStyle::kPickup: {
            Hull(b, s, ht - 0.12f, ht);
            Cabin(b, s, 0.45f, 0.05f, 0.1f);
            // The bed runs from the tail at -L to the cabin's rear; for example, length 4.6 and
            // cabinRear -0.5 give 2.3 - 0.5 = 1.8.
            const float bedLength = s.cabinRear + L;
            for (float z : {-1.0f, 1.0f})
                b.Box({-L + bedLength / 2, ht + 0.17f, z * (s.width / 2 - 0.05f)},
                      {bedLength, 0.34f, 0.1f}, kTop);
            b.Box({-L + 0.05f, ht + 0.17f, 0}, {0.1f, 0.34f, s.width}, kTop);
            // Two posts and a crossbar just behind the cabin, reaching 0.05 below the roof.
            Strut(b, {s.cabinRear - 0.1f, ht, -s.width / 2 + 0.1f},
                  {s.cabinRear - 0.1f, s.roof - 0.05f, -s.width / 2 + 0.1f}, 0.08f, kDark);
            Strut(b, {s.cabinRear - 0.1f, ht, s.width / 2 - 0.1f},
                  {s.cabinRear - 0.1f, s.roof - 0.05f, s.width / 2 - 0.1f}, 0.08f, kDark);
            Strut(b, {s.cabinRear - 0.1f, s.roof - 0.05f, -s.width / 2 + 0.1f},
                  {s.cabinRear - 0.1f, s.roof - 0.05f, s.width / 2 - 0.1f}, 0.08f, kDark);
            break;
        }
        case BodyStyle::kSuv:
            Hull(b, s, ht - 0.05f, ht);
            Cabin(b, s, 0.35f, 0.05f, 0.08f);
            // Mounted behind the tail with axis x, so it faces rearward.
            SpareWheel(b, wheel, paint, s, {-L - 0.25f, ht + 0.05f, 0}, 'x');
            // Roof rails at ±35% of the width, each 0.5 shorter than the cabin.
            for (float z : {-0.35f, 0.35f})
                b.Box({(s.cabinRear + s.cabinFront) / 2 - 0.1f, s.roof + 0.07f, z * s.width},
                      {s.cabinFront - s.cabinRear - 0.5f, 0.06f, 0.06f}, kDark);
            b.Box({L + 0.12f, hb + 0.45f, 0}, {0.08f, 0.5f, s.width * 0.7f}, kDark);  // bull bar
            break;
        case BodyStyle::kCoupe:
            Hull(b, s, ht - 0.12f, ht - 0.02f);
            Cabin(b, s, 0.7f, 0.5f, 0.14f);
            b.Box({-L + 0.25f, ht + 0.42f, 0}, {0.45f, 0.05f, s.width * 0.95f}, kTop);  // wing
            for (float z : {-0.3f, 0.3f})
                Strut(b, {-L + 0.3f, ht - 0.02f, z * s.width}, {-L + 0.25f, ht + 0.4f, z * s.width},
                      0.06f, kDark);
            b.Box({s.cabinFront - 0.1f, ht + 0.03f, 0}, {0.6f, 0.06f, 0.5f},
                  kDark);  // bonnet scoop
            break;
        case BodyStyle::kTrophyTruck:
            Hull(b, s, ht - 0.1f, ht);
            Cabin(b, s, 0.5f, 0.1f, 0.15f);
            RollCage(b, s, -L + 0.35f, s.cabinRear + 0.4f, s.roof - 0.1f);
            // Lies flat with axis y; raising it by half its 0.9 × wheelWidth thickness rests it on
            // the hull top.
            SpareWheel(b, wheel, paint, s, {-L + 0.9f, ht + s.wheelWidth * 0.45f, 0}, 'y');
            b.Box({s.cabinFront - 0.6f, s.roof + 0.08f, 0}, {0.14f, 0.14f, s.width * 0.7f},
                  {kGrille, kDark, kDark, kDark, kDark, kDark});
            break;
    }
    return b.Build();
}

formats::EmdFile BuildWheel(const CarShape& s, const std::string& atlas) {
    MeshBuilder b;
    b.UseMaterial(b.AddMaterial(atlas));
    b.BeginObject("wheel");
    UvRect rim = wheel_atlas::Rim(s.rimStyle);
    UvRect inner = wheel_atlas::kInner;
    // Axis z through the origin, so the wheel turns about the mesh's local z; it has 16 sides,
    // against 12 for spares.
    b.Cylinder({0, 0, 0}, 'z', s.wheelRadius, s.wheelWidth, 16, wheel_atlas::kTread, &rim, &inner);
    // A hub that stands out of the rim.
    b.Cylinder({0, 0, s.wheelWidth / 2 + 0.02f}, 'z', s.wheelRadius * 0.22f, 0.05f, 8,
               wheel_atlas::kInner, &rim, nullptr);
    return b.Build();
}

}  // namespace content
