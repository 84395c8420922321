#pragma once
// What bonuses do to the cars: who takes which bonus, and the speed scales
// and time factors the player's bonus imposes. The drive-force effects of
// each kind live in the car's own update.

#include "bonus/bonus_slot.h"

// The cars that took a bonus this frame, in slot order.
struct BonusPickups {
    int count = 0;
    int carSlot[kCarSlots] = {};
};

// Every occupied car that has not finished and holds no bonus takes the
// first pickable bonus within 4.5 units (lower car slots first): it holds the
// kind for 7.5 s (an opponent's Slow Motion becomes Acceleration), the place
// empties and its timer runs on. The player's pickup sets the message timer
// to 1000 ms, the focus car's the pulse to 1.5.
BonusPickups PickUpBonuses(BonusSlot* slots, int slotCount, int laps, int focusSlot,
                           float* messageTimer, float* pulse);

// The speed scale of the car in `slot` for one frame (dt in milliseconds),
// decided by the player's bonus; returns the time factor of its UpdateCar and
// SyncCar: 0.25 for opponents while the player holds Slow Motion, else 1.
float StepSpeedScale(int slot, float dt);
