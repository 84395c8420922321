// Which cars raise dust, how often, and what each puff starts as.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "effects/dust.h"
#include "effects/particle_system.h"
#include "terrain/terra.h"
#include "vehicle/race_car.h"

namespace {

// 11 x 11 vertices 10 apart: cells 0..9 each way, x and z from -50 to 50.
void MakeGrid(TNode_Terra* terra) {
    terra->cols = terra->rows = 11;
    terra->cellX = terra->cellZ = 10.0f;
    terra->width = terra->depth = 100.0f;
    // One default vertex per grid point, 11 x 11 = 121.
    terra->vertices.assign(121, TerraGridVertex{});
}

// The centre of cell (c, r).
D3DXVECTOR3 CellCentre(int c, int r) {
    // Column c starts at x = -50 + 10c, and rows run towards lower z from z = 50; adding half a
    // cell gives the centre, so (4, 6) is x -5, z -15.
    return D3DXVECTOR3(-45.0f + 10.0f * float(c), 0.0f, 45.0f - 10.0f * float(r));
}

class DustTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeGrid(&terra);
        // The car table and its index are globals, so they are reset both before and after each
        // test.
        for (RaceCar& car : gRaceCars) car = RaceCar{};
        for (int& index : gRaceCarIndex) index = -1;
        particles.InitParticles(nullptr, false);
        // A fixed seed keeps each puff's random spread, size and life the same on every run.
        std::srand(11);
    }
    void TearDown() override {
        particles.ReleaseParticles();
        for (RaceCar& car : gRaceCars) car = RaceCar{};
        for (int& index : gRaceCarIndex) index = -1;
    }
    RaceCar& Car(int slot, const D3DXVECTOR3& position, float driveForce) {
        // Marks the slot in use by pointing its index at itself; every other slot stays -1.
        gRaceCarIndex[slot] = slot;
        gRaceCars[slot].position = position;
        gRaceCars[slot].driveForce = driveForce;
        return gRaceCars[slot];
    }

    TNode_Terra terra;
    ParticleSystem particles;
    // Carried between UpdateDust calls; the tests start it at 0 or below so that the first call
    // makes a pass.
    float dustTimer = 0.0f;
};

}  // namespace

TEST(DustCells, CarsCellIsTruncatedAndClampedToTheGrid) {
    TNode_Terra terra;
    MakeGrid(&terra);
    const struct {
        float x, z;
        int c, r;
    } cases[] = {
        {-50.0f, 50.0f, 0, 0}, {-40.1f, 40.1f, 0, 0}, {-40.0f, 40.0f, 1, 1},
        {4.0f, -4.0f, 5, 5},   {49.9f, -49.9f, 9, 9}, {50.0f, -50.0f, 9, 9},
        {80.0f, -80.0f, 9, 9}, {-80.0f, 80.0f, 0, 0}, {-45.0f, -45.0f, 0, 9},
    };
    // x and z are offset by 50, divided by the cell size, truncated and clamped. So -40.1 gives
    // column 0 and -40 gives column 1, while 50 and 80 clamp to 9. Rows count down from z 50, so z
    // -45 is row 9.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        int column = -1, row = -1;
        TerrainCellAt(terra, c.x, c.z, &column, &row);
        EXPECT_EQ(column, c.c);
        EXPECT_EQ(row, c.r);
    }
}

TEST(DustCells, ACellRaisesDustFromItselfAndItsThreeNeighboursTowardsLowerColumnsAndRows) {
    // The car stands on cell (5, 5); one dusty cell at a time.
    const struct {
        int c, r;
        bool dusty;
    } cases[] = {
        {5, 5, true},  {6, 5, true},  {5, 6, true},  {6, 6, true},  {4, 5, false}, {5, 4, false},
        {4, 4, false}, {6, 4, false}, {4, 6, false}, {7, 5, false}, {5, 7, false}, {7, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dusty cell " << c.c << ", " << c.r);
        // The list holds column and row pairs. The car's cell (c, r) counts as dusty when a pair
        // equals (c, r), (c + 1, r), (c, r + 1) or (c + 1, r + 1). The pairs (1, 1) and (9, 0) are
        // far away and never match.
        EXPECT_EQ(DustNear({1, 1, c.c, c.r, 9, 0}, 5, 5), c.dusty);
    }
    // An empty list never raises dust.
    EXPECT_FALSE(DustNear({}, 5, 5));
    // An odd count (a cut-off pair) reads only whole pairs.
    EXPECT_FALSE(DustNear({5}, 5, 5));
}

TEST_F(DustTest, OnlyACarPushingHarderThanTwoAndAHalfNextToDustRaisesAPuff) {
    const struct {
        const char* name;
        int dustLevel;
        float driveForce;
        int dustyC, dustyR;  // the car stands on cell (4, 6)
        int puffs;
    } cases[] = {
        {"on a dusty cell", 1, 6.0f, 4, 6, 1},
        {"dusty cell diagonally ahead (c + 1, r + 1)", 1, 6.0f, 5, 7, 1},
        {"dusty cell at (c + 1, r)", 2, 6.0f, 5, 6, 1},
        {"dusty cell at (c - 1, r)", 1, 6.0f, 3, 6, 0},
        {"dusty cell at (c - 1, r - 1)", 1, 6.0f, 3, 5, 0},
        {"drive force exactly 2.5", 1, 2.5f, 4, 6, 0},
        {"just above 2.5", 1, 2.51f, 4, 6, 1},
        {"reversing hard", 1, -8.0f, 4, 6, 0},
        {"dust off", 0, 6.0f, 4, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row runs SetUp and TearDown itself, so the pool and car table start empty every
        // time.
        SetUp();
        Car(0, CellCentre(4, 6), c.driveForce);
        dustTimer = 0.0f;
        // One call with the timer at 0 makes a single pass. A puff needs a dust level above 0, a
        // drive force strictly over 2.5 and a dusty cell at or ahead of the car's, so reversing at
        // -8 gives none.
        UpdateDust(c.dustLevel, &dustTimer, 16.0f, &terra, {c.dustyC, c.dustyR}, particles);
        EXPECT_EQ(particles.AliveCount(), c.puffs);
        TearDown();
    }
}

TEST_F(DustTest, APuffStartsAtTheCarRisingWithRandomSpreadSizeAndLife) {
    // Placing the car off the cell centre by (1, 3, -2) shows that the puff copies its exact
    // position, height included.
    const D3DXVECTOR3 at = CellCentre(2, 2) + D3DXVECTOR3(1.0f, 3.0f, -2.0f);
    RaceCar& car = Car(1, at, 10.0f);
    const std::vector<int> dusty = {2, 2};
    for (int i = 0; i < 200; ++i) {
        // The pool is emptied each round, so index 0 holds the new puff.
        particles.InitParticles(nullptr, false);
        dustTimer = -0.01f;  // a pass due, and no time to move the puff
        UpdateDust(2, &dustTimer, 0.0f, &terra, dusty, particles);
        ASSERT_EQ(particles.AliveCount(), 1);
        const DustParticle& p = particles.Particle(0);
        EXPECT_EQ(p.position, car.position);
        // Over 200 draws, each random value stays inside its range: sideways speed within plus or
        // minus 0.375, speed 0.1 to 0.4, start size 2 to 5, end size 5.5 to 8.5 and life 8 to 14.
        // Rise, alpha, fade-in point, colour and age are fixed.
        EXPECT_GE(p.velocity.x, -0.375f);
        EXPECT_LE(p.velocity.x, 0.375f);
        EXPECT_FLOAT_EQ(p.velocity.y, 1.0f);
        EXPECT_GE(p.velocity.z, -0.375f);
        EXPECT_LE(p.velocity.z, 0.375f);
        EXPECT_GE(p.speed, 0.1f);
        EXPECT_LE(p.speed, 0.4f);
        EXPECT_GE(p.startSize, 2.0f);
        EXPECT_LE(p.startSize, 5.0f);
        EXPECT_GE(p.endSize, 5.5f);
        EXPECT_LE(p.endSize, 8.5f);
        EXPECT_GE(p.lifetime, 8.0f);
        EXPECT_LE(p.lifetime, 14.0f);
        EXPECT_FLOAT_EQ(p.peakAlpha, 255.0f);
        EXPECT_FLOAT_EQ(p.fadeInPoint, -1.0f);
        EXPECT_EQ(p.red, 255);
        EXPECT_EQ(p.green, 255);
        EXPECT_EQ(p.blue, 255);
        EXPECT_FLOAT_EQ(p.age, 0.0f);
    }
}

TEST_F(DustTest, EmissionPassesRecurEveryFortyFiveOrFiftyFiveMilliseconds) {
    // 16 ms frames for 768 ms, shorter than any puff's life: every pass's puff lives.
    const struct {
        int dustLevel;
        int passes;
    } cases[] = {
        {2, 16},  // 45 ms: a pass every third frame, the first at once
        {1, 12},  // 55 ms: every fourth frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dustLevel);
        SetUp();
        Car(0, CellCentre(3, 3), 6.0f);
        dustTimer = 0.0f;
        for (int frame = 0; frame < 48; ++frame)
            UpdateDust(c.dustLevel, &dustTimer, 16.0f, &terra, {3, 3}, particles);
        // At level 2 a pass runs at frame 0 and then every third frame, on frames 0, 3, up to 45,
        // which is 16 passes. At level 1 it runs every fourth frame, 0 to 44, which is 12.
        EXPECT_EQ(particles.AliveCount(), c.passes);
        TearDown();
    }
}

TEST_F(DustTest, EveryDustyCarPuffsOnTheSamePass) {
    Car(0, CellCentre(1, 1), 6.0f);
    Car(2, CellCentre(8, 8), 6.0f);
    Car(3, CellCentre(5, 5), 6.0f);  // on clean ground
    // Slots 0 and 2 stand on dusty cells (1, 1) and (8, 8) and each puffs in this one pass, slot 1
    // is unused, and slot 3 stands on clean ground.
    UpdateDust(1, &dustTimer, 16.0f, &terra, {1, 1, 8, 8}, particles);
    EXPECT_EQ(particles.AliveCount(), 2);
}
