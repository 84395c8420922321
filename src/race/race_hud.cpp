/*
 * Rewrites the race overlay every frame from the focus car. UpdateRaceHud accepts the race's HUD
 * and Font references only when their descriptors match. If the focus slot holds a car, it updates
 * the needle, map dots, bonus meter, icons and pulse ring on the HUD, then the texts and speed
 * readout on the font. Every element and item is looked up by name and skipped when absent. The
 * format and shape functions depend only on their arguments and sit apart so they can be tested
 * alone; the only race field the update writes is pulse.
 */
#include "race/race_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/font_node.h"
#include "race/game_logic.h"
#include "race/hud.h"
#include "terrain/terra.h"
#include "vehicle/race_car.h"

namespace {

constexpr float kBonusSeconds = 7.5f;  // bonus time at pickup
constexpr float kMessageMs = 1000.0f;
// Indexed through ClampPlace, so any place value selects one of these four words.
constexpr const char* kPlaceWords[4] = {"1st", "2nd", "3rd", "4th"};
constexpr const char* kDotNames[kCarSlots] = {"Pl_dot", "Cpu_dot1", "Cpu_dot2", "Cpu_dot3"};
constexpr const char* kIconNames[4] = {"Bn_Accel", "Bn_TimeSlow", "Bn_Ghost", "Bn_SlowMotion"};

int ClampPlace(int place) {
    return std::clamp(place, 1, 4);
}

// Alpha values are written truncated, as the game always did.
int Alpha(float value) {
    // Truncates, then clamps: 127.9 gives 127, -3 gives 0, and 300 gives 255.
    return std::clamp(int(value), 0, 255);
}

template <typename T>
T* NodeOfType(TNode* node, const TNode_Desc& desc) {
    // The descriptor comparison makes the static_cast valid; a null node or another type gives
    // null.
    return node && node->GetDesc() == &desc ? static_cast<T*>(node) : nullptr;
}

FontItem* Item(TNode_Font* font, const char* name) {
    if (!font) return nullptr;
    const int index = font->FindItem(name);
    return index >= 0 ? &font->items[size_t(index)] : nullptr;
}

HudElement* Element(TNode_HUD* hud, const char* name) {
    return hud ? hud->Element(name) : nullptr;
}

void SetText(FontItem& item, const char* text) {
    // Passing the text through "%s" keeps it from being read as a format and cuts it to the item's
    // buffer.
    std::snprintf(item.text, sizeof item.text, "%s", text);
}

// Left edge that centres the item's text on the screen with the node's monospaced glyphs.
float CentredX(const TNode_Font& font, const FontItem& item) {
    // Width is characters × advance × size × scale: 10 characters with advance 0.5, size 0.1 and
    // scale 1 give 0.5, so x is 0.25.
    const float width = float(std::strlen(item.text)) * font.advance * item.size * font.scale;
    return 0.5f - width / 2.0f;
}

void UpdateNeedleAndMap(TNode_GameLogic& race, TNode_HUD* hud, const RaceCar& focus) {
    if (HudElement* needle = Element(hud, "SpeedArrow")) {
        needle->angle = SpeedNeedleAngle(focus.driveForce, focus.MAX_SPEED);
    }
    const HudElement* map = Element(hud, "Map");
    const TNode_Terra* terra = race.Terra();
    for (int slot = 0; slot < kCarSlots; ++slot) {
        HudElement* dot = Element(hud, kDotNames[slot]);
        if (!dot) continue;
        // Unused slots hide their dot every frame, even when no map or terrain is present.
        if (!CarSlotUsed(slot)) {
            dot->visible = false;
            continue;
        }
        // Avoids dividing by a zero terrain size; the dot then keeps its last position and
        // visibility.
        if (!map || !terra || terra->width <= 0.0f || terra->depth <= 0.0f) continue;
        // The map picture spans the whole terrain, +x right and +z up.
        const D3DXVECTOR3& p = gRaceCars[slot].position;
        dot->visible = true;
        dot->x = map->x + p.x / terra->width * map->w;
        // Offsets from the map's centre by the car's position as a fraction of the terrain. z is
        // negated because screen y grows downward: a car at z equal to a quarter of the depth sits
        // a quarter of the map's height above its centre.
        dot->y = map->y + -p.z / terra->depth * map->h;
    }
}

void UpdateBonusElements(TNode_GameLogic& race, TNode_HUD* hud, const RaceCar& focus) {
    // Bonus kinds 1..4 count as held; any other value hides the meter.
    const bool holding = focus.bonus >= 1 && focus.bonus <= 4;
    const float t = focus.bonusTime;
    if (HudElement* meter = Element(hud, "Bonusmeter")) {
        const HudElement* full = Element(hud, "Speed");
        meter->visible = holding && full;
        if (meter->visible) {
            // Stands on the bottom edge and shrinks from the top as the bonus runs out.
            meter->h = full->h * t / kBonusSeconds;
            meter->y = 1.0f - meter->h / 2.0f;
            meter->tv0 = 1.0f - t / kBonusSeconds;
        }
    }
    for (int kind = 1; kind <= 4; ++kind) {
        HudElement* icon = Element(hud, kIconNames[kind - 1]);
        if (!icon) continue;
        // Only the icon of the held kind shows; the other three are hidden every frame.
        icon->visible = focus.bonus == kind;
        if (icon->visible) icon->alpha = BonusIconAlpha(t);
    }
    // The ring pulses once more as the bonus is about to run out.
    if (holding && t < 2.0f && race.pulse == 0.0f) race.pulse = 1.5f;
    if (HudElement* ring = Element(hud, "Circle")) {
        ring->visible = race.pulse > 0.0f;
        if (ring->visible) {
            const LabelShape shape = PulseRingShape(race.pulse);
            ring->w = 0.75f * shape.size;
            ring->h = shape.size;
            ring->alpha = shape.alpha;
        }
    }
}

void UpdateTexts(const TNode_GameLogic& race, TNode_Font* font, const RaceCar& focus) {
    // The car has finished once its lap counter passes the race's laps, for example lap 4 of 3.
    const bool finished = focus.lap > race.laps;
    if (FontItem* item = Item(font, "Position")) {
        int cars = 0;
        // Counts the used slots, so a three-car race reads "2nd/3".
        for (int slot = 0; slot < kCarSlots; ++slot) cars += CarSlotUsed(slot) ? 1 : 0;
        FormatPosition(item->text, sizeof item->text, focus.place, cars);
    }
    if (FontItem* item = Item(font, "Laps")) {
        FormatLaps(item->text, sizeof item->text, focus.lap, race.laps);
    }
    if (FontItem* item = Item(font, "Time")) {
        FormatLapTime(item->text, sizeof item->text, focus.lapTime);
    }
    if (FontItem* label = Item(font, "Label1")) {
        // The countdown takes precedence over the wrong-way warning. Its single digit is centred
        // by taking size × scale as its width.
        if (race.countdown >= 1 && race.countdown <= 3) {
            const LabelShape shape = CountdownShape(race.countdownClock);
            std::snprintf(label->text, sizeof label->text, "%i", race.countdown);
            label->size = shape.size;
            label->x = 0.5f - shape.size * font->scale / 2.0f;
            label->y = 0.5f - shape.size / 2.0f;
            label->a = shape.alpha;
            label->visible = true;
        } else if (focus.wrongWayAlpha > 0.0f) {
            SetText(*label, "Wrong Way");
            label->size = 0.1f;
            label->x = CentredX(*font, *label);
            label->y = 0.35f - label->size / 2.0f;
            label->a = Alpha(focus.wrongWayAlpha);
            label->visible = true;
        } else {
            label->visible = false;
        }
    }
    if (FontItem* label = Item(font, "Label2")) {
        // grown rises as the timer falls: at 750 ms it is 0.25, and at 0 it is 1.
        const float grown = 1.0f - race.messageTimer / kMessageMs;
        if (finished) {
            SetText(*label, FinishMessage(focus.place));
            label->size = 0.1f * grown;
            label->a = 255;
            label->visible = true;
        } else if (race.messageTimer > 0.0f) {
            SetText(*label, BonusName(focus.bonus));
            label->size = 0.2f * grown;
            label->a =
                race.messageTimer >= 300.0f ? 255 : Alpha(255.0f * race.messageTimer / 300.0f);
            label->visible = true;
        } else {
            label->visible = false;
        }
        // Centring comes after the text and size are set, because the width depends on both.
        if (label->visible) {
            label->x = CentredX(*font, *label);
            label->y = 0.5f - label->size / 2.0f;
        }
    }
}

// The number beside the needle, centred under its pivot.
void UpdateSpeedReadout(const TNode_GameLogic& race, TNode_HUD* hud, TNode_Font* font,
                        const RaceCar& focus) {
    FontItem* item = Item(font, "SpeedValue");
    if (!item) return;
    item->visible = gExtras.speedReadout;
    if (!item->visible) return;
    // A car without a body reads 0.
    const float simulated = focus.body ? Length(focus.body->GetVelocity()) : 0.0f;
    const float simPerRaceSecond = race.fourTimesPhysics ? 4.0f : 1.0f;
    FormatSpeed(item->text, sizeof item->text,
                SpeedReadoutValue(simulated, simPerRaceSecond, gExtras.speedUnit),
                gExtras.speedUnit);
    if (const HudElement* needle = Element(hud, "SpeedArrow"))
        item->x = needle->x - (0.5f - CentredX(*font, *item));
}

}  // namespace

void FormatPosition(char* text, size_t size, int place, int cars) {
    // A place of 0 reads as "1st", so with 3 cars the text is "1st/3".
    std::snprintf(text, size, "%s/%i", kPlaceWords[ClampPlace(place) - 1], cars);
}

void FormatLaps(char* text, size_t size, int lap, int laps) {
    // Lap 4 of 3 reads "Laps 3/3".
    std::snprintf(text, size, "Laps %i/%i", lap > laps ? laps : lap, laps);
}

void FormatLapTime(char* text, size_t size, float seconds) {
    const float t = seconds > 0.0f ? seconds : 0.0f;  // and NaN
    // Capping at 1e6 keeps the conversion to int in range. For example, 75.36 s gives 1 minute, 15
    // seconds and 3 tenths: "Time: 01:15:3".
    const int minutes = int(std::min(t / 60.0f, 1.0e6f));
    const float rest = t - 60.0f * float(minutes);
    const int wholeSeconds = int(rest);
    const int tenths = int((rest - float(wholeSeconds)) * 10.0f);
    // Only the shown minutes stop at 99; the seconds still come from the real minute count.
    const int shownMinutes = std::min(minutes, 99);
    std::snprintf(text, size, "Time: %s%i:%s%i:%i", shownMinutes < 10 ? "0" : "", shownMinutes,
                  wholeSeconds < 10 ? "0" : "", wholeSeconds, tenths);
}

const char* FinishMessage(int place) {
    constexpr const char* kMessages[4] = {"You won!", "You finished 2nd", "You finished 3rd",
                                          "You finished 4th"};
    return kMessages[ClampPlace(place) - 1];
}

const char* BonusName(int bonus) {
    constexpr const char* kNames[5] = {"", "Acceleration", "Slow Down", "Ghost Car", "Slow Motion"};
    // 0 and any value outside 1..4 give the empty name.
    return bonus >= 1 && bonus <= 4 ? kNames[bonus] : kNames[0];
}

float SpeedReadoutValue(float simulatedSpeed, float simPerRaceSecond, SpeedUnit unit) {
    const float metresPerSecond =
        std::fabs(simulatedSpeed) * simPerRaceSecond * kMetresPerWorldUnit;
    const float kmh = metresPerSecond * 3.6f;
    return unit == SpeedUnit::kMilesPerHour ? kmh / 1.609344f : kmh;
}

float SpeedReadoutFullScale(float maxSpeed, float simPerRaceSecond, SpeedUnit unit) {
    // The speed a car settles at under full drive force: a MAX_SPEED of 30 gives 100 units a
    // second, shown as 360 km/h.
    return SpeedReadoutValue(kSpeedPerDriveForce * maxSpeed, simPerRaceSecond, unit);
}

void FormatSpeed(char* text, size_t size, float value, SpeedUnit unit) {
    // NaN and the absurd read 0; nothing a car file holds may overflow the int.
    const float shown = value > 0.0f ? std::min(value, 99999.0f) : 0.0f;
    // Adding 0.5 rounds to the nearest whole number: 87.6 shows 88.
    std::snprintf(text, size, "%d %s", int(shown + 0.5f),
                  unit == SpeedUnit::kMilesPerHour ? "mph" : "km/h");
}

float SpeedNeedleAngle(float driveForce, float maxSpeed) {
    const float ratio = maxSpeed > 0.0f ? std::fabs(driveForce) / maxSpeed : 0.0f;
    // A ratio of 0 gives -90, 1 gives 80, and the cap of 1.1 gives 97; fabs makes reverse force
    // move the needle the same way.
    return 170.0f * std::clamp(ratio, 0.0f, 1.1f) - 90.0f;
}

int BonusIconAlpha(float bonusTime) {
    // Fades in for the first second: at 7.0 s left the alpha is 127, and at 0.5 s left it is 127
    // on the way out.
    if (bonusTime > 6.5f) return Alpha((kBonusSeconds - bonusTime) * 255.0f);
    if (bonusTime >= 1.0f) return 255;
    return Alpha(bonusTime * 255.0f);
}

LabelShape CountdownShape(float clock) {
    LabelShape shape;
    // Grows linearly to 0.27 by 1000 ms: at 250 ms the size is 0.0675 with alpha 255, and at 750
    // ms the alpha is 127.
    shape.size = 0.27f * std::min(clock / 1000.0f, 1.0f);
    if (clock <= 500.0f) {
        shape.alpha = 255;
    } else if (clock <= 1000.0f) {
        shape.alpha = Alpha(255.0f * (1000.0f - clock) / 500.0f);
    } else {
        shape.alpha = 0;
    }
    return shape;
}

LabelShape PulseRingShape(float pulse) {
    LabelShape shape;
    // At pulse 1.5 the size is 0.065 and alpha 0; at 1.25 the size is about 0.094 and alpha 127;
    // at 0 the size is 0.24 and alpha 0.
    shape.size = (1.0f - pulse / 1.5f) * 0.175f + 0.065f;
    if (pulse > 1.0f) {
        shape.alpha = Alpha(255.0f * (1.5f - pulse) / 0.5f);
    } else if (pulse >= 0.85f) {
        shape.alpha = 255;
    } else {
        shape.alpha = Alpha(255.0f * pulse / 0.85f);
    }
    return shape;
}

void UpdateRaceHud(TNode_GameLogic& race) {
    UpdateRaceHud(race, NodeOfType<TNode_HUD>(race.refs[TNode_GameLogic::kRefHud].node, kHudDesc),
                  NodeOfType<TNode_Font>(race.refs[TNode_GameLogic::kRefFont].node, kFontDesc));
}

void UpdateRaceHud(TNode_GameLogic& race, TNode_HUD* hud, TNode_Font* font) {
    // Without a car in the focus slot nothing is written, and the overlay keeps its last values.
    if (!CarSlotUsed(race.focusSlot)) return;
    const RaceCar& focus = gRaceCars[race.focusSlot];
    if (hud) {
        UpdateNeedleAndMap(race, hud, focus);
        UpdateBonusElements(race, hud, focus);
    }
    if (font) {
        UpdateTexts(race, font, focus);
        // The HUD may be null here; Element returns null for it, and the readout then keeps its
        // last x.
        UpdateSpeedReadout(race, hud, font, focus);
    }
}
