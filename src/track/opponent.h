#pragma once
// The computer's drivers: the same inputs as the player's (throttle and steer
// of -1, 0 or 1), chosen each frame from the waypoint path and the cars nearby.

#include "track/progress.h"

constexpr float kOpponentSteerDeadZone = 7.0f;   // degrees of heading error left alone
constexpr float kOpponentSharpTurn = 50.0f;      // degrees: brake into the turn
constexpr float kOpponentSharpTurnForce = 3.0f;  // ... above this drive force
constexpr float kOpponentTrafficForce = 2.5f;    // brake for cars ahead or beside above this
constexpr float kOpponentPassRadius = 25.0f;

// Wanted heading minus the car's, brought into -180..180.
float HeadingError(float wanted, float heading);

// Steps 6 to 11 of the driver: throttle and steer from the heading error to
// the aim point, the speed limit and the nearby-car flags.
void ChooseOpponentInputs(RaceCar& car, float headingError);

// The driver of one opponent for this frame (called from UpdateCar).
void DriveOpponent(RaceCar& car, const RaceTrack& track);

// The car-ahead and car-beside flags of every present car, from the others'
// positions; present[slot] marks occupied slots, slot 0 is the player.
void UpdateNearbyCarFlags(RaceCar* cars, const bool* present);

// The opponent's steering and braking for the player's car (--autopilot):
// inputs only; the player's own progress rules still count its laps.
void DriveAutopilot(RaceCar& car, const RaceTrack& track);

// The race's car driver (UpdateCar step 6): the opponent driver for
// opponents, the player's track check for the player.
void DriveRaceCar(RaceCar& car, const RaceTrack& track);
