/*
 * Picks the computer drivers' throttle and steer each frame. DriveOpponent projects the car onto
 * its target segment through TrackPoint and advances the target when the car comes within the pass
 * radius. It puts a car that strays too far back on the track, then aims at the waypoint after the
 * target. ChooseOpponentInputs turns that heading error into inputs and also reads the speed limit
 * and the carAhead and carBeside flags, which only UpdateNearbyCarFlags writes. DriveAutopilot
 * reuses the same input choice for the player's car without touching its waypoints, and
 * DriveRaceCar picks the opponent driver or PlayerProgress per car.
 */
#include "track/opponent.h"
#include "core/random.h"

#include <cmath>
#include <cstdlib>

namespace {

// Added to a waypoint's speed limit when an opponent passes it.
float RandomOffset() {
    // Uniform in -0.5..0.5, from the runtime's generator as everything else.
    return RandomFraction() - 0.5f;
}

}  // namespace

// Each loop shifts by at most four turns, so only errors within ±1620 degrees are sure to end in
// -180..180. For example, wanted 350 and heading 10 give 340, which becomes -20.
float HeadingError(float wanted, float heading) {
    float e = wanted - heading;
    for (int i = 0; i < 4 && e > 180.0f; ++i) e -= 360.0f;
    for (int i = 0; i < 4 && e < -180.0f; ++i) e += 360.0f;
    return e;
}

// Later rules override earlier ones: full throttle by default, then steering from the error's
// sign, then braking for sharp turns, the speed limit and traffic. A car ahead also cancels
// steering. A speedLimit of -1 means no limit.
void ChooseOpponentInputs(RaceCar& car, float e) {
    car.throttle = 1;
    car.steerInput = 0;
    if (e > kOpponentSteerDeadZone) car.steerInput = -1;
    if (e < -kOpponentSteerDeadZone) car.steerInput = 1;
    // Braking into a sharp turn only happens above the force threshold, so a slow car keeps
    // accelerating through it.
    if ((e > kOpponentSharpTurn || e < -kOpponentSharpTurn) &&
        car.driveForce > kOpponentSharpTurnForce) {
        car.throttle = -1;
    }
    if (car.speedLimit != -1.0f && car.speedLimit < car.driveForce) car.throttle = -1;
    if (car.carAhead) {
        car.steerInput = 0;
        if (car.driveForce > kOpponentTrafficForce) car.throttle = -1;
    }
    if (car.carBeside && car.driveForce > kOpponentTrafficForce) car.throttle = -1;
}

void DriveOpponent(RaceCar& car, const RaceTrack& track) {
    // With fewer than two waypoints there is no segment to follow.
    if (track.count < 2) return;
    if (car.stuck) car.ResetOntoTrack();

    TrackPoint(car, track);
    const int t = WrapWaypoint(car.targetWaypoint, track.count);
    const Waypoint& target = track.waypoints[t];
    const Waypoint& previous = track.waypoints[WrapWaypoint(t - 1, track.count)];
    const float x = car.position.x, z = car.position.z;
    bool passed = false;
    // Stray threshold: 30 on the segment or after a pass, 25 when outside the box and not yet near
    // the target.
    float limit = 30.0f;
    // Inside the segment's box the car is on course. resetPoint follows it so that a later reset
    // returns here, and segmentProgress is measured from the last waypoint passed, for the race
    // order.
    if (InSegmentBox(previous, target, car.trackPoint.x, car.trackPoint.z)) {
        car.resetPoint = car.trackPoint;
        const Waypoint& last = track.waypoints[WrapWaypoint(car.waypointsPassed - 1, track.count)];
        car.segmentProgress =
            HorizontalDistance(last.x, last.z, car.trackPoint.x, car.trackPoint.z);
    } else {
        car.segmentProgress = 0.0f;
        if (HorizontalDistance(x, z, target.x, target.z) < kOpponentPassRadius) {
            // Passing counts even when the car cut inside the corner.
            AdvanceWaypoint(car, track.count);
            const Waypoint& next =
                track.waypoints[WrapWaypoint(car.targetWaypoint + 1, track.count)];
            // The limit comes from the waypoint after the new target; -1 stays -1, meaning no
            // limit.
            car.speedLimit = next.Spd_L == -1.0f ? -1.0f : next.Spd_L + RandomOffset();
            passed = true;
        } else {
            limit = 25.0f;
        }
    }
    // Skipped on a pass because the target changed this frame while trackPoint still lies on the
    // old segment.
    if (!passed && HorizontalDistance(x, z, car.trackPoint.x, car.trackPoint.z) > limit) {
        // Strayed: back to the last waypoint passed in order.
        car.targetWaypoint = WrapWaypoint(car.waypointsPassed, track.count);
        car.ResetOntoTrack();
    }

    // Aims one waypoint past the target, so the car turns toward the next segment before reaching
    // the target.
    const Waypoint& aim = track.waypoints[WrapWaypoint(car.targetWaypoint + 1, track.count)];
    const float wanted = DirectionAngle(car.position.x, car.position.z, aim.x, aim.z);
    ChooseOpponentInputs(car, HeadingError(wanted, car.heading));
}

// Every slot's flags are cleared first, including absent slots.
void UpdateNearbyCarFlags(RaceCar* cars, const bool* present) {
    for (int i = 0; i < kCarSlots; ++i) {
        cars[i].carAhead = 0;
        cars[i].carBeside = 0;
    }
    for (int i = 0; i < kCarSlots; ++i) {
        if (!present[i]) continue;
        RaceCar& self = cars[i];
        // Degrees to radians of 90 minus heading. s and f are the other car's offset along the
        // side and forward axes, with dz taken self minus other. For example, heading 90 gives a =
        // 0, so f = other.z - self.z, and a car 10 units further along z counts as ahead.
        const float a = (90.0f - self.heading) * 0.017453292f;
        const float ca = std::cos(a), sa = std::sin(a);
        for (int j = 0; j < kCarSlots; ++j) {
            if (j == i || !present[j]) continue;
            const float dx = cars[j].position.x - self.position.x;
            const float dz = self.position.z - cars[j].position.z;
            const float s = ca * dx + sa * dz;
            const float f = sa * dx - ca * dz;
            if (2.0f < f && f < 15.0f && -4.0f < s && s < 4.0f) self.carAhead = 1;
            if (-8.0f < f && f < 9.0f && 2.0f < s && s < 10.0f) self.carBeside = 1;
            // For the player only, the opposite side band (s from -10 to -2) also counts as
            // beside, so the player is seen on either side.
            if (j == 0 && -8.0f < f && f < 9.0f && -10.0f < s && s < -2.0f) self.carBeside = 1;
        }
    }
}

// Inputs only: the target waypoint is left for PlayerProgress to move.
void DriveAutopilot(RaceCar& car, const RaceTrack& track) {
    if (track.count < 2) return;
    const Waypoint& aim = track.waypoints[WrapWaypoint(car.targetWaypoint + 1, track.count)];
    const float wanted = DirectionAngle(car.position.x, car.position.z, aim.x, aim.z);
    ChooseOpponentInputs(car, HeadingError(wanted, car.heading));
}

void DriveRaceCar(RaceCar& car, const RaceTrack& track) {
    if (car.isOpponent) {
        DriveOpponent(car, track);
    } else {
        PlayerProgress(car, track);
    }
}
