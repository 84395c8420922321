// The car on the simulator: standing on its four sensors, driving to its top
// speed, resets after flips and falls, ghosts passing through each other and
// what a contact does.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicle/vehicle_fixture.h"

namespace {

constexpr float kGround = 5.0f;
constexpr float kFrame = 1.0f / 60;
// Body centre above flat ground at rest: sensors 0.05 above it sink about 0.6.
constexpr float kRideHeight = 0.35f;

class CarPhysics : public RaceWorld {};

// Stiff springs and the mass centre at the wheels' contact height: the push
// of the front wheels hardly pitches it, so it drives level. (The content's
// soft-sprung cars lift their noses under full throttle: the drive acts at
// the ground, ahead of and below the mass centre.)
CarRecord LevelDrivingCar() {
    // Springs of 10 carry 2.5 each at a depth of 0.25: sensors 0.75 above the
    // mass centre put the contacts level with it.
    CarRecord car = TestCarRecord(0.7f);
    car.frontSpring = car.rearSpring = 10.0f;
    return car;
}

float SpeedOf(const RaceCar& car) {
    return Length(car.body->GetVelocity());
}

TEST_F(CarPhysics, SettlesOnItsWheelsAtTheSpringsRideHeight) {
    MakeWorld(33, 33, 2.0f, kGround);
    // Weight 10 shared by four springs around the centre: each carries 2.5, so
    // a sensor sinks 2.5 / k into the ground; the wheels' sensors start 0.05
    // above the body centre. Without forces the car sits on its hull's floor.
    struct Case {
        bool forcesOn;
        float centreHeight;
    };
    const float frontDepth = 2.5f / 4.3f, rearDepth = 2.5f / 4.1f;
    const Case cases[] = {
        {true, -0.05f + 1.0f - (frontDepth + rearDepth) / 2},
        {false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forcesOn ? "on its wheels" : "on its box");
        RaceCar& car = AddCar(0, {3, kGround + 1.5f, -2}, 40);
        car.forcesOn = c.forcesOn;
        Frames(300, kFrame);
        EXPECT_NEAR(car.position.y, kGround + c.centreHeight, 0.02f);
        EXPECT_NEAR(car.bodyMatrix.m[1][1], 1.0f, 1e-3f);  // level
        // The grip is a friction of constant size: at rest it chatters, and
        // the car creeps a little.
        EXPECT_NEAR(car.heading, 40.0f, 3.0f);
        EXPECT_LT(SpeedOf(car), 0.3f);
        if (c.forcesOn) {
            for (int w = 0; w < 4; ++w) {
                SCOPED_TRACE(w);
                const float depth = car.body->GetSensor(w)->GetDetectDepth();
                EXPECT_NEAR(depth, w < 2 ? frontDepth : rearDepth, 0.02f);
                EXPECT_NEAR(car.suspension[w], std::fmin(1.0f - depth, 0.4f), 1e-5f);
            }
        }
        sim.reset();
        MakeWorld(33, 33, 2.0f, kGround);
    }
}

TEST_F(CarPhysics, FullThrottleReachesTheSpeedWhereDragMatchesTheDrive) {
    // Both front wheels push with the drive force and the rolling drag is
    // 0.6 x speed, so a drive force F holds 2 F / 0.6.
    struct Case {
        const char* name;
        int throttle;
        float force;
    };
    const Case cases[] = {{"forward at MAX_SPEED", 1, 12.0f},
                          {"reverse at MAX_REVERSE_SPEED", -1, -5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeWorld(129, 129, 8.0f, kGround);
        const float startX = c.throttle > 0 ? -450.0f : 450.0f;
        RaceCar& car = AddCar(0, {startX, kGround + 1.0f, 0}, 0, LevelDrivingCar());
        car.forcesOn = true;
        Frames(60, kFrame);  // settle
        car.active = true;
        float earlySpeed = 0.0f;
        for (int frame = 0; frame < 150; ++frame) {
            car.throttle = c.throttle;
            Frame(kFrame);
            if (frame == 20) earlySpeed = SpeedOf(car);
        }
        const float top = 2 * c.force / 0.6f;
        EXPECT_LT(earlySpeed, 0.6f * std::fabs(top));
        EXPECT_FLOAT_EQ(car.driveForce, c.force);
        EXPECT_NEAR(car.body->GetVelocity().x, top, 0.04f * std::fabs(top));
        // Straight along x, still on its wheels.
        EXPECT_LT(std::fabs(car.position.z), 4.0f);
        EXPECT_NEAR(std::remainder(car.heading, 360.0f), 0.0f, 4.0f);
        EXPECT_GT(car.bodyMatrix.m[1][1], 0.99f);
        EXPECT_FALSE(car.blinking);  // never reset on the way
        sim.reset();
    }
}

TEST_F(CarPhysics, AWheelOverNothingAddsNoForce) {
    MakeWorld(9, 9, 2.0f, kGround);
    RaceCar& car = AddCar(0, {0, kGround + 40, 0}, 0);
    car.forcesOn = true;
    car.active = true;
    car.driveForce = 12.0f;  // would push if a front wheel touched ground
    car.throttle = 1;
    Frame(kFrame);
    for (int w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(car.suspension[w], 0.4f);
    // Free fall for 4/60 s of simulated time, and nothing sideways.
    const PhysV3 v = car.body->GetVelocity();
    EXPECT_NEAR(v.y, -10.0f * 4 * kFrame, 0.02f);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
}

TEST_F(CarPhysics, FlippedOrFallenCarIsPutBackOnTheTrack) {
    MakeWorld(65, 65, 4.0f, kGround);
    struct Case {
        const char* name;
        bool roof;             // else dropped below y = -20
        int target;            // waypoint the car heads for
        int targetUseTr;       // 1: y from the previous point + 3, else target + 3.5
        D3DXVECTOR3 expected;  // reset position
        float heading;
    };
    // Waypoints at x = -40, 0, 40, 80 on the ground line.
    const Case cases[] = {
        {"on its roof", true, 2, 1, {0, kGround + 3.0f, 0}, 0},
        {"below the world", false, 2, 1, {0, kGround + 3.0f, 0}, 0},
        {"target 0 wraps to the last point", true, 0, 1, {80, kGround + 3.0f, 0}, 180},
        {"target off the terrain line", false, 1, 0, {-40, kGround + 3.5f, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waypoints[size_t(c.target)].UseTr = c.targetUseTr;
        RaceCar& car = AddCar(0, {20, c.roof ? kGround + 1.0f : -25.0f, 30}, 0);
        car.forcesOn = true;
        car.active = true;
        car.targetWaypoint = c.target;
        car.driveForce = 7.0f;
        if (c.roof) car.PlaceCar({20, kGround + 1.0f, 30}, 3.14159265f, 0.0f, 0.0f);
        car.body->SetVelocity({3, 0, 0});
        car.UpdateCar(kFrame, 1.0f);
        car.CheckFall();
        if (c.roof) car.SyncCar(kFrame);
        EXPECT_TRUE(car.blinking);
        EXPECT_FLOAT_EQ(car.blinkTime, c.roof ? 0.0f : 1.2f);
        EXPECT_EQ(car.driveForce, 0.0f);
        const PhysV3 p = car.body->GetPos();
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
        EXPECT_FLOAT_EQ(Length(car.body->GetVelocity()), 0.0f);
        const Waypoint& prev = waypoints[size_t(c.target > 0 ? c.target - 1 : 3)];
        EXPECT_FLOAT_EQ(car.resetPoint.x, prev.x);
        // Upright, facing the target, and it lands and stays that way.
        Frames(120, kFrame);
        EXPECT_NEAR(std::remainder(car.heading - c.heading, 360.0f), 0.0f, 1.0f) << car.heading;
        EXPECT_GT(car.bodyMatrix.m[1][1], 0.99f);
        EXPECT_NEAR(car.position.y, kGround + kRideHeight, 0.05f);
        waypoints[size_t(c.target)].UseTr = 1;
        sim.reset();
        MakeWorld(65, 65, 4.0f, kGround);
    }
}

TEST_F(CarPhysics, BlinkingCarsPassThroughEachOther) {
    for (const bool ghost : {true, false}) {
        SCOPED_TRACE(ghost ? "ghost" : "solid");
        MakeWorld(65, 65, 4.0f, kGround);
        RaceCar& parked = AddCar(1, {0, kGround + 0.7f, 0}, 0, LevelDrivingCar());
        RaceCar& driver = AddCar(2, {-20, kGround + 0.7f, 0}, 0, LevelDrivingCar());
        parked.forcesOn = driver.forcesOn = true;
        Frames(30, kFrame);
        driver.active = true;
        driver.blinking = ghost;
        for (int frame = 0; frame < 90; ++frame) {
            driver.throttle = 1;
            Frame(kFrame);
            // The ghost stays one while the other car is near.
            if (frame == 0 || std::fabs(driver.position.x - parked.position.x) < 6.0f) {
                ASSERT_EQ(sim->GetCollisionResponse(16, 17),
                          ghost ? PHYS_RESPONSE_IGNORE : PHYS_RESPONSE_IMPULSE_CALLBACK);
            }
        }
        if (ghost) {
            EXPECT_GT(driver.position.x, parked.position.x + 10.0f);
            EXPECT_NEAR(parked.position.x, 0.0f, 0.5f);  // never touched
        } else {
            EXPECT_LT(driver.position.x, parked.position.x - 2.0f);
            EXPECT_GT(parked.position.x, 1.0f);  // pushed ahead
        }
        sim.reset();
    }
}

TEST_F(CarPhysics, CollisionTableCoversOccupiedSlotsAndThePlayerAgainstScenery) {
    MakeWorld(9, 9, 2.0f, kGround);
    AddCar(0, {-6, kGround + 1, 0});
    AddCar(1, {0, kGround + 1, 0});
    AddCar(3, {6, kGround + 1, 0});
    gRaceCars[3].blinking = true;
    // Empty slot 2 keeps the simulator's default.
    SetCarCollisionTable(sim.get());
    EXPECT_EQ(sim->GetCollisionResponse(15, 16), PHYS_RESPONSE_IMPULSE_CALLBACK);
    EXPECT_EQ(sim->GetCollisionResponse(16, 15), PHYS_RESPONSE_IMPULSE_CALLBACK);
    EXPECT_EQ(sim->GetCollisionResponse(15, 18), PHYS_RESPONSE_IGNORE);
    EXPECT_EQ(sim->GetCollisionResponse(16, 18), PHYS_RESPONSE_IGNORE);
    EXPECT_EQ(sim->GetCollisionResponse(15, 17), PHYS_RESPONSE_IMPULSE);
    EXPECT_EQ(sim->GetCollisionResponse(15, 1), PHYS_RESPONSE_IMPULSE_CALLBACK);
    EXPECT_EQ(sim->GetCollisionResponse(1, 15), PHYS_RESPONSE_IMPULSE_CALLBACK);
    EXPECT_EQ(gRaceCars[1].collisionId, 16);
    EXPECT_EQ(gRaceCars[1].body->GetCollisionID(), 16);
}

TEST_F(CarPhysics, BlinkingEndsOnlyWithNoCarWithinSixUnits) {
    MakeWorld(17, 17, 2.0f, kGround);
    struct Case {
        float blinkTime, otherX;
        int bonus;
        bool stillBlinking;
    };
    const Case cases[] = {
        {1.12f, 6.5f, 0, false},
        {1.12f, 5.5f, 0, true},
        {1.0f, 20.0f, 0, true},
        {1.2f, 20.0f, 3, true},  // Ghost Car bonus holds it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blinkTime << " " << c.otherX << " " << c.bonus);
        AddCar(0, {0, kGround + 1, 0});
        AddCar(1, {c.otherX, kGround + 1, 0});
        gRaceCars[0].blinking = true;
        gRaceCars[0].blinkTime = c.blinkTime;
        gRaceCars[0].bonus = c.bonus;
        UpdateCarBlinking();
        EXPECT_EQ(gRaceCars[0].blinking, c.stillBlinking);
        if (c.bonus == 3) {
            EXPECT_FLOAT_EQ(gRaceCars[0].blinkTime, 1.0f);
        }
    }
}

TEST_F(CarPhysics, ContactCutsOnlyThePlayersStrongDriveForce) {
    MakeWorld(9, 9, 2.0f, kGround);
    AddCar(0, {-6, kGround + 1, 0});
    AddCar(1, {6, kGround + 1, 0});
    struct Case {
        int slot;
        float before, after;
    };
    // No crash samples are loaded: the sound is skipped, the cut still happens.
    const Case cases[] = {{0, 5.0f, 1.0f}, {0, 3.0f, 3.0f}, {0, -4.0f, -4.0f}, {1, 5.0f, 5.0f}};
    for (const Case& c : cases) {
        gRaceCars[c.slot].driveForce = c.before;
        PhysCollisionInfo info;
        info.bodyB = gRaceCars[c.slot].body;
        info.rigidB = true;
        CarCollisionCallback(info, nullptr);
        EXPECT_FLOAT_EQ(gRaceCars[c.slot].driveForce, c.after);
    }
}

}  // namespace
