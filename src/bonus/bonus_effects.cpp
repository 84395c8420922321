/*
 * Decides which cars take bonuses and how the player's held bonus changes every car's speed.
 * PickUpBonuses matches occupied car slots against the bonus places and reports who took one.
 * StepSpeedScale runs once per car per frame; it reads the player's bonus from car slot 0 and
 * moves that car's speedScale, also setting gTrailMode while a slowing bonus is held.
 */
#include "bonus/bonus_effects.h"

#include <algorithm>

#include "vehicle/car_draw.h"

namespace {

constexpr float kPickupReach = 4.5f;
constexpr float kSlowestScale = 0.45f;

// Compares squared distances, so no square root is needed. A car 3 units off in both x and z gives
// 18, which is below 20.25, so it is in reach.
bool InReach(const RaceCar& car, const BonusSlot& slot) {
    const float dx = car.position.x - slot.x, dy = car.position.y - slot.y,
                dz = car.position.z - slot.z;
    return dx * dx + dy * dy + dz * dz < kPickupReach * kPickupReach;
}

}  // namespace

BonusPickups PickUpBonuses(BonusSlot* slots, int slotCount, int laps, int focusSlot,
                           float* messageTimer, float* pulse) {
    BonusPickups pickups;
    for (int carSlot = 0; carSlot < kCarSlots; ++carSlot) {
        if (!CarSlotUsed(carSlot)) continue;
        RaceCar& car = gRaceCars[carSlot];
        if (car.lap > laps) continue;
        // The loop stops as soon as the car holds a bonus. A car therefore takes at most one bonus
        // per call, and one already holding a bonus takes none.
        for (int i = 0; i < slotCount && car.bonus == kBonusNone; ++i) {
            BonusSlot& place = slots[i];
            if (place.kind == kBonusNone || !BonusPickable(place.timer) || !InReach(car, place))
                continue;
            const bool opponent = carSlot != 0;
            car.bonus =
                opponent && place.kind == kBonusSlowMotion ? kBonusAcceleration : place.kind;
            if (!opponent) *messageTimer = 1000.0f;
            car.bonusTime = kBonusHoldTime;
            if (carSlot == focusSlot) *pulse = 1.5f;
            place.kind = kBonusNone;
            // Each car is added at most once, so count never exceeds kCarSlots.
            pickups.carSlot[pickups.count++] = carSlot;
        }
    }
    return pickups;
}

// Under Slow Motion every car's scale falls by 0.00075 per ms, from 1.0 to the 0.45 floor in about
// 733 ms. Slow Down lowers only the player's scale. Otherwise the scale climbs back at 0.0005 per
// ms, 1100 ms from 0.45 to 1.
float StepSpeedScale(int slot, float dt) {
    const int playerBonus = CarSlotUsed(0) ? gRaceCars[0].bonus : kBonusNone;
    float& scale = gRaceCars[slot].speedScale;
    if (playerBonus == kBonusSlowMotion) {
        scale = std::max(scale - 0.00075f * dt, kSlowestScale);
        gTrailMode = 4;
        return slot == 0 ? 1.0f : 0.25f;
    }
    if (playerBonus == kBonusSlowDown && slot == 0) {
        scale = std::max(scale - 0.0005f * dt, kSlowestScale);
        gTrailMode = 2;
        return 1.0f;
    }
    scale = std::min(scale + 0.0005f * dt, 1.0f);
    return 1.0f;
}
