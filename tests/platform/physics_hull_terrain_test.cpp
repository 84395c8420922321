// Boxes against the grid terrain: the contacts come from the exact triangles
// under the box, so a box rests on the triangle that holds it, not on its
// neighbour's plane, and steep ground stops it as a wall would.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/physics_fixture.h"

namespace {

constexpr PhysV3 kCarBox = {2, 1, 4};
constexpr float kCarMass = 1200;

PhysV3 Normalised(PhysV3 v) {
    return v * (1 / Length(v));
}

// One big cell raised at its (c+1, r+1) corner: its two triangles slope
// differently, and which two depends on the split.
struct CreasedCell {
    static constexpr float kCell = 12, kRise = 1.5f;
    TestTerrain terrain{4, 4, kCell, kCell, 0, false};
    explicit CreasedCell(bool anti) {
        terrain.antiDiagonal.assign(9, anti ? 1 : 0);
        terrain.Height(2, 2) = kRise;
    }
    // A point of the cell (1, 1) at fractions u along its columns, w along its rows.
    PhysV3 At(float u, float w) const {
        const PhysV3 o = terrain.Vertex(1, 1);
        return {o.x + u * kCell, 0, o.z - w * kCell};
    }
};

TEST(PhysHullTerrain, CarBoxDroppedOnASlopeRestsOnItsTriangleWithoutSinking) {
    struct Case {
        const char* name;
        bool anti;
        float u, w;            // where in the cell the box is dropped
        int a[2], b[2], c[2];  // the triangle under it (grid c, r)
    };
    const Case cases[] = {
        {"main split, triangle rising along the columns",
         false,
         0.3f,
         0.75f,
         {1, 2},
         {1, 1},
         {2, 2}},
        {"main split, triangle rising along the rows", false, 0.75f, 0.3f, {2, 2}, {1, 1}, {2, 1}},
        {"anti-diagonal split, the raised triangle", true, 0.68f, 0.68f, {2, 1}, {2, 2}, {1, 2}},
        {"anti-diagonal split, the flat triangle", true, 0.3f, 0.3f, {1, 1}, {2, 1}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreasedCell cell(c.anti);
        auto sim = MakeSimulator();
        ASSERT_TRUE(cell.terrain.Install(*sim, true));
        const PhysV3 a = cell.terrain.Vertex(c.a[0], c.a[1]);
        const PhysV3 normal = Normalised(Cross(cell.terrain.Vertex(c.b[0], c.b[1]) - a,
                                               cell.terrain.Vertex(c.c[0], c.c[1]) - a));
        const PhysV3 up = normal.y > 0 ? normal : -normal;
        PhysV3 start = cell.At(c.u, c.w);
        start.y = 3;
        PhysRigidBody* car = AddBox(*sim, kCarBox, kCarMass, start);
        sim->Advance(4.0f);

        const PhysT3 t = car->GetTransform();
        // Centre half the box's height above the plane of its own triangle.
        EXPECT_NEAR(Dot(t.pos - a, up), kCarBox.y / 2, 0.03f);
        EXPECT_GT(Dot(t.rot.axis[1], up), 0.999f);  // lies flat on it
        EXPECT_NEAR(t.pos.x, start.x, 0.3f);
        EXPECT_NEAR(t.pos.z, start.z, 0.3f);
        EXPECT_LT(Length(car->GetVelocity()), 0.02f);
    }
}

TEST(PhysHullTerrain, CarBoxDrivenIntoASteepBankIsStopped) {
    // Flat ground with a bank rising 6 over one 2-unit cell (72 degrees) and
    // a plateau behind it, crossed on every split.
    for (const bool anti : {false, true}) {
        SCOPED_TRACE(anti ? "anti-diagonal split" : "main split");
        TestTerrain terrain(21, 9, 2, 2, 0, anti);
        for (int r = 0; r < 9; ++r)
            for (int col = 13; col < 21; ++col) terrain.Height(col, r) = 6;
        auto sim = MakeSimulator();
        ASSERT_TRUE(terrain.Install(*sim, true));
        const float bankFoot = terrain.Vertex(12, 0).x;
        PhysRigidBody* car = AddBox(*sim, kCarBox, kCarMass, {bankFoot - 6, 0.5f, 0.4f});
        car->SetRotation(RotationY(-1.5707963f));  // long side along +x
        car->SetVelocity({14, 0, 0});
        sim->Advance(3.0f);

        const PhysT3 t = car->GetTransform();
        // The nose (2 ahead of the centre) stops at the foot of the bank.
        EXPECT_LT(t.pos.x, bankFoot - 1.5f);
        EXPECT_GT(t.pos.x, bankFoot - 6);
        EXPECT_LT(t.pos.y, 1.5f);  // not lifted onto the plateau
        EXPECT_GT(t.pos.y, 0.3f);  // nor pushed into the ground
        EXPECT_LT(car->GetVelocity().x, 0.5f);
    }
}

TEST(PhysHullTerrain, PeakBetweenTheCornersHoldsTheBoxUp) {
    // A single raised vertex under the middle of a wide slab: the corners all
    // hang in the air, only the vertex inside the box can hold it.
    TestTerrain terrain(9, 9, 2, 2, 0, false);
    terrain.Height(4, 4) = 1.0f;
    auto sim = MakeSimulator();
    ASSERT_TRUE(terrain.Install(*sim, true));
    const PhysV3 peak = terrain.Vertex(4, 4);
    PhysRigidBody* slab = AddBox(*sim, {3.6f, 0.4f, 3.6f}, 50, {peak.x, 1.6f, peak.z});
    // Step by step: falling through, the peak would be inside for a few steps.
    float deepest = 0;
    for (int step = 0; step < 320; ++step) {
        sim->Advance(kPhysStep, 1);
        const PhysT3 t = slab->GetTransform();
        const PhysV3 d = peak - t.pos;
        const float room[3] = {1.8f - std::fabs(Dot(d, t.rot.axis[0])),
                               0.2f - std::fabs(Dot(d, t.rot.axis[1])),
                               1.8f - std::fabs(Dot(d, t.rot.axis[2]))};
        const float inside = std::fmin(room[0], std::fmin(room[1], room[2]));
        deepest = std::fmax(deepest, inside);
    }
    EXPECT_LT(deepest, 0.05f) << "the peak went into the slab";
    EXPECT_GT(slab->GetTransform().pos.y, 0.3f);
}

TEST(PhysHullTerrain, BodiesOfSeveralPartsRestOnTheirLowestPart) {
    // Each part meets the ground at its own place in the body: a car's
    // chassis and cabin rest on the chassis, and on the cabin upside down.
    struct Part {
        PhysV3 size, offset;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
        bool upsideDown;
        float restHeight;  // of the body's origin above the ground
    };
    const std::vector<Part> car = {{{2, 0.6f, 4}, {0, 0, 0}}, {{1.6f, 0.6f, 2}, {0, 0.6f, -0.5f}}};
    std::vector<Part> cross;
    for (PhysV3 at : {PhysV3{0, 0, 0}, {1.2f, 0, 0}, {-1.2f, 0, 0}, {0, 0, 1.2f}, {0, 0, -1.2f}})
        cross.push_back({{1, 0.5f, 1}, at});
    const Case cases[] = {
        {"one box", {{{2, 1, 4}, {0, 0, 0}}}, false, 0.5f},
        {"chassis and cabin", car, false, 0.3f},
        {"chassis and cabin upside down", car, true, 0.9f},
        {"five boxes", cross, false, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTerrain terrain(9, 9, 3, 3, 0, false);
        auto sim = MakeSimulator();
        ASSERT_TRUE(terrain.Install(*sim, true));
        const PhysV3 middle = terrain.Vertex(4, 4);
        PhysRigidBody* body = sim->CreateRigidBody();
        for (const Part& part : c.parts) {
            PhysGeometry* g = body->AddGeometry();
            g->SetBoxSize(part.size);
            PhysT3 t;
            t.pos = part.offset;
            g->SetTransform(t);
        }
        body->UpdateBoundingInfo();
        body->SetInertiaTensor(PhysBoxInertiaTensor(PhysV3{2, 1, 4}, kCarMass));
        body->SetMass(kCarMass);
        body->SetPos({middle.x, 2.5f, middle.z});
        if (c.upsideDown) {
            PhysM3 flipped;  // half a turn about z
            flipped.axis[0] = {-1, 0, 0};
            flipped.axis[1] = {0, -1, 0};
            flipped.axis[2] = {0, 0, 1};
            body->SetRotation(flipped);
        }
        sim->Advance(4.0f);

        const PhysT3 t = body->GetTransform();
        EXPECT_NEAR(t.pos.y, c.restHeight, 0.03f);
        EXPECT_GT(std::fabs(t.rot.axis[1].y), 0.999f);  // lies flat
        EXPECT_NEAR(t.pos.x, middle.x, 0.3f);
        EXPECT_NEAR(t.pos.z, middle.z, 0.3f);
        EXPECT_LT(Length(body->GetVelocity()), 0.02f);
    }
}

}  // namespace
