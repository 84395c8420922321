// Putting a car back on the track after a fall, a flip or the player's
// request, and the ghost state that follows.
#include <cmath>

#include "vehicle/race_car.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

}  // namespace

void RaceCar::ResetOntoTrack() {
    wrongWayCount = 0;
    blinking = true;
    blinkPhase = 0.0f;
    blinkTime = 0.0f;
    throttle = 0;
    driveForce = 0.0f;
    steerInput = 0;
    steerAngle = 0.0f;
    previousSpeed = 0.0f;
    wrongWayAlpha = 0.0f;
    if (!gRaceWaypoints || gRaceWaypointCount < 1) return;

    const int count = gRaceWaypointCount;
    // A target outside the path (never set by the race) is taken as the first point.
    const int t = targetWaypoint >= 0 && targetWaypoint < count ? targetWaypoint : 0;
    const int p = t > 0 ? t - 1 : count - 1;
    const Waypoint& target = gRaceWaypoints[t];
    const Waypoint& previous = gRaceWaypoints[p];
    resetPoint = D3DXVECTOR3(previous.x, previous.y, previous.z);
    const float y = target.UseTr == 1 ? previous.y + 3.0f : target.y + 3.5f;
    const float a = DirectionAngle(previous.x, previous.z, target.x, target.z);
    PlaceCar(D3DXVECTOR3(previous.x, y, previous.z), 0.0f, -a * kDegToRad, 0.0f);
    if (body) {
        body->SetVelocity({0, 0, 0});
        // A car that tumbled would otherwise land still spinning.
        body->SetAngularVelocity({0, 0, 0});
    }
}

void RaceCar::CheckFall() {
    const float y = body ? body->GetPos().y : position.y;
    if (y < -20.0f) {
        ResetOntoTrack();
        blinkTime = 1.2f;
    }
}

void UpdateCarBlinking() {
    for (int i = 0; i < kCarSlots; ++i) {
        if (!CarSlotUsed(i)) continue;
        RaceCar& car = gRaceCars[i];
        if (car.bonus == kBonusGhostCar) {
            car.blinking = true;
            car.blinkTime = 1.0f;
            continue;
        }
        if (!car.blinking || car.blinkTime < 1.12f) continue;
        bool clear = true;
        for (int j = 0; j < kCarSlots; ++j) {
            if (j == i || !CarSlotUsed(j)) continue;
            const float dx = gRaceCars[j].position.x - car.position.x;
            const float dz = gRaceCars[j].position.z - car.position.z;
            if (dx * dx + dz * dz < 36.0f) clear = false;
        }
        if (clear) car.blinking = false;
    }
}
