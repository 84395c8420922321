// The bonus places' timing, odds and placement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bonus/bonus_slot.h"
#include "terrain/terra.h"

namespace {

// A terrain of cols x rows vertices `cell` apart, centred on the origin, with
// height y = slope * x so that terrain heights differ from waypoint heights.
void MakeSlopedTerrain(TNode_Terra* terra, int cols, int rows, float cell, float slope) {
    terra->cols = cols;
    terra->rows = rows;
    terra->cellX = terra->cellZ = cell;
    terra->width = cell * float(cols - 1);
    terra->depth = cell * float(rows - 1);
    terra->vertices.assign(size_t(cols) * size_t(rows), TerraGridVertex{});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            TerraGridVertex& v = terra->vertices[size_t(c + r * cols)];
            v.x = float(c) * cell - terra->width / 2;
            v.z = terra->depth / 2 - float(r) * cell;
            v.y = slope * v.x;
        }
    }
}

}  // namespace

TEST(BonusSlot, AlphaFadesInOverTheFirstTenthsAndOutOverTheLast) {
    const struct {
        float timer;
        int alpha;
    } cases[] = {
        {95.0f, 0},   {94.0f, 17}, {87.5f, 127}, {80.0f, 255}, {50.0f, 255},
        {15.0f, 255}, {7.5f, 127}, {1.0f, 17},   {0.0f, 0},    {80.5f, 246},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        EXPECT_EQ(BonusAlpha(c.timer), c.alpha);
    }
}

TEST(BonusSlot, CanBeTakenOnlyBetweenThreeAndNinetyTwoTenths) {
    const struct {
        float timer;
        bool pickable;
    } cases[] = {
        {95.0f, false}, {92.0f, false}, {91.99f, true}, {50.0f, true},
        {3.01f, true},  {3.0f, false},  {1.0f, false},  {0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        EXPECT_EQ(BonusPickable(c.timer), c.pickable);
    }
}

TEST(BonusSlot, AboutFortyFivePercentOfRespawnsShowAKindAndTheKindsAreEquallyLikely) {
    const std::vector<Waypoint> path = {{0, 0, 0, -1, 0}, {40, 0, 0, -1, 0}, {40, 0, 40, -1, 0}};
    for (const unsigned seed : {1u, 77u, 2026u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        constexpr int kTrials = 40000;
        int kinds[5] = {};
        for (int i = 0; i < kTrials; ++i) {
            BonusSlot slot;
            RespawnBonus(&slot, path.data(), int(path.size()), nullptr);
            ASSERT_GE(slot.kind, kBonusNone);
            ASSERT_LE(slot.kind, kBonusSlowMotion);
            ++kinds[slot.kind];
            if (slot.kind == kBonusNone) {
                // Another try 2 to 12 seconds later.
                ASSERT_GE(slot.timer, 20.0f);
                ASSERT_LE(slot.timer, 120.0f);
            } else {
                ASSERT_EQ(slot.timer, 95.0f);
            }
        }
        const int shown = kTrials - kinds[kBonusNone];
        // Binomial spread is 0.25 % of the trials here; 2 % is eight of them.
        EXPECT_NEAR(double(shown) / kTrials, 0.45, 0.02);
        for (int kind = kBonusAcceleration; kind <= kBonusSlowMotion; ++kind) {
            SCOPED_TRACE(kind);
            EXPECT_NEAR(double(kinds[kind]) / shown, 0.25, 0.03);
        }
    }
}

TEST(BonusSlot, AppearsOnTheRoadWithinFiveUnitsOfASegmentTwoUnitsUp) {
    TNode_Terra terra;
    MakeSlopedTerrain(&terra, 21, 21, 10.0f, 0.1f);
    // A closed loop; the second point is off the terrain (UseTr 0) at y 7.
    const std::vector<Waypoint> path = {
        {-50, 0, -50, -1, 1}, {50, 7, -50, -1, 0}, {50, 0, 50, -1, 1}, {-50, 0, 50, -1, 1}};
    std::srand(5);
    int onEachSegment[4] = {};
    for (int i = 0; i < 4000; ++i) {
        BonusSlot slot;
        RespawnBonus(&slot, path.data(), int(path.size()), &terra);
        if (slot.kind == kBonusNone) continue;
        // Find the segment c -> b it lies beside: along in 0..length, within 5 sideways.
        int found = -1;
        for (int b = 0; b < 4 && found < 0; ++b) {
            const Waypoint& to = path[size_t(b)];
            const Waypoint& from = path[size_t((b + 3) % 4)];
            const float dx = to.x - from.x, dz = to.z - from.z;
            const float length = std::sqrt(dx * dx + dz * dz);
            const float px = slot.x - from.x, pz = slot.z - from.z;
            const float along = (px * dx + pz * dz) / length;
            const float side = (px * dz - pz * dx) / length;
            if (along < -1e-3f || along > length + 1e-3f || std::fabs(side) > 5.0f + 1e-3f)
                continue;
            // Near a corner two segments overlap: the height tells which one it was.
            const float ground = to.UseTr == 1 ? terra.HeightAt(slot.x, slot.z) : to.y;
            if (std::fabs(slot.y - (ground + 2.0f)) < 1e-3f) found = b;
        }
        ASSERT_GE(found, 0) << slot.x << ", " << slot.z;
        ++onEachSegment[found];
    }
    // Every segment is chosen, the one closing the loop too.
    for (int count : onEachSegment) EXPECT_GT(count, 300);
}

TEST(BonusSlot, TimersFallByATenthEveryHundredMillisecondsAndRespawnBelowZero) {
    const std::vector<Waypoint> path = {{0, 0, 0, -1, 0}, {40, 0, 0, -1, 0}};
    BonusSlot slots[kBonusSlots];
    slots[0].kind = kBonusGhostCar;
    slots[0].timer = 50.0f;
    slots[1].timer = 0.5f;  // an empty place about to try again
    slots[2].kind = kBonusSlowDown;
    slots[2].timer = 0.2f;  // fading out
    // slots[3]: the race start's kind 0, timer 0
    std::srand(3);
    RunBonusTimers(slots, kBonusSlots, 40.0f, path.data(), int(path.size()), nullptr);
    EXPECT_FLOAT_EQ(slots[0].timer, 49.6f);
    EXPECT_EQ(slots[0].kind, kBonusGhostCar);
    EXPECT_FLOAT_EQ(slots[1].timer, 0.1f);
    // Respawned: either shown for 9.5 s or empty for 2 to 12 s.
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        if (slots[i].kind == kBonusNone) {
            EXPECT_GE(slots[i].timer, 20.0f);
        } else {
            EXPECT_EQ(slots[i].timer, 95.0f);
        }
    }
}
