#pragma once
// The race's overlay, rewritten every frame after the race order: the
// speedometer needle, the mini-map dots, the bonus meter, icons and pulse
// ring on the "HUD" node, and the place, laps, lap time, countdown and centre
// messages on the "Font" node. It keeps no state of its own and allocates
// nothing.

#include <cstddef>

#include "core/extras.h"

class TNode_GameLogic;
class TNode_HUD;
class TNode_Font;
struct RaceCar;

// Texts of the overlay; each writes at most size bytes including the end.
// place 1..4 (others are clamped); "%s/%i" as in "2nd/4".
void FormatPosition(char* text, size_t size, int place, int cars);
// "Laps %i/%i"; once the car has passed the race's laps both read the race's laps.
void FormatLaps(char* text, size_t size, int lap, int laps);
// "Time: MM:SS:T" from seconds, every part truncated; minutes stop at 99.
void FormatLapTime(char* text, size_t size, float seconds);
// "You won!", "You finished 2nd", "You finished 3rd", "You finished 4th".
const char* FinishMessage(int place);
// "Acceleration", "Slow Down", "Ghost Car", "Slow Motion"; "" for no bonus.
const char* BonusName(int bonus);

// Degrees of the needle: -90 at rest, 80 at the car's top speed, 97 at most.
float SpeedNeedleAngle(float driveForce, float maxSpeed);

// World units to metres. The cars are about four units long, so a unit is
// taken as a metre; the tracks' speeds are too high for that (a car runs at
// about 95 units a second) until the content is rescaled, and this is the one
// number the readout changes with.
constexpr float kMetresPerWorldUnit = 1.0f;
// Both front wheels push with the drive force F against a drag of 0.6 per
// unit of forward speed, so a car settles at 2 F / 0.6 simulated units a
// second: the needle's F / MAX_SPEED is then its speed over its top speed.
constexpr float kSpeedPerDriveForce = 2.0f / 0.6f;

// The readout's number from the body's simulated speed (units a second of
// simulated time); the simulation runs simPerRaceSecond seconds for each
// second of the race clock (4 with four-times physics).
float SpeedReadoutValue(float simulatedSpeed, float simPerRaceSecond, SpeedUnit unit);
// What the readout shows with the needle at its full scale (80 degrees: drive
// force MAX_SPEED, held until the car settles at its top speed).
float SpeedReadoutFullScale(float maxSpeed, float simPerRaceSecond, SpeedUnit unit);
// "123 km/h" or "76 mph", the value rounded to a whole number.
void FormatSpeed(char* text, size_t size, float value, SpeedUnit unit);
// Alpha of the held bonus's icon from the bonus time left (7.5 s at pickup):
// fades in over the first second and out over the last.
int BonusIconAlpha(float bonusTime);

// Size and alpha of a growing, fading label or ring.
struct LabelShape {
    float size;
    int alpha;
};
// The countdown number: grows to 0.27 over the first second of a step and
// fades out over its second half; clock = ms since the step.
LabelShape CountdownShape(float clock);
// The pulse ring from the pulse p (1.5 down to 0): widens as p falls, fades in
// over the first third and out below 0.85.
LabelShape PulseRingShape(float pulse);

// Rewrites the "HUD" and "Font" nodes the race refers to from its focus car
// and timers; missing nodes, elements and items are skipped. May start the
// race's pulse when the held bonus runs out.
void UpdateRaceHud(TNode_GameLogic& race);
// The same on the given nodes (either may be null), for the race or a test.
void UpdateRaceHud(TNode_GameLogic& race, TNode_HUD* hud, TNode_Font* font);
