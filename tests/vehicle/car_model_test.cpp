// The per-frame pieces of the car model that need no simulation: the drive
// force the throttle builds up, the steering angle, headings and directions.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx8.h"
#include "vehicle/vehicle_fixture.h"

namespace {

class CarModel : public RaceWorld {};

// Builds a car outside any world. It copies the test record's speed, acceleration and steering
// limits into the car's own fields and marks it active. The car is returned by value, so each case
// starts from untouched defaults for everything else.
RaceCar ModelCar(bool opponent) {
    RaceCar car;
    const CarRecord r = TestCarRecord();
    car.MAX_SPEED = r.maxSpeed;
    car.MAX_REVERSE_SPEED = r.maxReverseSpeed;
    car.ACCEL = r.accel;
    car.MAX_STEER = r.maxSteer;
    car.STEER = r.steer;
    car.isOpponent = opponent;
    car.active = true;
    return car;
}

TEST_F(CarModel, DriveForceFollowsTheThrottleRulesAndCaps) {
    // ACCEL 0.42, MAX_SPEED 12, MAX_REVERSE_SPEED -5; dt 0.1 s unless a time factor is given.
    struct Case {
        const char* name;
        bool opponent;
        int difficulty;
        float catchUp;
        int bonus;
        float speedScale, speedLimit;
        bool active;
        int throttle;
        float timeFactor;
        float before, after;
    };
    const Case cases[] = {
        {"player accelerates at 1.25 x ACCEL x 25", false, 1, 1, 0, 1, -1, true, 1, 1, 0, 1.3125f},
        {"player capped at MAX_SPEED", false, 1, 1, 0, 1, -1, true, 1, 1, 11.5f, 12},
        {"player's catch-up term stays 1", false, 1, 3, 0, 1, -1, true, 1, 1, 0, 1.3125f},
        {"player Acceleration bonus: 1.25 a, cap + 2", false, 1, 1, 1, 1, -1, true, 1, 1, 13, 14},
        {"player Slow Down bonus: cap - 2", false, 1, 1, 2, 1, -1, true, 1, 1, 9.9f, 10},
        {"player brakes at 1.05 x ACCEL x 25", false, 1, 1, 0, 1, -1, true, -1, 1, 0, -1.1025f},
        {"player reverse floored", false, 1, 1, 0, 1, -1, true, -1, 1, -4.5f, -5},
        {"coasting forward bleeds at 10 x ACCEL", false, 1, 1, 0, 1, -1, true, 0, 1, 10, 9.58f},
        {"coasting forward stops at 0", false, 1, 1, 0, 1, -1, true, 0, 1, 0.2f, 0},
        {"coasting backward rises at 15 x ACCEL", false, 1, 1, 0, 1, -1, true, 0, 1, -5, -4.37f},
        {"coasting backward stops at 0", false, 1, 1, 0, 1, -1, true, 0, 1, -0.5f, 0},
        {"inactive car bleeds at the brake rate", false, 1, 1, 0, 1, -1, false, 0, 1, 10, 8.8975f},
        {"inactive car never reverses", false, 1, 1, 0, 1, -1, false, 0, 1, -3, 0},
        {"Medium opponent, catch-up 1", true, 1, 1, 0, 1, -1, true, 1, 1, 0, 2.034375f},
        {"Medium opponent capped at MAX_SPEED + catch-up", true, 1, 1, 0, 1, -1, true, 1, 1, 12,
         13},
        {"catch-up 3 raises rate and cap", true, 1, 3, 0, 1, -1, true, 1, 1, 14.5f, 15},
        {"Hard + bonus capped at 1.4 x MAX_SPEED", true, 2, 3, 1, 1, -1, true, 1, 1, 16, 16.8f},
        {"Easy opponent far behind", true, 0, -3, 0, 1, -1, true, 1, 1, 0, 0.23625f},
        {"speed limit caps at limit + 2", true, 1, 1, 0, 1, 8, true, 1, 1, 9.5f, 10},
        {"speed scale applies twice to the cap", true, 1, 1, 0, 0.5f, -1, true, 1, 1, 3, 3.25f},
        {"opponent brakes with the catch-up factor", true, 1, 1, 0, 1, -1, true, -1, 1, 0,
         -2.13609375f},
        {"opponent reverse floor is scaled", true, 1, 1, 0, 0.5f, -1, true, -1, 1, -2, -2.5f},
        {"Slow Motion time factor", true, 1, 1, 0, 1, -1, true, 1, 0.25f, 0, 0.50859375f},
        {"inactive opponent ignores the catch-up", true, 1, 1, 0, 1, -1, false, 0, 1, 4, 2.291125f},
    };
    // Every row builds its own car, so no force, bonus or limit carries over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceCar car = ModelCar(c.opponent);
        car.difficulty = c.difficulty;
        car.catchUp = c.catchUp;
        car.bonus = c.bonus;
        // A bonus gets ten seconds of time left only when one is set, so the bonus-free rows run
        // with no timer.
        car.bonusTime = c.bonus ? 10.0f : 0.0f;
        car.speedScale = c.speedScale;
        car.speedLimit = c.speedLimit;
        car.active = c.active;
        car.throttle = c.throttle;
        car.driveForce = c.before;
        // The fixed 0.1 s step is what the table's products assume, and the time factor scales it
        // further. The Slow Motion row at 0.25 ends at a quarter of the Medium opponent's
        // 2.034375, which is 0.50859375.
        car.UpdateCar(0.1f, c.timeFactor);
        EXPECT_NEAR(car.driveForce, c.after, 1e-4f);
    }
}

// An inactive car is held through the countdown. The test presses the throttle again every frame
// because UpdateCar clears it each time, and the force must stay exactly zero throughout.
TEST_F(CarModel, ThrottleBeforeTheStartDoesNothing) {
    RaceCar car = ModelCar(false);
    car.active = false;
    for (int frame = 0; frame < 120; ++frame) {
        car.throttle = 1;  // held down through the countdown
        car.UpdateCar(1.0f / 60, 1.0f);
        // ASSERT stops at the first frame that moves the car rather than reporting all 120.
        ASSERT_EQ(car.driveForce, 0.0f);
        EXPECT_EQ(car.throttle, 0);
    }
}

TEST_F(CarModel, CoastingSettlesAtZeroAndStaysThere) {
    for (const float start : {10.0f, -5.0f}) {
        SCOPED_TRACE(start);
        RaceCar car = ModelCar(false);
        car.driveForce = start;
        // 600 steps are 10 s of simulated time, well past the 2.4 s that 10 takes to bleed at 4.2
        // per second or the 0.8 s that -5 takes at 6.3 per second. The exact-zero check shows the
        // bleed stops on zero rather than crossing it.
        for (int frame = 0; frame < 600; ++frame) car.UpdateCar(1.0f / 60, 1.0f);
        EXPECT_EQ(car.driveForce, 0.0f);
    }
}

// The 0.1 s rows check 2.2 x 0.1 = 0.22 per step and the clamp at 0.56. The 10 ms centring rows
// take 12.5 x 0.01 = 0.125 off 0.3, leaving 0.175, and a 0.1 s centring step that would overshoot
// stops at zero.
TEST_F(CarModel, SteeringTurnsAtTheCarRateAndCentresAtItsOwn) {
    // STEER 0.0022 rad/ms = 2.2 rad/s, MAX_STEER 0.56; centring 12.5 rad/s.
    struct Case {
        const char* name;
        int input;
        float dt, timeFactor, before, after;
    };
    const Case cases[] = {
        {"right", 1, 0.1f, 1, 0, 0.22f},
        {"right up to the lock", 1, 0.1f, 1, 0.5f, 0.56f},
        {"left", -1, 0.1f, 1, 0, -0.22f},
        {"left up to the lock", -1, 0.1f, 1, -0.5f, -0.56f},
        {"right from a left lock", 1, 0.1f, 1, -0.56f, -0.34f},
        {"slow motion turns a quarter as far", 1, 0.1f, 0.25f, 0, 0.055f},
        {"centring from the right", 0, 0.01f, 1, 0.3f, 0.175f},
        {"centring from the left", 0, 0.01f, 1, -0.3f, -0.175f},
        {"centring stops at straight", 0, 0.1f, 1, 0.3f, 0},
        {"centring from just left stops at straight", 0, 0.1f, 1, -0.01f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceCar car = ModelCar(false);
        car.steerInput = c.input;
        car.steerAngle = c.before;
        car.UpdateCar(c.dt, c.timeFactor);
        EXPECT_NEAR(car.steerAngle, c.after, 1e-5f);
    }
}

TEST_F(CarModel, LeftWhileTurnedRightFirstCentresThenTurnsLeft) {
    RaceCar car = ModelCar(false);
    car.steerAngle = 0.5f;
    // The keyboard sends nothing until the wheels are straight: 0.5 rad at
    // 12.5 rad/s is four frames of 10 ms.
    int frames = 0;
    // The 100-frame bound ends the loop if centring never lands exactly on zero, and the frame
    // count check then fails.
    while (car.steerAngle != 0.0f && frames < 100) {
        car.steerInput = 0;
        car.UpdateCar(0.01f, 1.0f);
        ++frames;
    }
    // 0.5 at 0.125 per frame is exactly four frames.
    EXPECT_EQ(frames, 4);
    car.steerInput = -1;
    car.UpdateCar(0.01f, 1.0f);
    // From straight, one 10 ms step left turns at the car rate: 2.2 x 0.01 = 0.022.
    EXPECT_NEAR(car.steerAngle, -0.022f, 1e-6f);
}

TEST(CarHeading, ComesFromTheBodyRotation) {
    // A car turned by -a about Y faces direction angle a.
    for (const float a : {0.0f, 1.0f, 30.0f, 89.0f, 90.0f, 91.0f, 135.0f, 179.0f, 180.0f, 181.0f,
                          225.0f, 269.0f, 270.0f, 271.0f, 300.0f, 359.5f}) {
        SCOPED_TRACE(a);
        D3DXMATRIX m;
        // Rotating by -a, converted from degrees to radians, puts the matrix's first row at (cos
        // a, 0, sin a), the forward axis the later checks read.
        D3DXMatrixRotationY(&m, -a * 0.017453292f);
        PhysM3 r;
        // Copies the three matrix rows into the rotation's axes, the form HeadingFromRotation
        // takes.
        for (int i = 0; i < 3; ++i) r.axis[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
        const float heading = HeadingFromRotation(r);
        // The angles around 0, 90, 180, 270 and 360 check that the result wraps into [0, 360)
        // instead of going negative or reaching 360.
        EXPECT_GE(heading, 0.0f);
        EXPECT_LT(heading, 360.0f);
        EXPECT_NEAR(heading, a, 0.05f);
        // The forward axis points where the direction angle says.
        EXPECT_NEAR(r.axis[0].x, std::cos(a * 0.017453292f), 1e-5f);
        EXPECT_NEAR(r.axis[0].z, std::sin(a * 0.017453292f), 1e-5f);
    }
}

TEST(CarHeading, DirectionAngleBetweenPointsLiesIn0To360) {
    struct Case {
        float ax, az, bx, bz, angle;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0},
        {0, 0, 1, 1, 45},
        {0, 0, 0, 1, 90},
        {0, 0, -1, 1, 135},
        {0, 0, -1, 0, 180},
        {0, 0, -1, -1, 225},
        {0, 0, 0, -1, 270},
        {0, 0, 1, -1, 315},
        {5, 5, 5, 5, 0},
        {10, -3, 10, -3, 0},
        {10, 20, 10 + 3, 20 + 3 * 1.7320508f, 60},
        {-7, 2, -9, 2, 180},
        {3, 4, 3, -10, 270},
        {3, 4, 3, 10, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.az << " -> " << c.bx << "," << c.bz);
        // The angle is measured from +x toward +z, so (3, 3 x 1.732) gives 60 degrees, and
        // coincident points give 0.
        EXPECT_NEAR(DirectionAngle(c.ax, c.az, c.bx, c.bz), c.angle, 1e-3f);
    }
}

}  // namespace
