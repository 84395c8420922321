/*
 * Follows every car along the waypoint path. TrackPoint projects the car onto its target segment,
 * and AdvanceWaypoint counts passes and laps in targetWaypoint, waypointsPassed and lap.
 * PlayerProgress adds the player's wrong-way, off-road and speed-assist rules on top of these. An
 * off-road reset is spread over frames: RequestReset sets resetPending and starts the fade, and
 * PlayerProgress finishes the reset once the fade is fully opaque. UpdateRaceOrder then ranks cars
 * by those same counters and segmentProgress and sets each opponent's catch-up.
 */
#include "track/progress.h"

#include <cmath>
#include <cstdlib>

#include "scene/fade.h"
#include "terrain/terra.h"

namespace {

// The player passes a waypoint only within 30 units of it and nearer to it than to the previous
// one.
constexpr float kPassRadius = 30.0f;
// Off-road distances from the track point: 30 outside the segment box, 35 inside it, counted only
// while |driveForce| exceeds 1.2.
constexpr float kOffRoadOutside = 30.0f;
constexpr float kOffRoadInside = 35.0f;
constexpr float kOffRoadForce = 1.2f;

// Difficulty 0 adds 2 and difficulty 1 adds 4 to a marked limit; any other difficulty gets no
// limit. For example, Spd_L 10 on difficulty 0 gives 12.
float PlayerSpeedLimit(const Waypoint& w, int difficulty) {
    if (w.Spd_L == -1.0f) return -1.0f;
    if (difficulty == 0) return w.Spd_L + 2.0f;
    if (difficulty == 1) return w.Spd_L + 4.0f;
    return -1.0f;  // Hard: no help
}

}  // namespace

// The height comes from the terrain when a grid exists, otherwise from the car's own height.
void TrackPoint(RaceCar& car, const RaceTrack& track) {
    if (track.count <= 0) return;
    const int t = WrapWaypoint(car.targetWaypoint, track.count);
    const Waypoint& a = track.waypoints[WrapWaypoint(t - 1, track.count)];
    const Waypoint& b = track.waypoints[t];
    float fx = 0, fz = 0;
    FootOnSegmentLine(a, b, car.position.x, car.position.z, &fx, &fz);
    car.trackPoint.x = fx;
    car.trackPoint.z = fz;
    car.trackPoint.y =
        track.terra && track.terra->HasGrid() ? track.terra->HeightAt(fx, fz) : car.position.y;
}

// waypointsPassed only moves when the target is the next uncounted waypoint, so a waypoint passed
// again after backing up is not counted twice. For example, with 4 waypoints, target 3 and passed
// 3, passed becomes 4 and the target wraps to 0. That completes a lap, resets passed to 0, and
// keeps lapTime as bestLap if it is better (-1 meaning no lap yet).
void AdvanceWaypoint(RaceCar& car, int waypointCount) {
    if (waypointCount <= 0) return;
    int t = car.targetWaypoint;
    if (t == car.waypointsPassed) {
        car.waypointsPassed = t + 1;
        car.segmentProgress = 0.0f;
    }
    t += 1;
    if (t >= waypointCount) {
        t = 0;
        if (car.waypointsPassed == waypointCount) {
            car.lap += 1;
            car.waypointsPassed = 0;
            if (car.bestLap == -1.0f || car.bestLap > car.lapTime) car.bestLap = car.lapTime;
            car.lapTime = 0.0f;
        }
    }
    car.targetWaypoint = t;
}

// Alpha starts at 0 and PlayerProgress waits until it reaches 255; without a fade the reset
// happens on the next call.
void RequestReset(RaceCar& car, TNode_Fade* fade) {
    car.resetPending = true;
    if (fade) {
        fade->alpha = 0.0f;
        fade->fadeIn = 1;
    }
}

void PlayerProgress(RaceCar& car, const RaceTrack& track) {
    if (track.count < 2) return;
    // The car stays frozen, with no progress checks, until the fade is opaque. Then the fade is
    // cleared, the car is put back on the segment toward its first uncounted waypoint, and
    // blinkTime is set.
    if (car.resetPending) {
        if (track.fade && track.fade->alpha < 255.0f) return;
        car.resetPending = false;
        if (track.fade) track.fade->fadeIn = 0;
        car.targetWaypoint = WrapWaypoint(car.waypointsPassed, track.count);
        car.ResetOntoTrack();
        car.blinkTime = 1.2f;
        return;
    }

    TrackPoint(car, track);
    const int t = WrapWaypoint(car.targetWaypoint, track.count);
    const Waypoint& target = track.waypoints[t];
    const Waypoint& previous = track.waypoints[WrapWaypoint(t - 1, track.count)];
    const float x = car.position.x, z = car.position.z;
    const float dT = HorizontalDistance(x, z, target.x, target.z);
    const float dP = HorizontalDistance(x, z, previous.x, previous.z);
    const float toTrack = HorizontalDistance(x, z, car.trackPoint.x, car.trackPoint.z);
    const bool pushing = std::fabs(car.driveForce) > kOffRoadForce;

    // Outside the box the foot lies beyond the target or behind the previous waypoint.
    if (!InSegmentBox(previous, target, car.trackPoint.x, car.trackPoint.z)) {
        // A pass needs dT < dP and dT < 30. Otherwise the car is reset if it is far off and
        // pushing, or treated as going the wrong way: the target steps back one, resetPoint
        // becomes the old target, and wrongWayCount rises to at most 3.
        if (dT >= dP || dT >= kPassRadius) {
            if (toTrack > kOffRoadOutside && pushing) {
                RequestReset(car, track.fade);
            } else {
                // Reaching a waypoint from the wrong side: going backwards.
                car.resetPoint = D3DXVECTOR3(target.x, target.y, target.z);
                car.targetWaypoint = WrapWaypoint(t - 1, track.count);
                if (car.wrongWayCount < 3) car.wrongWayCount += 1;
            }
        } else {
            car.wrongWayCount = 0;
            AdvanceWaypoint(car, track.count);
            const Waypoint& next =
                track.waypoints[WrapWaypoint(car.targetWaypoint + 1, track.count)];
            car.speedLimit = PlayerSpeedLimit(next, car.difficulty);
        }
    } else {
        // Progress is measured from the last waypoint counted, which CarAhead compares between
        // cars on the same count.
        const Waypoint& passed =
            track.waypoints[WrapWaypoint(car.waypointsPassed - 1, track.count)];
        car.segmentProgress =
            HorizontalDistance(passed.x, passed.z, car.trackPoint.x, car.trackPoint.z);
        if (toTrack > kOffRoadInside && pushing) RequestReset(car, track.fade);
    }

    // Speed assist: the car brakes by itself above a marked limit.
    if (car.speedLimit != -1.0f && car.speedLimit < car.driveForce) car.throttle = -1;
}

// Equal cars make this false both ways, so the sort below leaves their order as it was.
bool CarAhead(const RaceCar& a, const RaceCar& b) {
    if (a.lap != b.lap) return a.lap > b.lap;
    if (a.waypointsPassed != b.waypointsPassed) return a.waypointsPassed > b.waypointsPassed;
    return a.segmentProgress > b.segmentProgress;
}

// Swaps only between entries that are still racing, so absent or finished cars (lap > laps) keep
// their positions in order. Places then go in order to every present car, finished ones included.
void UpdateRaceOrder(RaceCar* cars, const bool* present, int laps, int waypointCount, int* order) {
    auto racing = [&](int slot) {
        return slot >= 0 && slot < kCarSlots && present[slot] && cars[slot].lap <= laps;
    };
    for (int i = 0; i < kCarSlots; ++i) {
        if (!racing(order[i])) continue;
        for (int j = i + 1; j < kCarSlots; ++j) {
            if (!racing(order[j])) continue;
            if (CarAhead(cars[order[j]], cars[order[i]])) {
                const int swap = order[i];
                order[i] = order[j];
                order[j] = swap;
            }
        }
    }
    int place = 1;
    for (int i = 0; i < kCarSlots; ++i) {
        const int slot = order[i];
        if (slot >= 0 && slot < kCarSlots && present[slot]) cars[slot].place = place++;
    }
    // Without a player in slot 0, the opponents' catch-up values are left unchanged.
    if (!present[0]) return;
    const RaceCar& player = cars[0];
    for (int slot = 1; slot < kCarSlots; ++slot) {
        if (!present[slot]) continue;
        const RaceCar& car = cars[slot];
        // The player's lead in waypoints, over twelve, clamped to ±3. For example, one lap ahead
        // on a 12-waypoint track with equal waypointsPassed gives 12 / 12 = 1. A positive value
        // means the player is ahead.
        const float lead = float(player.waypointsPassed - car.waypointsPassed) +
                           float(player.lap - car.lap) * float(waypointCount);
        float catchUp = lead / 12.0f;
        if (catchUp < -3.0f) catchUp = -3.0f;
        if (catchUp > 3.0f) catchUp = 3.0f;
        cars[slot].catchUp = catchUp;
    }
}
