/*
 * Runs the bonus places' timers and respawns them. RunBonusTimers counts each timer down, and one
 * that falls below zero goes to RespawnBonus. That either leaves the place empty for a random wait
 * or picks a kind and a spot through PlaceOnPath. BonusAlpha and BonusPickable read the same timer
 * for drawing and pickup.
 */
#include "bonus/bonus_slot.h"

#include <cmath>
#include <cstdlib>

#include "core/random.h"
#include "terrain/terra.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kBonusOdds = 0.45f;
constexpr float kSideSpread = 5.0f;  // units either side of the path
constexpr float kFloatHeight = 2.0f;

// Picks a random waypoint and its predecessor, wrapping to the last waypoint when the first is
// picked. The spot is a random distance along that segment plus a sideways offset of up to 5 units
// at right angles to it.
void PlaceOnPath(BonusSlot* slot, const Waypoint* waypoints, int count, const TNode_Terra* terra) {
    const int b = RandomBelow(count);
    const int c = b > 0 ? b - 1 : count - 1;
    const Waypoint& to = waypoints[b];
    const Waypoint& from = waypoints[c];
    const float a = DirectionAngle(from.x, from.z, to.x, to.z) * kDegToRad;
    const float lateral = RandomFraction() * 2.0f * kSideSpread - kSideSpread;
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float along = RandomFraction() * std::sqrt(dx * dx + dz * dz);
    slot->x = from.x + std::cos(a) * along + std::sin(a) * lateral;
    slot->z = from.z + std::sin(a) * along - std::cos(a) * lateral;
    // The terrain height is used only when the waypoint's UseTr is 1 and a terrain grid exists.
    const bool onGround = to.UseTr == 1 && terra && terra->HasGrid();
    slot->y = (onGround ? terra->HeightAt(slot->x, slot->z) : to.y) + kFloatHeight;
}

}  // namespace

// Timer 90 gives 255 * 5 / 15 = 85, timer 50 gives 255, and timer 6 gives 102. Above 95 the
// fade-in term goes negative and the result is 0.
int BonusAlpha(float timer) {
    float alpha = 255.0f;
    if (timer > 80.0f) alpha = 255.0f * (kBonusShowTime - timer) / 15.0f;
    if (timer < 15.0f) alpha = 255.0f * timer / 15.0f;
    // This test also catches NaN, which fails every comparison.
    if (!(alpha > 0.0f)) return 0;
    return alpha >= 255.0f ? 255 : int(alpha);
}

bool BonusPickable(float timer) {
    return timer > 3.0f && timer < 92.0f;
}

void RespawnBonus(BonusSlot* slot, const Waypoint* waypoints, int waypointCount,
                  const TNode_Terra* terra) {
    // Without waypoints the place always stays empty and only waits again.
    if (RandomFraction() > kBonusOdds || !waypoints || waypointCount < 1) {
        slot->kind = kBonusNone;
        slot->timer = 20.0f + 100.0f * RandomFraction();
        return;
    }
    slot->kind = kBonusAcceleration + RandomBelow(4);
    slot->timer = kBonusShowTime;
    PlaceOnPath(slot, waypoints, waypointCount, terra);
}

void RunBonusTimers(BonusSlot* slots, int slotCount, float dt, const Waypoint* waypoints,
                    int waypointCount, const TNode_Terra* terra) {
    for (int i = 0; i < slotCount; ++i) {
        // dt is in milliseconds and the timer in tenths of a second: a 16 ms frame lowers it by
        // 0.16.
        slots[i].timer -= dt / 100.0f;
        if (slots[i].timer < 0.0f) RespawnBonus(&slots[i], waypoints, waypointCount, terra);
    }
}
