/*
 * Tests the opponent driver piece by piece: how steer and throttle are chosen from a heading
 * error, speed and traffic, how heading differences wrap, how cars ahead or beside are detected,
 * and whole DriveOpponent steps on a four-waypoint diamond. Table tests build a fresh RaceCar for
 * every case, so no input or output carries over between cases. The one test that sets the global
 * waypoint array clears it before returning, because the array points into a local vector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "track/opponent.h"

TEST(OpponentDriver, SteersAndBrakesByHeadingErrorSpeedLimitAndTraffic) {
    // e is the heading error passed to ChooseOpponentInputs and force goes to driveForce.
    // speedLimit is -1 in the cases that have no waypoint limit, and ahead and beside become the
    // traffic flags.
    struct Case {
        const char* what;
        float e, force, speedLimit;
        int ahead, beside;
        // Steer is -1 for a positive error and 1 for a negative one; throttle 1 drives and -1
        // brakes.
        int wantSteer, wantThrottle;
    };
    // The rows bracket each threshold. Steering starts between 7 and 8 degrees. A sharp turn lies
    // between 50 and 60 degrees and brakes at force 3.5 but not 3.0. A car ahead zeroes the steer
    // and brakes at 3.0 but not 2.5. A car beside brakes at 2.6 but not 2.4, and steering stays.
    const Case cases[] = {
        {"straight at the aim point", 0, 3.5f, -1, 0, 0, 0, 1},
        {"seven degrees is still straight", 7, 3.5f, -1, 0, 0, 0, 1},
        {"eight degrees steers left", 8, 3.5f, -1, 0, 0, -1, 1},
        {"minus eight steers right", -8, 3.5f, -1, 0, 0, 1, 1},
        {"sharp turn at speed: steer and brake", 60, 3.5f, -1, 0, 0, -1, -1},
        {"sharp turn the other way at speed", -60, 3.5f, -1, 0, 0, 1, -1},
        {"sharp turn but slow: no brake", 60, 3.0f, -1, 0, 0, -1, 1},
        {"fifty degrees is not sharp", 50, 3.5f, -1, 0, 0, -1, 1},
        {"over a slow waypoint's limit: brake", 0, 3.5f, 3.0f, 0, 0, 0, -1},
        {"under the limit: drive", 0, 2.5f, 3.0f, 0, 0, 0, 1},
        {"car ahead at speed: straight and brake", 30, 3.0f, -1, 1, 0, 0, -1},
        {"car ahead, slow: straight, drive", 30, 2.5f, -1, 1, 0, 0, 1},
        {"car beside at speed: brake, keep steering", 30, 2.6f, -1, 0, 1, -1, -1},
        {"car beside, slow: drive", 30, 2.4f, -1, 0, 1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceCar car;
        car.driveForce = c.force;
        car.speedLimit = c.speedLimit;
        car.carAhead = c.ahead;
        car.carBeside = c.beside;
        // The result is read back from the car's steerInput and throttle fields.
        ChooseOpponentInputs(car, c.e);
        EXPECT_EQ(car.steerInput, c.wantSteer);
        EXPECT_EQ(car.throttle, c.wantThrottle);
    }
}

TEST(OpponentDriver, BringsTheHeadingErrorIntoPlusMinus180) {
    // HeadingError(a, b) gives a minus b folded into range: 10 − 350 = −340 becomes 20, 350 − 10 =
    // 340 becomes −20, and exactly 180 stays positive.
    EXPECT_FLOAT_EQ(HeadingError(10, 350), 20.0f);
    EXPECT_FLOAT_EQ(HeadingError(350, 10), -20.0f);
    EXPECT_FLOAT_EQ(HeadingError(180, 0), 180.0f);
    EXPECT_FLOAT_EQ(HeadingError(90, 90), 0.0f);
}

TEST(OpponentDriver, SeesCarsAheadAndBesideInItsOwnFrame) {
    struct Case {
        const char* what;
        float heading, dx, dz;  // other car relative to slot 1
        int wantAhead, wantBeside;
    };
    // A car ahead counts at 10 units but not at 2 or 15, so the window lies strictly between those
    // distances; with heading 90 the forward axis is +z instead of +x.
    const Case cases[] = {
        {"ten units straight ahead along +x", 0, 10, 0, 1, 0},
        {"two units ahead is too close to count", 0, 2, 0, 0, 0},
        {"fifteen ahead is too far", 0, 15, 0, 0, 0},
        {"ahead along +z when heading 90", 90, 0, 10, 1, 0},
        {"five units to the side (s > 0)", 0, 0, -5, 0, 1},
        {"behind: nothing", 0, -20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceCar cars[4];
        // Only slots 1 and 2 are present, so any flag on slot 1 can only come from car 2, and
        // slots 0 and 3 keep their defaults.
        const bool present[4] = {false, true, true, false};
        cars[1].heading = c.heading;
        cars[2].position = D3DXVECTOR3(c.dx, 0, c.dz);
        cars[2].heading = c.heading;
        UpdateNearbyCarFlags(cars, present);
        EXPECT_EQ(cars[1].carAhead, c.wantAhead);
        EXPECT_EQ(cars[1].carBeside, c.wantBeside);
    }
}

TEST(OpponentDriver, PassesATargetWithin25UnitsEvenInsideTheCorner) {
    std::vector<Waypoint> path(4);
    path[0].x = 100, path[0].z = 0;
    path[1].x = 0, path[1].z = 100;
    path[2].x = -100, path[2].z = 0;
    path[3].x = 0, path[3].z = -100;
    RaceTrack track{path.data(), 4, nullptr, nullptr};
    RaceCar car;
    car.isOpponent = true;
    // Target 1 sits at (0, 100). The car at (−12, 95) is √(144 + 25) = 13 units from it, inside
    // the 25-unit radius, so it passes the target and aims at waypoint 2.
    car.targetWaypoint = 1;
    car.waypointsPassed = 1;
    car.position = D3DXVECTOR3(-12, 0, 95);  // cut inside, beyond the segment
    DriveOpponent(car, track);
    EXPECT_EQ(car.targetWaypoint, 2);
    EXPECT_EQ(car.waypointsPassed, 2);
    EXPECT_EQ(car.throttle, 1);
}

TEST(OpponentDriver, StraysMoreThan30FromItsSegmentGoBackToTheLastWaypointPassed) {
    std::vector<Waypoint> path(4);
    path[0].x = 100, path[0].z = 0;
    path[1].x = 0, path[1].z = 100;
    path[2].x = -100, path[2].z = 0;
    path[3].x = 0, path[3].z = -100;
    // The global waypoint array is set as well as the track's, and it is reset at the end because
    // it points into the local path.
    gRaceWaypoints = path.data();
    gRaceWaypointCount = 4;
    RaceTrack track{path.data(), 4, nullptr, nullptr};
    RaceCar car;
    car.isOpponent = true;
    // Segment 1–2 runs from (0, 100) to (−100, 0), on the line x − z + 100 = 0. The car at (−20,
    // 20) is |−20 − 20 + 100| / √2 ≈ 42.4 from that line, over the 30 limit, so the car is sent
    // back to target 1.
    car.targetWaypoint = 2;
    car.waypointsPassed = 1;
    car.position = D3DXVECTOR3(-20, 0, 20);  // inside segment 1-2's box, 42 off its line
    DriveOpponent(car, track);
    EXPECT_EQ(car.targetWaypoint, 1);
    EXPECT_TRUE(car.blinking);
    EXPECT_NEAR(car.resetPoint.x, 100.0f, 1e-3f);  // put back at waypoint 0
    gRaceWaypoints = nullptr;
    gRaceWaypointCount = 0;
}
