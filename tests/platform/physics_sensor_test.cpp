#include <gtest/gtest.h>

#include <cmath>

#include "support/physics_fixture.h"

namespace {

// A body with no shape and one downward one-unit sensor; the sensor reads the
// world at the body's place on the next step.
struct Probe {
    PhysRigidBody* body;
    PhysSensor* sensor;
};

Probe AddProbe(PhysSimulator& sim, PhysV3 pos, PhysV3 linePos = {}, PhysV3 line = {0, -1, 0}) {
    Probe probe;
    probe.body = sim.CreateRigidBody();
    probe.sensor = probe.body->AddSensor();
    probe.sensor->SetLineSensor(linePos, line);
    probe.body->UpdateBoundingInfo();
    probe.body->SetPos(pos);
    return probe;
}

void ExpectNear(PhysV3 actual, PhysV3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Height inside one cell from its corners, over the triangle the split picks;
// (u, w) run from corner (c, r) towards (c+1, r+1).
float CellHeight(const float h[4], bool anti, float u, float w) {
    const float h00 = h[0], h10 = h[1], h01 = h[2], h11 = h[3];
    if (!anti) {
        return u >= w ? h00 + u * (h10 - h00) + w * (h11 - h10)
                      : h00 + w * (h01 - h00) + u * (h11 - h01);
    }
    return u + w <= 1 ? h00 + u * (h10 - h00) + w * (h01 - h00)
                      : h11 + (1 - u) * (h01 - h11) + (1 - w) * (h10 - h11);
}

struct GroundCase {
    const char* name;
    float corners[4];  // heights of (c,r), (c+1,r), (c,r+1), (c+1,r+1)
    bool anti;
    float u, w;  // place in the cell
};

// Uneven corners make the two triangles of a cell differ, so picking the
// wrong one (or the wrong split) shows in the depth and the normal.
const GroundCase kGroundCases[] = {
    {"flat", {2, 2, 2, 2}, false, 0.3f, 0.6f},
    {"flat anti-diagonal", {2, 2, 2, 2}, true, 0.7f, 0.6f},
    {"slope, main split, upper triangle", {0, 1, 0.5f, -0.5f}, false, 0.8f, 0.2f},
    {"slope, main split, lower triangle", {0, 1, 0.5f, -0.5f}, false, 0.2f, 0.8f},
    {"slope, anti split, first triangle", {0, 1, 0.5f, -0.5f}, true, 0.2f, 0.3f},
    {"slope, anti split, second triangle", {0, 1, 0.5f, -0.5f}, true, 0.7f, 0.9f},
    {"on the main diagonal", {0, 1, 0.5f, 3}, false, 0.5f, 0.5f},
    {"on the anti-diagonal", {0, 1, 0.5f, 3}, true, 0.5f, 0.5f},
    {"steep plane", {0, 3, 2, 5}, false, 0.25f, 0.5f},
};

TEST(PhysSensor, ReportsDepthNormalAndContactOverEveryTriangleOfACell) {
    for (const bool withGrid : {true, false}) {
        for (const GroundCase& g : kGroundCases) {
            SCOPED_TRACE(std::string(g.name) + (withGrid ? " (grid)" : " (mesh)"));
            auto sim = MakeSimulator({0, 0, 0});
            // Non-square cells catch swapped axes; the tested cell is (1, 1).
            TestTerrain terrain(4, 4, 2.0f, 3.0f, 0.0f, g.anti);
            terrain.Height(1, 1) = g.corners[0];
            terrain.Height(2, 1) = g.corners[1];
            terrain.Height(1, 2) = g.corners[2];
            terrain.Height(2, 2) = g.corners[3];
            ASSERT_TRUE(terrain.Install(*sim, withGrid));

            const PhysV3 corner = terrain.Vertex(1, 1);
            const float x = corner.x + g.u * 2.0f, z = corner.z - g.w * 3.0f;
            const float ground = CellHeight(g.corners, g.anti, g.u, g.w);
            Probe probe = AddProbe(*sim, {x, ground + 0.3f, z});
            sim->Advance(kPhysStep, 1);

            EXPECT_NEAR(probe.sensor->GetDetectDepth(), 0.7f, 1e-4f);
            ExpectNear(probe.sensor->GetDetectContactPoint(), {x, ground, z}, 1e-4f);
            EXPECT_TRUE(probe.sensor->DetectsTerrain());
            EXPECT_EQ(probe.sensor->GetDetectRigidBody(), nullptr);

            // The normal is the ground's: unit, upward, and its slope matches
            // the height change along x and z.
            const PhysV3 n = probe.sensor->GetDetectNormal();
            EXPECT_NEAR(Length(n), 1.0f, 1e-4f);
            EXPECT_GT(n.y, 0.0f);
            const float e = 0.01f;
            const float du = e / 2.0f, dw = e / 3.0f;
            const float slopeX = (CellHeight(g.corners, g.anti, g.u + du, g.w) -
                                  CellHeight(g.corners, g.anti, g.u - du, g.w)) /
                                 (2 * e);
            const float slopeZ = -(CellHeight(g.corners, g.anti, g.u, g.w + dw) -
                                   CellHeight(g.corners, g.anti, g.u, g.w - dw)) /
                                 (2 * e);
            if (std::fabs(g.u - g.w) > 0.05f && std::fabs(g.u + g.w - 1) > 0.05f) {
                EXPECT_NEAR(-n.x / n.y, slopeX, 1e-3f);
                EXPECT_NEAR(-n.z / n.y, slopeZ, 1e-3f);
            }
        }
    }
}

TEST(PhysSensor, LineThatTouchesNothingReportsZero) {
    struct Case {
        const char* name;
        PhysV3 pos;
    };
    const Case cases[] = {
        {"too high above the ground", {0.5f, 1.2f, 0.5f}},
        {"beside the terrain", {50, 0.5f, 0}},
        {"under the ground", {0.5f, -0.5f, 0.5f}},
    };
    for (const bool withGrid : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withGrid ? " (grid)" : " (mesh)"));
            auto sim = MakeSimulator({0, 0, 0});
            TestTerrain terrain(5, 5, 2.0f, 2.0f, 0.0f, false);
            ASSERT_TRUE(terrain.Install(*sim, withGrid));
            Probe probe = AddProbe(*sim, c.pos);
            sim->Advance(kPhysStep, 1);
            EXPECT_EQ(probe.sensor->GetDetectDepth(), 0.0f);
            EXPECT_FALSE(probe.sensor->DetectsTerrain());
            EXPECT_EQ(Length(probe.sensor->GetDetectNormal()), 0.0f);
        }
    }
}

TEST(PhysSensor, LineFollowsTheBodyTransform) {
    auto sim = MakeSimulator({0, 0, 0});
    TestTerrain terrain(5, 5, 2.0f, 2.0f, 1.0f, false);
    ASSERT_TRUE(terrain.Install(*sim, true));
    // Body x axis points down, body y axis along world +x: the body-local line
    // (2, 0, 0) from (0, 0.5, 0) starts at world (1.5, 1.4, 0.3) and runs 2 down.
    Probe probe = AddProbe(*sim, {1.0f, 1.4f, 0.3f}, {0, 0.5f, 0}, {2, 0, 0});
    PhysM3 turn;
    turn.axis[0] = {0, -1, 0};
    turn.axis[1] = {1, 0, 0};
    turn.axis[2] = {0, 0, 1};
    probe.body->SetRotation(turn);
    sim->Advance(kPhysStep, 1);
    EXPECT_NEAR(probe.sensor->GetDetectDepth(), 2.0f - 0.4f, 1e-4f);
    ExpectNear(probe.sensor->GetDetectContactPoint(), {1.5f, 1.0f, 0.3f}, 1e-4f);
    ExpectNear(probe.sensor->GetDetectNormal(), {0, 1, 0}, 1e-5f);
}

TEST(PhysSensor, SlantedLineFindsTheFirstCrossingAcrossCells) {
    // A long line across several cells of a ridge meets the near face first.
    for (const bool withGrid : {true, false}) {
        SCOPED_TRACE(withGrid ? "grid" : "mesh");
        auto sim = MakeSimulator({0, 0, 0});
        TestTerrain terrain(9, 3, 1.0f, 1.0f, 0.0f, false);
        for (int r = 0; r < 3; ++r) terrain.Height(4, r) = 2.0f;  // a ridge along z at x = 0
        ASSERT_TRUE(terrain.Install(*sim, withGrid));
        // From x = -3 at height 1.5 along +x: the ridge's
        // west face (y = 2 (x + 1)) is met at x = -0.25.
        Probe probe = AddProbe(*sim, {-3, 1.5f, 0}, {}, {4, 0, 0});
        sim->Advance(kPhysStep, 1);
        EXPECT_NEAR(probe.sensor->GetDetectDepth(), 4.0f - 2.75f, 1e-4f);
        const PhysV3 n = probe.sensor->GetDetectNormal();
        EXPECT_LT(n.x, 0.0f);
        EXPECT_NEAR(n.x / n.y, -2.0f, 1e-4f);
    }
}

TEST(PhysSensor, SeesOtherBodiesButNotItsOwn) {
    for (const bool withGrid : {true, false}) {
        SCOPED_TRACE(withGrid ? "grid" : "mesh");
        auto sim = MakeSimulator({0, 0, 0});
        TestTerrain terrain(5, 5, 2.0f, 2.0f, 0.0f, false);
        ASSERT_TRUE(terrain.Install(*sim, withGrid));
        // The probe sits inside its own box; a fixed block's top is 0.4 below
        // the line's start, the ground 0.9 below.
        PhysRigidBody* car = AddBox(*sim, {1, 0.2f, 1}, 1, {0.5f, 0.9f, 0.5f});
        PhysSensor* sensor = car->AddSensor();
        sensor->SetLineSensor({0, 0, 0}, {0, -1, 0});
        PhysAnimatedBody* block = AddFixedBox(*sim, {1, 1, 1}, {0.5f, 0.0f, 0.5f});
        sim->Advance(kPhysStep, 1);
        EXPECT_NEAR(sensor->GetDetectDepth(), 0.6f, 1e-3f);
        EXPECT_EQ(sensor->GetDetectAnimatedBody(), block);
        EXPECT_FALSE(sensor->DetectsTerrain());
        ExpectNear(sensor->GetDetectNormal(), {0, 1, 0}, 1e-4f);

        // With the block gone the ground answers.
        sim->FreeAnimatedBody(block);
        EXPECT_EQ(sensor->GetDetectAnimatedBody(), nullptr);
        car->SetPos({0.5f, 0.9f, 0.5f});
        car->SetVelocity({});
        sim->Advance(kPhysStep, 1);
        EXPECT_NEAR(sensor->GetDetectDepth(), 0.1f, 1e-3f);
        EXPECT_TRUE(sensor->DetectsTerrain());
    }
}

// A line asks the broadphase for the bodies near it only now and then; a body
// that has come under it since must still be seen on the next step, however
// it got there.
TEST(PhysSensor, SeesABodyThatCameUnderItSinceTheLastStep) {
    auto sim = MakeSimulator({0, 0, 0});
    TestTerrain terrain(9, 9, 2.0f, 2.0f, 0.0f, false);
    ASSERT_TRUE(terrain.Install(*sim, true));
    PhysRigidBody* car = AddBox(*sim, {1, 0.2f, 1}, 1, {4.5f, 0.9f, 4.5f});
    PhysSensor* sensor = car->AddSensor();
    sensor->SetLineSensor({0, 0, 0}, {0, -1, 0});
    const auto step = [&] {
        car->SetVelocity({});
        sim->Advance(kPhysStep, 1);
    };
    step();
    ASSERT_TRUE(sensor->DetectsTerrain());

    // Made after the line last looked.
    PhysAnimatedBody* block = AddFixedBox(*sim, {1, 1, 1}, {4.5f, 0.0f, 4.5f});
    step();
    EXPECT_EQ(sensor->GetDetectAnimatedBody(), block);
    // Put under it from far away, long after the line last saw it near.
    block->SetPos({-30, 0, 4.5f});
    for (int i = 0; i < 8; ++i) step();
    EXPECT_TRUE(sensor->DetectsTerrain());
    block->SetPos({4.5f, 0.0f, 4.5f});
    step();
    EXPECT_EQ(sensor->GetDetectAnimatedBody(), block);
    // Gone again: the ground answers.
    sim->FreeAnimatedBody(block);
    step();
    EXPECT_TRUE(sensor->DetectsTerrain());

    // A loose box flying in under the line at 20 units a second, clear of the
    // ground and of the car: seen on every step it is under the line.
    PhysRigidBody* box = AddBox(*sim, {1, 0.6f, 1}, 1, {1.0f, 0.4f, 4.5f});
    box->SetVelocity({20, 0, 0});
    int under = 0;
    for (int i = 0; i < 160; ++i) {
        const float x = box->GetPos().x;  // where the line finds it this step
        step();
        SCOPED_TRACE(x);
        if (x > 4.05f && x < 4.95f) {
            ++under;
            EXPECT_EQ(sensor->GetDetectRigidBody(), box);
        } else if (x < 3.95f || x > 5.05f) {
            EXPECT_TRUE(sensor->DetectsTerrain());
        }
    }
    EXPECT_GT(under, 10);
}

TEST(PhysTerrain, MeshFollowsTheGridOrderAndSplits) {
    // Three columns by two rows of vertices: cells (0,0) then (1,0), columns outer.
    TestTerrain terrain(3, 2, 1, 1, 0, false);
    terrain.antiDiagonal = {0, 1};
    terrain.Build();
    const std::vector<int32_t> expected = {
        3, 0, 4, 4, 0, 1,  // cell (0,0), main diagonal
        1, 2, 4, 2, 5, 4,  // cell (1,0), anti-diagonal
    };
    EXPECT_EQ(terrain.triangles, expected);
    // Vertex (c, r) at index c + r * cols, rows towards -z.
    EXPECT_EQ(terrain.vertices[3 * 4 + 0], terrain.grid.originX + 1);
    EXPECT_EQ(terrain.vertices[3 * 4 + 2], terrain.grid.originZ - 1);
}

TEST(PhysTerrain, RejectsMalformedMeshesAndGrids) {
    auto sim = MakeSimulator();
    TestTerrain terrain(4, 4, 1, 1, 0, false);
    terrain.Build();
    PhysTriangleMesh mesh;
    mesh.vertices = terrain.vertices.data();
    mesh.vertexCount = 16;
    mesh.triangles = terrain.triangles.data();
    mesh.triangleCount = 18;
    EXPECT_TRUE(sim->SetTerrainMesh(mesh, &terrain.grid));

    PhysTerrainGrid wrongSize = terrain.grid;
    wrongSize.cols = 5;
    EXPECT_FALSE(sim->SetTerrainMesh(mesh, &wrongSize));
    PhysTerrainGrid badCell = terrain.grid;
    badCell.cellX = 0;
    EXPECT_FALSE(sim->SetTerrainMesh(mesh, &badCell));

    std::vector<int32_t> outOfRange = terrain.triangles;
    outOfRange[7] = 16;
    mesh.triangles = outOfRange.data();
    EXPECT_FALSE(sim->SetTerrainMesh(mesh, nullptr));

    std::vector<float> notANumber = terrain.vertices;
    notANumber[4] = std::nanf("");
    mesh.triangles = terrain.triangles.data();
    mesh.vertices = notANumber.data();
    EXPECT_FALSE(sim->SetTerrainMesh(mesh, nullptr));

    // A rejected terrain leaves no ground behind.
    Probe probe = AddProbe(*sim, {0, 0.5f, 0});
    sim->Advance(kPhysStep, 1);
    EXPECT_EQ(probe.sensor->GetDetectDepth(), 0.0f);
}

}  // namespace
