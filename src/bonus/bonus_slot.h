#pragma once
// The four bonus places of a race: what each shows, where, and the timer
// (tenths of a second) that makes a bonus fade in, stay, fade out and come
// back somewhere else.

#include "vehicle/race_car.h"

class TNode_Terra;

constexpr int kBonusSlots = 4;
constexpr float kBonusShowTime = 95.0f;  // tenths of a second a bonus is shown
constexpr float kBonusHoldTime = 7.5f;   // seconds a car holds a bonus

struct BonusSlot {
    int kind = kBonusNone;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float timer = 0.0f;  // tenths of a second; falls by 1 every 100 ms
};

// Alpha 0..255 of a bonus whose timer reads t: fading in from 95 to 80,
// whole from 80 to 15, fading out to 0 (truncated as a colour takes it).
int BonusAlpha(float timer);
// A bonus can be taken only while 3 < t < 92.
bool BonusPickable(float timer);

// What the place shows next: 45 % of the time a bonus of a random kind for
// 9.5 s on the road near a random waypoint, otherwise nothing for 2 to 12 s.
// Without a terrain the bonus floats above the waypoint's own height.
void RespawnBonus(BonusSlot* slot, const Waypoint* waypoints, int waypointCount,
                  const TNode_Terra* terra);

// The places' timers for one frame of the running race (dt in milliseconds);
// a place whose timer falls below 0 respawns.
void RunBonusTimers(BonusSlot* slots, int slotCount, float dt, const Waypoint* waypoints,
                    int waypointCount, const TNode_Terra* terra);
