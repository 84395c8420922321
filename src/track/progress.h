#pragma once
// Where each car is on the track path: passing waypoints, laps, the player's
// wrong-way and off-road checks, and the race order with the opponents'
// catch-up term.

#include "track/path.h"

class TNode_Terra;
class TNode_Fade;

// What the progress rules need of the running race.
struct RaceTrack {
    const Waypoint* waypoints = nullptr;
    int count = 0;
    const TNode_Terra* terra = nullptr;  // null: track points keep the car's height
    TNode_Fade* fade = nullptr;          // null: resets happen without a fade
};

// Foot of the perpendicular from the car onto its target segment, into car.trackPoint.
void TrackPoint(RaceCar& car, const RaceTrack& track);
// The car passes its target: waypoints passed, target and laps as the race counts them.
void AdvanceWaypoint(RaceCar& car, int waypointCount);
// The player asks to be put back on the road: the screen fades out first.
void RequestReset(RaceCar& car, TNode_Fade* fade);

// The player's per-frame progress check (slot 0 while active).
void PlayerProgress(RaceCar& car, const RaceTrack& track);

// True when car a is ahead of car b: lap, then waypoints passed, then segment progress.
bool CarAhead(const RaceCar& a, const RaceCar& b);

// Sorts order (four slot numbers, best first) with cars that have not
// finished, writes every present car's place and every present opponent's
// catch-up. present[slot] marks occupied slots; laps is the race's lap count.
void UpdateRaceOrder(RaceCar* cars, const bool* present, int laps, int waypointCount, int* order);
