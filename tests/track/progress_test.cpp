/*
 * Tests the player's lap bookkeeping on a diamond of four waypoints. It covers whether
 * PlayerProgress passes the target, steps back or starts a reset from where the car stands, and
 * the segment progress it records. It also covers lap counting in AdvanceWaypoint, the speed
 * assist chosen by difficulty, the reset that waits on the fade, and the segment-box geometry.
 * Cars come from CarAt and start active at ground height. A requested reset shows on the fade
 * given to the track, so the table test gives each case its own TNode_Fade and checks fadeIn
 * against resetPending.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/fade.h"
#include "track/progress.h"

namespace {

// A diamond: every segment is diagonal, so every segment box has an inside.
std::vector<Waypoint> Diamond() {
    std::vector<Waypoint> w(4);
    w[0].x = 100, w[0].z = 0;
    w[1].x = 0, w[1].z = 100;
    w[2].x = -100, w[2].z = 0;
    w[3].x = 0, w[3].z = -100;
    // Spd_L is -1 on every waypoint; the speed-assist test raises one of them.
    for (Waypoint& p : w) p.Spd_L = -1.0f;
    return w;
}

// Sets only the fields the progress code is tested on; the rest keep RaceCar's defaults.
RaceCar CarAt(float x, float z, int target, int passed, float force) {
    RaceCar car;
    car.position = D3DXVECTOR3(x, 0, z);
    car.targetWaypoint = target;
    car.waypointsPassed = passed;
    car.driveForce = force;
    car.active = true;
    return car;
}

}  // namespace

TEST(PlayerProgress, AdvancesBackstepsOrAsksForAResetByWhereTheCarIs) {
    struct Case {
        const char* what;
        float x, z, force;
        int target, passed;
        int wantTarget, wantPassed, wantWrongWay;
        bool wantReset;
    };
    // Target 1 is (0, 100), and the segment starts at waypoint 0, (100, 0), on the line x + z =
    // 100. The point (−5, 105) is 7.1 from the target and passes it; (−22, 122) is 31.1 away and
    // does not. The point (20, 20) lies 60 / √2 ≈ 42.4 off the line and asks for a reset only at
    // force 5, not at 1. The point (300, −100) resets at force 5 but counts as going backwards at
    // force 1.
    const Case cases[] = {
        {"near the target, past its segment: passes it", -5, 105, 5, 1, 1, 2, 2, 0, false},
        {"back at the previous waypoint: going backwards", 105, -5, 5, 1, 1, 0, 1, 1, false},
        {"far outside the segment and driving: off the road", 300, -100, 5, 1, 1, 1, 1, 0, true},
        {"far outside the segment but rolling slowly: backwards", 300, -100, 1, 1, 1, 0, 1, 1,
         false},
        {"inside the box, 42 units off the line, driving: reset", 20, 20, 5, 1, 1, 1, 1, 0, true},
        {"inside the box, 42 units off, slow: nothing", 20, 20, 1, 1, 1, 1, 1, 0, false},
        {"on the line inside the box: nothing", 50, 50, 5, 1, 1, 1, 1, 0, false},
        {"31 units from the target: not passed", -22, 122, 5, 1, 1, 0, 1, 1, false},
    };
    const std::vector<Waypoint> path = Diamond();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TNode_Fade fade;
        RaceTrack track;
        track.waypoints = path.data();
        track.count = int(path.size());
        track.fade = &fade;
        RaceCar car = CarAt(c.x, c.z, c.target, c.passed, c.force);
        PlayerProgress(car, track);
        EXPECT_EQ(car.targetWaypoint, c.wantTarget);
        EXPECT_EQ(car.waypointsPassed, c.wantPassed);
        EXPECT_EQ(car.wrongWayCount, c.wantWrongWay);
        EXPECT_EQ(car.resetPending, c.wantReset);
        // A reset request shows as a nonzero fadeIn, so the two must agree in every case.
        EXPECT_EQ(fade.fadeIn != 0, c.wantReset);
    }
}

TEST(PlayerProgress, MeasuresSegmentProgressFromTheLastWaypointPassed) {
    const std::vector<Waypoint> path = Diamond();
    RaceTrack track{path.data(), int(path.size()), nullptr, nullptr};
    RaceCar car = CarAt(50, 50, 1, 1, 3);
    PlayerProgress(car, track);
    // The car at (50, 50) lies on the segment from (100, 0), so its foot point is the car itself
    // and the progress is 50√2 ≈ 70.71.
    EXPECT_NEAR(car.segmentProgress, 70.71f, 0.01f);
    EXPECT_NEAR(car.trackPoint.x, 50.0f, 1e-4f);
    EXPECT_NEAR(car.trackPoint.z, 50.0f, 1e-4f);
}

TEST(PlayerProgress, DrivingRoundBackwardsNeverCountsALapAndShowsWrongWay) {
    const std::vector<Waypoint> path = Diamond();
    RaceTrack track{path.data(), int(path.size()), nullptr, nullptr};
    RaceCar car = CarAt(0, 0, 3, 0, 2);  // the start: target is the last waypoint
    // Visit the waypoints against the path's direction, just past each.
    const float stops[][2] = {{-105, -5}, {-5, 105}, {105, 5}, {5, -105}, {-105, -5}, {-5, 105}};
    // The stops are waypoints 2, 1, 0, 3, 2 and 1, each reached against the path's direction.
    for (const auto& stop : stops) {
        car.position = D3DXVECTOR3(stop[0], 0, stop[1]);
        PlayerProgress(car, track);
    }
    EXPECT_EQ(car.lap, 1);
    EXPECT_EQ(car.wrongWayCount, 3);
}

TEST(PlayerProgress, CountsALapOnlyAfterEveryWaypointInOrderAndKeepsTheBestLap) {
    RaceCar car;
    car.targetWaypoint = 3;
    car.waypointsPassed = 0;
    car.lap = 1;
    car.lapTime = 40.0f;
    // The second argument is the waypoint count: target 3 wraps to 0, and because no waypoint has
    // been passed yet the crossing adds no lap.
    AdvanceWaypoint(car, 4);  // crossing the line at the start counts nothing
    EXPECT_EQ(car.lap, 1);
    EXPECT_EQ(car.targetWaypoint, 0);
    // Four more advances visit every waypoint once, so lap 1 ends: its time of 40 becomes bestLap
    // and lapTime restarts at 0.
    for (int i = 0; i < 4; ++i) AdvanceWaypoint(car, 4);
    EXPECT_EQ(car.lap, 2);
    EXPECT_FLOAT_EQ(car.bestLap, 40.0f);
    EXPECT_FLOAT_EQ(car.lapTime, 0.0f);
    car.lapTime = 50.0f;
    // A slower 50-second lap leaves bestLap at 40, so the best lap is the minimum.
    for (int i = 0; i < 4; ++i) AdvanceWaypoint(car, 4);
    EXPECT_EQ(car.lap, 3);
    EXPECT_FLOAT_EQ(car.bestLap, 40.0f);
}

TEST(PlayerProgress, TakesTheSpeedAssistFromTheWaypointAfterTheNewTargetByDifficulty) {
    std::vector<Waypoint> path = Diamond();
    path[3].Spd_L = 5.0f;  // the waypoint after the new target 2
    RaceTrack track{path.data(), int(path.size()), nullptr, nullptr};
    // Passing target 1 makes 2 the new target and reads waypoint 3's limit of 5. Difficulty 0 gets
    // 5 + 2 = 7, difficulty 1 gets 5 + 4 = 9, and difficulty 2 gets no limit (-1). With driveForce
    // 10 over either limit, the throttle turns into a brake.
    const float expected[3] = {7.0f, 9.0f, -1.0f};
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        RaceCar car = CarAt(-5, 105, 1, 1, 10.0f);
        car.difficulty = difficulty;
        car.throttle = 1;
        PlayerProgress(car, track);
        EXPECT_FLOAT_EQ(car.speedLimit, expected[difficulty]) << difficulty;
        EXPECT_EQ(car.throttle, difficulty < 2 ? -1 : 1) << difficulty;
    }
}

TEST(PlayerProgress, AResetWaitsForTheFadeThenPutsTheCarBack) {
    const std::vector<Waypoint> path = Diamond();
    TNode_Fade fade;
    RaceTrack track{path.data(), int(path.size()), nullptr, &fade};
    RaceCar car = CarAt(20, 20, 2, 2, 5);
    // RequestReset starts the fade. The car is not moved while alpha is 200, only once it reaches
    // 255; then fadeIn is cleared and the car blinks for 1.2.
    RequestReset(car, &fade);
    fade.alpha = 200.0f;
    PlayerProgress(car, track);
    EXPECT_TRUE(car.resetPending);
    EXPECT_EQ(car.targetWaypoint, 2);
    fade.alpha = 255.0f;
    PlayerProgress(car, track);
    EXPECT_FALSE(car.resetPending);
    EXPECT_EQ(fade.fadeIn, 0);
    EXPECT_FLOAT_EQ(car.blinkTime, 1.2f);
    EXPECT_TRUE(car.blinking);
}

TEST(SegmentBox, IsEmptyWhenTheEndsShareXOrZ) {
    Waypoint a, b;
    a.x = 0, a.z = 0;
    b.x = 0, b.z = 50;
    // The ends share x = 0, so the box has no width, and even a point on the segment lies outside
    // it.
    EXPECT_FALSE(InSegmentBox(a, b, 0, 25));
    float fx = 0, fz = 0;
    FootOnSegmentLine(a, b, 10, 25, &fx, &fz);  // a vertical line: no slope to divide by
    // The foot of (10, 25) on the vertical line x = 0 is (0, 25).
    EXPECT_FLOAT_EQ(fx, 0.0f);
    EXPECT_FLOAT_EQ(fz, 25.0f);
    FootOnSegmentLine(a, a, 10, 25, &fx, &fz);  // coincident ends: the waypoint itself
    EXPECT_FLOAT_EQ(fx, 0.0f);
    EXPECT_FLOAT_EQ(fz, 0.0f);
}
