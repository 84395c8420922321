/*
 * Tests UpdateRaceOrder, which rearranges a four-entry array of slot indices into race positions
 * and writes each present car's 1-based place. It also sets catchUp on present cars from their gap
 * to slot 0. The sort keys are lap, then waypointsPassed, then segmentProgress. The third and
 * fourth arguments act as the lap count and the waypoints per lap, as the finished-car and
 * catch-up cases use them.
 */
#include <gtest/gtest.h>

#include "track/progress.h"

namespace {

// One car's standing, with its fields in the order the sort compares them.
struct Standing {
    int lap, passed;
    float progress;
};

}  // namespace

TEST(UpdateRaceOrder, OrdersByLapThenWaypointsThenSegmentProgress) {
    struct Case {
        const char* what;
        Standing cars[4];
        int order[4];
        int wantOrder[4];
    };
    // In the first row the lap-2 car leads; car 3 then beats car 0 on progress (5 over 0) at nine
    // waypoints, and car 2 comes last. In the second row, car 2's progress of 99 cannot outweigh
    // fewer waypoints. A full tie keeps the order passed in, so the sort is stable against it.
    const Case cases[] = {
        {"higher lap first",
         {{1, 9, 0}, {2, 0, 0}, {1, 3, 0}, {1, 9, 5}},
         {0, 1, 2, 3},
         {1, 3, 0, 2}},
        {"more waypoints on equal laps",
         {{2, 4, 0}, {2, 5, 0}, {2, 3, 99}, {2, 6, 0}},
         {0, 1, 2, 3},
         {3, 1, 0, 2}},
        {"segment progress on equal waypoints",
         {{1, 2, 10}, {1, 2, 30}, {1, 2, 20}, {1, 2, 5}},
         {0, 1, 2, 3},
         {1, 2, 0, 3}},
        {"a full tie keeps the earlier position",
         {{1, 2, 10}, {1, 2, 10}, {1, 2, 10}, {1, 2, 10}},
         {2, 0, 3, 1},
         {2, 0, 3, 1}},
    };
    const bool present[4] = {true, true, true, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceCar cars[4];
        for (int i = 0; i < 4; ++i) {
            cars[i].lap = c.cars[i].lap;
            cars[i].waypointsPassed = c.cars[i].passed;
            cars[i].segmentProgress = c.cars[i].progress;
        }
        int order[4] = {c.order[0], c.order[1], c.order[2], c.order[3]};
        UpdateRaceOrder(cars, present, 3, 30, order);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(order[i], c.wantOrder[i]) << "position " << i;
            // Each place is the car's position in the order plus one.
            EXPECT_EQ(cars[order[i]].place, i + 1);
        }
    }
}

TEST(UpdateRaceOrder, AFinishedCarKeepsItsPlace) {
    // The player finished third; the two cars behind still race each other
    // but never pass the player.
    RaceCar cars[4];
    const bool present[4] = {true, true, true, true};
    cars[1].lap = 4;  // finished a 3-lap race first
    cars[0].lap = 4;  // the player finished next
    cars[2].lap = 3;
    cars[2].waypointsPassed = 20;
    cars[3].lap = 3;
    cars[3].waypointsPassed = 29;
    // The input order already has the player third. Lap 4 alone would sort the player above the
    // lap-3 cars, yet it stays third while car 3, with 29 waypoints, overtakes car 2, with 20.
    int order[4] = {1, 2, 0, 3};
    UpdateRaceOrder(cars, present, 3, 30, order);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(order[2], 0);
    EXPECT_EQ(order[3], 2);
    EXPECT_EQ(cars[0].place, 3);
}

TEST(UpdateRaceOrder, SkipsEmptySlotsInPlacesAndCatchUp) {
    RaceCar cars[4];
    const bool present[4] = {true, false, true, false};
    cars[0].lap = 1;
    cars[2].lap = 2;
    cars[1].catchUp = 1.0f;
    int order[4] = {0, 1, 2, 3};
    // Slots 1 and 3 are absent, so car 2 on lap 2 takes place 1 and car 0 takes place 2.
    UpdateRaceOrder(cars, present, 3, 30, order);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(cars[2].place, 1);
    EXPECT_EQ(cars[0].place, 2);
    EXPECT_FLOAT_EQ(cars[1].catchUp, 1.0f);  // an empty slot is left alone
}

TEST(UpdateRaceOrder, CatchUpIsTheLeadInWaypointsOverTwelveClampedToThree) {
    struct Case {
        int playerLap, playerPassed, lap, passed;
        float want;
    };
    // The gap is the player's lap × 30 plus waypoints, minus the same for the car, divided by 12
    // and clamped to ±3. In the fifth row 61 − 59 = 2 gives 2 / 12 ≈ 0.167. A car ahead of the
    // player gets a negative value.
    const Case cases[] = {
        {3, 0, 1, 0, 3.0f},         // two laps ahead on 30 waypoints: 60 / 12, clamped
        {1, 0, 3, 0, -3.0f},        // two laps behind
        {1, 10, 1, 4, 0.5f},        // six waypoints ahead
        {1, 4, 1, 10, -0.5f},       // six behind
        {2, 1, 1, 29, 0.1666667f},  // across the line: 1 + 30 - 29
        {1, 5, 1, 5, 0.0f},
    };
    const bool present[4] = {true, true, false, false};
    for (const Case& c : cases) {
        RaceCar cars[4];
        cars[0].lap = c.playerLap;
        cars[0].waypointsPassed = c.playerPassed;
        cars[1].lap = c.lap;
        cars[1].waypointsPassed = c.passed;
        int order[4] = {0, 1, 2, 3};
        // The lap count of 5 is above every lap in the rows.
        UpdateRaceOrder(cars, present, 5, 30, order);
        EXPECT_NEAR(cars[1].catchUp, c.want, 1e-5f)
            << c.playerLap << "/" << c.playerPassed << " vs " << c.lap << "/" << c.passed;
    }
}
