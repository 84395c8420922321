// The car's per-frame input integration: clocks, the drive force the throttle
// builds up and the steering angle, before the simulation steps.
#include <cmath>

#include "vehicle/race_car.h"

namespace {

// Opponents' acceleration and top-speed factors by difficulty and bonus.
void DriveFactors(const RaceCar& car, float* a, float* s) {
    *a = 1.0f;
    *s = 0.0f;
    // Only opponents get difficulty factors. For the player, a stays 1.0 unless a bonus changes
    // it, and s is the offset added to MAX_SPEED.
    if (car.isOpponent) {
        switch (car.difficulty) {
            case 0:
                *a = 0.9f, *s = -2.5f;
                break;
            case 1:
                *a = 1.55f, *s = 0.0f;
                break;
            case 2:
                *a = 1.95f, *s = 1.5f;
                break;
            // Difficulty 3 and above keeps a at 1.0 and raises s with difficulty and catch-up:
            // difficulty 3 with catchUp 1 gives s = 9 - 1.5 + 1 = 8.5.
            default:
                *s = 3.0f * float(car.difficulty) - 1.5f + car.catchUp;
                break;
        }
        if (car.bonus == kBonusAcceleration) *a *= 1.25f, *s += 1.75f;
        if (car.bonus == kBonusSlowDown) *a *= 0.85f, *s -= 2.0f;
    } else {
        if (car.bonus == kBonusAcceleration) *a = 1.25f, *s = 2.0f;
        if (car.bonus == kBonusSlowDown) *s = -2.0f;
    }
}

void IntegrateDriveForce(RaceCar& car, float dt, float f) {
    float a, s;
    DriveFactors(car, &a, &s);
    // g is the frame's base step. The catch-up factor below works out to catchUp / 4 + 1:
    // 0.25..1.75 over catchUp -3..3, and 1.25 for the player.
    const float g = car.ACCEL * dt * f;
    // The player's catch-up term stays 1.0.
    const float catchUpFactor = (car.isOpponent ? car.catchUp : 1.0f) / 2.0f * 0.5f + 1.0f;
    float& F = car.driveForce;
    if (car.throttle == 1) {
        // Acceleration is capped at 4.5 times the base. An opponent at difficulty 1 with catchUp 1
        // gets q = 1.25 * 1.55 = 1.94.
        const float q = std::fmin(catchUpFactor * a, 4.5f);
        F += g * q * 25.0f;
        if (car.isOpponent) {
            // The opponent's top force is MAX_SPEED plus its offsets, times speedScale. It is then
            // capped by the waypoint speed limit plus 2 and by 1.4 times MAX_SPEED, and the final
            // cap multiplies by speedScale once more.
            float c = (s + car.MAX_SPEED + car.catchUp) * car.speedScale;
            if (car.speedLimit != -1.0f && car.speedLimit + 2.0f < c) c = car.speedLimit + 2.0f;
            if (car.MAX_SPEED * 1.4f < c) c = car.MAX_SPEED * 1.4f;
            F = std::fmin(F, c * car.speedScale);
        } else {
            F = std::fmin(F, s + car.MAX_SPEED);
        }
    } else if (car.throttle == -1) {
        float brake = g * 1.05f * 25.0f * a;
        if (car.isOpponent) brake *= catchUpFactor;
        F -= brake;
        const float floor =
            car.isOpponent ? car.MAX_REVERSE_SPEED * car.speedScale : car.MAX_REVERSE_SPEED;
        F = std::fmax(F, floor);
    } else if (!car.active) {
        // An inactive car with no throttle brakes to a standstill, and a negative force is set
        // straight to 0.
        F -= g * 1.05f * 25.0f * a;
        if (F < 0.0f) F = 0.0f;
    } else if (F > 0.0f) {
        // With the pedal released, the forward force fades by 10 g a frame and the reverse force
        // by 15 g; both stop at zero instead of crossing it.
        F = std::fmax(F - g * 10.0f, 0.0f);
    } else if (F < 0.0f) {
        F = std::fmin(F + g * 15.0f, 0.0f);
    }
}

// Steering moves at STEER * 1000 radians per unit of h, up to ±MAX_STEER. Once released it returns
// to centre at a fixed 12.5 per unit of h, whatever STEER is.
void IntegrateSteering(RaceCar& car, float h) {
    float& angle = car.steerAngle;
    if (car.steerInput == 1) {
        angle = std::fmin(angle + h * car.STEER * 1000.0f, car.MAX_STEER);
    } else if (car.steerInput == -1) {
        angle = std::fmax(angle - h * car.STEER * 1000.0f, -car.MAX_STEER);
    } else if (angle > 0.0f) {
        angle = std::fmax(angle - 12.5f * h, 0.0f);
    } else if (angle < 0.0f) {
        angle = std::fmin(angle + 12.5f * h, 0.0f);
    }
}

}  // namespace

void RaceCar::UpdateCar(float dt, float timeFactor) {
    // The lap clock uses the real dt, not the time factor.
    if (active) lapTime += dt;
    if (blinking) {
        blinkPhase += dt;
        // Once the phase passes 0.15 it wraps back by 0.3, so it cycles with a 0.3 s period.
        if (blinkPhase > 0.15f) blinkPhase -= 0.3f;
        blinkTime = std::fmin(blinkTime + dt, 1.2f);
    }
    // The warning fades in over about 1.7 s (255 / 150) once wrongWayCount passes 1, and fades out
    // over about 1.5 s.
    if (wrongWayCount > 1)
        wrongWayAlpha = std::fmin(wrongWayAlpha + 150.0f * dt, 255.0f);
    else
        wrongWayAlpha = std::fmax(wrongWayAlpha - 175.0f * dt, 0.0f);
    bonusTime -= dt;
    // Written as !(x > 0) so that a NaN time also ends the bonus.
    if (!(bonusTime > 0.0f)) {
        bonusTime = 0.0f;
        bonus = 0;
    }

    const float mx = position.x - previousPosition.x, mz = position.z - previousPosition.z;
    const float moved = std::sqrt(mx * mx + mz * mz);
    // Only opponents are checked. A car that moves less than 0.3 on x-z per frame while pushing
    // harder than 2, for more than 3.2 s of such frames in a row, is marked stuck.
    if (isOpponent && moved < 0.3f && std::fabs(driveForce) > 2.0f && active) {
        stuckTime += dt;
        stuck = stuckTime > 3.2f;
    } else {
        stuckTime = 0.0f;
        stuck = false;
    }
    // Must follow the stuck check, which needs last frame's position.
    previousPosition = position;

    // Inactive cars get neutral inputs, so the integration below lets their force run down to
    // zero.
    if (!active) {
        throttle = 0;
        steerInput = 0;
    } else if (gCarDriver) {
        gCarDriver(*this);
    }

    // timeFactor scales the drive force change and the steering time alike; Slow Motion's 0.25
    // makes both four times slower.
    IntegrateDriveForce(*this, dt, timeFactor);
    IntegrateSteering(*this, dt * timeFactor);

    if (!body) return;
    // The front wheels roll along the body's forward axis turned by the steer
    // angle about the body's up axis.
    const PhysM3 r = body->GetRotation();
    // A steerAngle of 0 gives the body's first axis, and positive angles turn it toward -z in body
    // space.
    const PhysV3 local = {std::cos(steerAngle), 0.0f, -std::sin(steerAngle)};
    const PhysV3 dir = r * local;
    wheelDirection = D3DXVECTOR3(dir.x, dir.y, dir.z);

    // A hard hit: the car was fast and is now nearly stopped.
    const float speed = Length(body->GetVelocity());
    // Zeroing the force stops a car from pushing on at full force after a crash. previousSpeed
    // then holds this frame's speed for the next check.
    if (std::fabs(previousSpeed) > 25.0f && std::fabs(speed) < 10.0f) driveForce = 0.0f;
    previousSpeed = speed;
}
