/*
 * Generates the scenery meshes for the three themes, the shared props, the start arch and three
 * sky domes. Each mesh is a lambda handed to Save, which runs it on a fresh MeshBuilder and writes
 * the result under Meshes/. Inside a lambda, Mat adds a textured material and makes it current; it
 * stays current for all later geometry until the next Mat, while BeginObject starts a new named
 * part. Helpers such as Tree, Rock, Fence, Gable, Roof and Column add sized parts, so several
 * meshes reuse them with different numbers and seeds. Boxes and cylinders are centred at half
 * their height above y = 0, so each piece stands on the ground or on the piece below it.
 */
#include <cmath>
#include <functional>

#include "generator.h"
#include "meshes/mesh_builder.h"
#include "meshes/primitives.h"

namespace content {
namespace {

// One default rectangle, shared by every part that takes no cropped or repeated texture area.
const UvRect kAll;
constexpr float kPi = 3.14159265f;

using Shape = std::function<void(MeshBuilder&)>;

// The shape runs once, right away, on a builder that exists only for this call. Lambdas can
// therefore capture locals by reference.
void Save(ContentOutput& out, const std::string& name, const Shape& shape) {
    MeshBuilder b;
    shape(b);
    SaveMesh(out, "Meshes/" + name, b.Build());
}

// Makes the new material current for all geometry that follows in this builder. Callers here
// ignore the returned index.
int Mat(MeshBuilder& b, const std::string& texture) {
    int m = b.AddMaterial(texture);
    b.UseMaterial(m);
    return m;
}

// The trunk is centred at 0.22·height and is 0.44·height long, so it runs from the ground to
// 0.44·height. The crown is either round blobs or stacked cones. Each layer gets the seed plus its
// index, so no two layers share a seed.
void Tree(MeshBuilder& b, float height, float crown, int layers, unsigned seed, bool round) {
    Mat(b, "bark.jpg");
    b.BeginObject("trunk");
    b.Cylinder({0, height * 0.22f, 0}, 'y', height * 0.035f, height * 0.44f, 7, kAll, nullptr,
               nullptr, true, height * 0.05f);
    Mat(b, "foliage.jpg");
    b.BeginObject("crown");
    // Round crown: each layer is turned 2.1 radians from the last at 0.35·crown off the axis, and
    // rises 0.12·height. The radius alternates between 0.55 and 0.65 of crown. For the oak (height
    // 9, crown 3.6, four layers), centres sit at y 4.95, 6.03, 7.11 and 8.19 with radii 1.98 and
    // 2.34 in turn.
    if (round) {
        for (int i = 0; i < layers; ++i) {
            float a = float(i) * 2.1f;
            float r = crown * (0.55f + 0.1f * float(i % 2));
            Vec3 c{std::cos(a) * crown * 0.35f, height * (0.55f + 0.12f * float(i)),
                   std::sin(a) * crown * 0.35f};
            b.Lathe(c,
                    {{0.0f, -r}, {r * 0.8f, -r * 0.55f}, {r, 0}, {r * 0.8f, r * 0.55f}, {0.0f, r}},
                    9, kAll, 0.35f, seed + unsigned(i));
        }
    } else {
        // Cone crown: bases climb from 0.25·height by 0.6·height/layers, and each radius drops by
        // 22% of crown, so radii stay positive only for up to five layers. For the pine (height
        // 11, crown 3, four layers): bases at 2.75, 4.4, 6.05 and 7.7, radii 3, 2.34, 1.68 and
        // 1.02.
        for (int i = 0; i < layers; ++i) {
            float y0 = height * (0.25f + 0.6f * float(i) / float(layers));
            float r = crown * (1.0f - 0.22f * float(i));
            b.Lathe({0, y0, 0}, {{r * 0.3f, 0}, {r, height * 0.06f}, {0.0f, height * 0.38f}}, 9,
                    kAll, 0.25f, seed + unsigned(i));
        }
    }
}

// The profile runs from a base radius of 0.6·size to a closed point at size. The centre is lowered
// by 0.15·size, so the rock spans y −0.15·size to 0.85·size and its foot sinks into the ground.
void Rock(MeshBuilder& b, const std::string& texture, float size, unsigned seed) {
    Mat(b, texture);
    b.BeginObject("rock");
    b.Lathe({0, -size * 0.15f, 0},
            {{size * 0.6f, 0},
             {size, size * 0.25f},
             {size * 0.85f, size * 0.6f},
             {size * 0.45f, size * 0.9f},
             {0.0f, size}},
            8, kAll, 0.6f, seed);
}

void Fence(MeshBuilder& b, const std::string& texture, float length, int rails, float height) {
    Mat(b, texture);
    b.BeginObject("fence");
    // One post per two units of length, plus one, spread evenly from end to end. A length of 6
    // gives 4 posts at x −3, −1, 1 and 3.
    const int posts = int(length / 2.0f) + 1;
    for (int i = 0; i < posts; ++i) {
        float x = -length / 2 + length * float(i) / float(posts - 1);
        b.Box({x, height / 2, 0}, {0.18f, height, 0.18f}, UvRect{0, 0, 0.2f, 1});
    }
    for (int r = 0; r < rails; ++r) {
        // Rails are spread from 0.35 to 0.9 of the height. The max(1, …) keeps a single rail from
        // dividing by zero and places it at 0.35·height. For fence_wood (height 1.3, two rails): y
        // 0.455 and 1.17.
        float y = height * (0.35f + 0.55f * float(r) / float(std::max(1, rails - 1)));
        b.Box({0, y, 0.12f}, {length, 0.16f, 0.06f}, UvRect{0, 0, 1, 0.2f});
    }
}

// Fills the triangles between the wall tops and the ridge at both z ends. It takes the same w, d,
// wall and ridge as Roof, so its apex meets the roof's ridge line.
void Gable(MeshBuilder& b, float w, float d, float wall, float ridge, const UvRect& uv) {
    // Triangular gable ends at +-z and a pitched roof.
    for (float z : {-d / 2, d / 2})
        b.FlatTriangle({-w / 2, wall, z}, {w / 2, wall, z}, {0, ridge, z}, uv.At(0, 1), uv.At(1, 1),
                       uv.At(0.5f, 0), {0, 0, z});
}

void Roof(MeshBuilder& b, float w, float d, float wall, float ridge, float overhang,
          const UvRect& uv) {
    // The eave is lowered so that the overhang continues the slope from wall to ridge. For the
    // barn (w 9, wall 5, ridge 8, overhang 0.5) the slope is 3/4.5, so the eave sits at 5 − 0.333
    // = 4.667, with x = 5 and z = 6.5.
    const float x = w / 2 + overhang, z = d / 2 + overhang,
                eave = wall - overhang * (ridge - wall) / (w / 2);
    // The two upper slopes, one on each side of the ridge, each facing outward and upward.
    b.Quad({-x, eave, -z}, {-x, eave, z}, {0, ridge, z}, {0, ridge, -z}, uv, {-1, 1, 0});
    b.Quad({x, eave, z}, {x, eave, -z}, {0, ridge, -z}, {0, ridge, z}, uv, {1, 1, 0});
    // Underside so the roof is not see-through from below.
    b.Quad({-x, eave - 0.05f, z}, {-x, eave - 0.05f, -z}, {0, ridge - 0.05f, -z},
           {0, ridge - 0.05f, z}, uv, {1, -1, 0});
    // Each underside quad lists its corners in reverse order and takes the negated direction, 0.05
    // below its slope.
    b.Quad({x, eave - 0.05f, -z}, {x, eave - 0.05f, z}, {0, ridge - 0.05f, z},
           {0, ridge - 0.05f, -z}, uv, {-1, -1, 0});
}

// A plinth box spans 0 to 0.5. The shaft starts on top of it and its length is the height less 1,
// scaled by broken. A whole column (broken ≥ 1) gets a capital box in the top 0.5. A broken one
// gets a thin 0.2 drum with a cropped centre cap instead.
void Column(MeshBuilder& b, float height, float broken) {
    Mat(b, "marble.jpg");
    b.BeginObject("column");
    b.Box({0, 0.25f, 0}, {1.6f, 0.5f, 1.6f}, kAll);
    // Height 7 gives a shaft of 6 (0.5 to 6.5) when whole, and 2.7 (0.5 to 3.2) at broken = 0.45.
    // The side rectangle's u runs to 2, so the texture repeats twice around.
    float shaft = (height - 1.0f) * broken;
    b.Cylinder({0, 0.5f + shaft / 2, 0}, 'y', 0.55f, shaft, 12, UvRect{0, 0, 2, 1}, nullptr,
               nullptr, false, 0.62f);
    if (broken >= 1.0f) {
        b.Box({0, height - 0.25f, 0}, {1.7f, 0.5f, 1.7f}, kAll);
    } else {
        UvRect top{0.4f, 0.4f, 0.6f, 0.6f};
        // The drum is centred 0.1 above the break, so it sits from 3.2 to 3.4 on the 0.45 column.
        // Its top cap uses only the centre fifth of the picture.
        b.Cylinder({0, 0.5f + shaft + 0.1f, 0}, 'y', 0.5f, 0.2f, 12, kAll, &top, nullptr, false,
                   0.55f);
    }
}

}  // namespace

void GenerateScenery(const ContentOptions& /*options*/, ContentOutput& out) {
    // Countryside.
    Save(out, "tree_oak.emd", [](MeshBuilder& b) { Tree(b, 9, 3.6f, 4, 1, true); });
    Save(out, "tree_pine.emd", [](MeshBuilder& b) { Tree(b, 11, 3.0f, 4, 2, false); });
    Save(out, "bush.emd", [](MeshBuilder& b) {
        Mat(b, "foliage.jpg");
        b.BeginObject("bush");
        for (int i = 0; i < 3; ++i)
            b.Lathe({float(i - 1) * 0.9f, 0, float(i % 2) * 0.5f},
                    {{0.8f, 0}, {1.2f, 0.6f}, {0.7f, 1.3f}, {0.0f, 1.6f}}, 8, kAll, 0.4f,
                    7u + unsigned(i));
    });
    Save(out, "rock_grey.emd", [](MeshBuilder& b) { Rock(b, "rock.jpg", 2.2f, 3); });
    Save(out, "fence_wood.emd", [](MeshBuilder& b) { Fence(b, "wood.jpg", 6, 2, 1.3f); });
    Save(out, "barn.emd", [](MeshBuilder& b) {
        Mat(b, "planks.jpg");
        b.BeginObject("walls");
        b.Box({0, 2.5f, 0}, {9, 5, 12}, kAll);
        // Walls are centred at 2.5 and are 5 high, 12 deep. The gable and roof take wall 5 and
        // ridge 8 so they sit on the wall tops.
        Gable(b, 9, 12, 5, 8, kAll);
        Mat(b, "roof_tin.jpg");
        b.BeginObject("roof");
        Roof(b, 9, 12, 5, 8, 0.5f, kAll);
        Mat(b, "wood.jpg");
        b.BeginObject("door");
        // Centred 0.02 past the front wall face at z = 6. The 0.1-thick door stands 0.07 proud of
        // the wall, so the two faces do not overlap.
        b.Box({0, 1.8f, 6.02f}, {3.2f, 3.6f, 0.1f}, kAll);
    });
    Save(out, "hay_bale.emd", [](MeshBuilder& b) {
        Mat(b, "hay.jpg");
        b.BeginObject("bale");
        UvRect end{0.0f, 0.0f, 0.5f, 0.5f};
        // Lying along z, with its radius equal to its centre height, so it rests on the ground.
        // The curved side uses the right half of the texture; both ends use the quarter from 0 to
        // 0.5 in u and v.
        b.Cylinder({0, 0.75f, 0}, 'z', 0.75f, 1.4f, 12, UvRect{0.5f, 0, 1, 1}, &end, &end);
    });
    // Wild west.
    Save(out, "cactus.emd", [](MeshBuilder& b) {
        Mat(b, "cactus.jpg");
        b.BeginObject("cactus");
        b.Cylinder({0, 2.5f, 0}, 'y', 0.45f, 5, 8, kAll, nullptr, nullptr);
        // Latitudes 0 to 90 give the upper half of a sphere, capping the trunk, which runs from 0
        // to 5.
        b.Sphere({0, 5, 0}, {0.45f, 0.45f, 0.45f}, 8, 4, kAll, 0, 90);
        // The left arm (side −1) branches at 3.0 and the right at 2.2. The x-cylinder of length 1,
        // centred 0.8 out, reaches 1.3 from the axis. The upright then rises from h to h + 1.8 at
        // 1.2 out and gets a half-sphere cap.
        for (float side : {-1.0f, 1.0f}) {
            float h = side > 0 ? 2.2f : 3.0f;
            b.Cylinder({side * 0.8f, h, 0}, 'x', 0.3f, 1.0f, 7, kAll, nullptr, nullptr);
            b.Cylinder({side * 1.2f, h + 0.9f, 0}, 'y', 0.3f, 1.8f, 7, kAll, nullptr, nullptr);
            b.Sphere({side * 1.2f, h + 1.8f, 0}, {0.3f, 0.3f, 0.3f}, 7, 3, kAll, 0, 90);
        }
    });
    Save(out, "cactus_small.emd", [](MeshBuilder& b) {
        Mat(b, "cactus.jpg");
        b.BeginObject("cactus");
        for (int i = 0; i < 4; ++i) {
            float a = float(i) * 1.7f;
            // Four stems at angles 0, 1.7, 3.4 and 5.1 radians, 0.4 from the centre. Each stem is
            // 0.2 taller than the last.
            b.Lathe({std::cos(a) * 0.4f, 0, std::sin(a) * 0.4f},
                    {{0.3f, 0},
                     {0.35f, 0.5f},
                     {0.25f, 1.0f + 0.2f * float(i)},
                     {0.0f, 1.3f + 0.2f * float(i)}},
                    7, kAll);
        }
    });
    Save(out, "water_tower.emd", [](MeshBuilder& b) {
        Mat(b, "wood.jpg");
        b.BeginObject("legs");
        for (int i = 0; i < 4; ++i) {
            // Bits 0 and 1 of i pick the x and z signs, giving the four corners (±2.2, ±2.2). Each
            // leg runs from 0 to 7.
            float x = (i % 2 ? 1.0f : -1.0f) * 2.2f, z = (i / 2 ? 1.0f : -1.0f) * 2.2f;
            b.Box({x, 3.5f, z}, {0.35f, 7, 0.35f}, kAll);
        }
        b.Box({0, 3.0f, 2.2f}, {4.4f, 0.2f, 0.2f}, kAll);
        b.Box({0, 3.0f, -2.2f}, {4.4f, 0.2f, 0.2f}, kAll);
        Mat(b, "planks.jpg");
        b.BeginObject("tank");
        UvRect lid{0.3f, 0.3f, 0.4f, 0.4f};
        // The tank is centred at 9 and is 4 long, so it sits on the leg tops from 7 to 11. One cap
        // takes the centre square of the picture as a lid; the other is null.
        b.Cylinder({0, 9, 0}, 'y', 3.0f, 4, 14, UvRect{0, 0, 3, 1}, nullptr, &lid);
        Mat(b, "roof_tin.jpg");
        b.BeginObject("roof");
        // A cone from radius 3.3 at the tank top to a point 1.6 higher, overhanging the tank's
        // radius of 3 by 0.3.
        b.Lathe({0, 11, 0}, {{3.3f, 0}, {0.0f, 1.6f}}, 14, kAll);
    });
    Save(out, "shack.emd", [](MeshBuilder& b) {
        Mat(b, "planks.jpg");
        b.BeginObject("walls");
        b.Box({0, 1.6f, 0}, {6, 3.2f, 5}, kAll);
        Gable(b, 6, 5, 3.2f, 4.4f, kAll);
        Mat(b, "roof_tin.jpg");
        b.BeginObject("roof");
        // With w 6, wall 3.2, ridge 4.4 and overhang 0.4, the eave drops to 3.2 − 0.4·1.2/3 =
        // 3.04.
        Roof(b, 6, 5, 3.2f, 4.4f, 0.4f, kAll);
        Mat(b, "wood.jpg");
        b.BeginObject("porch");
        // The porch spans z 2.5 to 4.3, so it starts at the front wall face (depth 5, half 2.5).
        b.Box({0, 0.15f, 3.4f}, {6, 0.3f, 1.8f}, kAll);
    });
    Save(out, "rock_red.emd", [](MeshBuilder& b) { Rock(b, "rock_red.jpg", 4.0f, 5); });
    Save(out, "fence_ranch.emd", [](MeshBuilder& b) { Fence(b, "wood.jpg", 8, 3, 1.5f); });
    Save(out, "barrel.emd", [](MeshBuilder& b) {
        Mat(b, "barrel.jpg");
        b.BeginObject("barrel");
        UvRect top{0.5f, 0.0f, 1.0f, 0.5f};
        // The side uses the left half of the texture; both ends use the top-right quarter.
        b.Cylinder({0, 0.6f, 0}, 'y', 0.45f, 1.2f, 12, UvRect{0, 0, 0.5f, 1}, &top, &top);
    });
    // Greek hills.
    Save(out, "column.emd", [](MeshBuilder& b) { Column(b, 7, 1.0f); });
    Save(out, "column_broken.emd", [](MeshBuilder& b) { Column(b, 7, 0.45f); });
    Save(out, "ruin_arch.emd", [](MeshBuilder& b) {
        // Column(b, 6, 1) gives a shaft from 0.5 to 5.5 and a capital from 5.5 to 6. The second
        // column below repeats those numbers by hand at x = 5, still in marble, because Mat is not
        // called again.
        Column(b, 6, 1.0f);
        b.BeginObject("second");
        b.Box({5, 0.25f, 0}, {1.6f, 0.5f, 1.6f}, kAll);
        b.Cylinder({5, 3.0f, 0}, 'y', 0.55f, 5.0f, 12, UvRect{0, 0, 2, 1}, nullptr, nullptr, false,
                   0.62f);
        b.Box({5, 5.75f, 0}, {1.7f, 0.5f, 1.7f}, kAll);
        b.BeginObject("lintel");
        // The lintel is centred at 6.4 and is 0.8 high, so it rests on both capitals at 6.0. It
        // spans x −1.1 to 6.1, covering the capitals at −0.85..0.85 and 4.15..5.85.
        b.Box({2.5f, 6.4f, 0}, {7.2f, 0.8f, 1.6f}, kAll);
    });
    Save(out, "tree_cypress.emd", [](MeshBuilder& b) {
        Mat(b, "bark.jpg");
        b.BeginObject("trunk");
        b.Cylinder({0, 0.6f, 0}, 'y', 0.2f, 1.2f, 6, kAll, nullptr, nullptr);
        Mat(b, "foliage_dark.jpg");
        b.BeginObject("crown");
        b.Lathe({0, 0.8f, 0}, {{0.6f, 0}, {1.1f, 2.0f}, {0.9f, 5.5f}, {0.4f, 8.0f}, {0.0f, 9.0f}},
                9, kAll, 0.2f, 9);
    });
    Save(out, "tree_olive.emd", [](MeshBuilder& b) { Tree(b, 5.5f, 3.2f, 3, 11, true); });
    Save(out, "stone_wall.emd", [](MeshBuilder& b) {
        Mat(b, "stone_wall.jpg");
        b.BeginObject("wall");
        // The u and v ranges are half the box's length and height, so the texture repeats once
        // every two units. The coping box below keeps the same density (3 → 1.5, 0.3 → 0.15).
        b.Box({0, 0.6f, 0}, {8, 1.2f, 0.8f}, UvRect{0, 0, 4, 0.6f});
        b.Box({2.5f, 1.35f, 0}, {3, 0.3f, 0.7f}, UvRect{0, 0, 1.5f, 0.15f});
    });
    Save(out, "amphora.emd", [](MeshBuilder& b) {
        Mat(b, "terracotta.jpg");
        b.BeginObject("amphora");
        b.Lathe({0, 0, 0},
                {{0.0f, 0},
                 {0.2f, 0.05f},
                 {0.45f, 0.5f},
                 {0.5f, 0.9f},
                 {0.3f, 1.3f},
                 {0.15f, 1.5f},
                 {0.2f, 1.65f},
                 {0.0f, 1.66f}},
                12, kAll);
    });
    // Shared: loose objects and the start.
    Save(out, "tyre_stack.emd", [](MeshBuilder& b) {
        Mat(b, "wheels.jpg");
        b.BeginObject("tyres");
        UvRect inner{0.02f, 0.02f, 0.1f, 0.1f};
        // Three tyres 0.4 high, centred at 0.2, 0.6 and 1.0, stacked without gaps from 0 to 1.2.
        // The caps use a small patch near the texture's corner.
        for (int i = 0; i < 3; ++i)
            b.Cylinder({0, 0.2f + 0.4f * float(i), 0}, 'y', 0.6f, 0.4f, 14, UvRect{0, 0, 0.5f, 1},
                       &inner, &inner);
    });
    Save(out, "crate.emd", [](MeshBuilder& b) {
        Mat(b, "crate.jpg");
        b.BeginObject("crate");
        b.Box({0, 0.6f, 0}, {1.2f, 1.2f, 1.2f}, kAll);
    });
    Save(out, "start_arch.emd", [](MeshBuilder& b) {
        Mat(b, "metal.jpg");
        b.BeginObject("posts");
        // The arch spans local x: the race turns the start line by the road's
        // heading + 90 degrees, which lays local x across the road.
        for (float x : {-10.0f, 10.0f}) b.Box({x, 4, 0}, {0.8f, 8, 0.8f}, kAll);
        Mat(b, "start_banner.jpg");
        b.BeginObject("banner");
        // The banner is 20.8 wide, which is 20 plus one post width, so it spans x −10.4 to 10.4
        // and ends flush with the posts' outer faces. Centred at 7.2 and 1.6 high, its top meets
        // the post tops at 8. Two of the six face rectangles show the whole picture; the other
        // four show only a small corner.
        b.Box({0, 7.2f, 0}, {20.8f, 1.6f, 0.4f},
              {UvRect{0, 0, 0.1f, 0.1f}, UvRect{0, 0, 0.1f, 0.1f}, UvRect{0, 0, 0.1f, 0.1f},
               UvRect{0, 0, 0.1f, 0.1f}, UvRect{0, 0, 1, 1}, UvRect{0, 0, 1, 1}});
        Mat(b, "chequer.jpg");
        b.BeginObject("line");
        // The line is raised 0.03 above the ground and is 1.6 deep. A u range of 10 over 20 units
        // repeats the chequer ten times across.
        b.Quad({-10, 0.03f, -0.8f}, {10, 0.03f, -0.8f}, {10, 0.03f, 0.8f}, {-10, 0.03f, 0.8f},
               UvRect{0, 0, 10, 1}, {0, 1, 0});
    });
    const char* skies[3] = {"sky_countryside", "sky_west", "sky_greece"};
    for (const char* sky : skies)
        Save(out, std::string(sky) + ".emd", [&](MeshBuilder& b) {
            Mat(b, std::string(sky) + ".jpg");
            // A whole flattened sphere round the eye: the horizon at its equator
            // (v = 0.5 of the picture), haze below it where no ground reaches.
            b.BeginObject("dome");
            b.Sphere({0, 0, 0}, {500, 250, 500}, 32, 16, UvRect{0, 0, 1, 1}, -90, 90, true);
        });
    (void)kPi;
}

}  // namespace content
