// The race's overlay texts and shapes at the values a player sees, and the
// HUD and Font nodes as the race rewrites them from its cars and timers.

#include "race/race_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/font_node.h"
#include "race/game_logic.h"
#include "race/hud.h"
#include "scene/scene_reader.h"
#include "terrain/terra.h"
#include "vehicle/race_car.h"

namespace {

// The tenths are truncated, not rounded. So 65.37 s reads 01:05:3, and 59.96 s stays 00:59:9
// rather than rolling over to 01:00:0. The minutes are clamped, so 6000 s (100 minutes) shows 99
// with the remaining 0 seconds. A negative time reads as zero.
TEST(RaceHud, LapTimeReadsMinutesSecondsAndTenthsTruncated) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {0.0f, "Time: 00:00:0"},     {0.99f, "Time: 00:00:9"},   {65.37f, "Time: 01:05:3"},
        {59.96f, "Time: 00:59:9"},   {600.0f, "Time: 10:00:0"},  {610.55f, "Time: 10:10:5"},
        {5999.95f, "Time: 99:59:9"}, {6000.0f, "Time: 99:00:0"},  // minutes stop at 99
        {-3.0f, "Time: 00:00:0"},
    };
    for (const auto& c : cases) {
        char text[128];
        FormatLapTime(text, sizeof text, c.seconds);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

// The angle is linear from -90 at rest over 170 degrees to the top speed: top/2 gives -90 + 85 =
// -5. The force's magnitude is used, so reversing at -top also reads 80. The angle stops at 1.1 ×
// top, which is -90 + 187 = 97.
TEST(RaceHud, NeedleTurnsFromMinus90AtRestTo80AtTopSpeedAndStopsAt97) {
    const float top = 30.0f;
    const struct {
        float force;
        float angle;
    } cases[] = {
        {0.0f, -90.0f},      {top / 2, -5.0f}, {top, 80.0f}, {-top, 80.0f},  // reversing
        {1.1f * top, 97.0f}, {3 * top, 97.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(SpeedNeedleAngle(c.force, top), c.angle, 1e-4f) << c.force;
    }
    EXPECT_FLOAT_EQ(SpeedNeedleAngle(10.0f, 0.0f), -90.0f);  // a car without a top speed
}

// The size grows as 0.27 × clock / 1000, so 250 ms gives 0.0675. The alpha holds at 255 until 500
// ms and then falls linearly to 0 at 1000 ms, truncated: 750 gives 127.5, shown as 127. Past a
// second the shape stays at 0.27 and 0.
TEST(RaceHud, CountdownNumberGrowsOverTheFirstSecondAndFadesInItsSecondHalf) {
    const struct {
        float clock;
        float size;
        int alpha;
    } cases[] = {
        {16.0f, 0.00432f, 255},  {250.0f, 0.0675f, 255}, {500.0f, 0.135f, 255},
        {501.0f, 0.13527f, 254}, {750.0f, 0.2025f, 127}, {999.0f, 0.26973f, 0},
        {1000.0f, 0.27f, 0},     {1016.0f, 0.27f, 0},
    };
    for (const auto& c : cases) {
        const LabelShape shape = CountdownShape(c.clock);
        EXPECT_NEAR(shape.size, c.size, 1e-5f) << c.clock;
        EXPECT_EQ(shape.alpha, c.alpha) << c.clock;
    }
}

TEST(RaceHud, PulseRingWidensAsThePulseFallsFadingInThenOut) {
    const struct {
        float pulse;
        float size;
        int alpha;
    } cases[] = {
        {1.5f, 0.065f, 0},        {1.25f, 0.0941667f, 127},  {1.0f, 0.1233333f, 255},
        {0.85f, 0.1408333f, 255}, {0.425f, 0.1904167f, 127}, {0.0f, 0.24f, 0},
    };
    for (const auto& c : cases) {
        const LabelShape shape = PulseRingShape(c.pulse);
        EXPECT_NEAR(shape.size, c.size, 1e-5f) << c.pulse;
        EXPECT_EQ(shape.alpha, c.alpha) << c.pulse;
    }
}

// The icon fades in from 7.5 s down to 6.5 s: 6.6 s is nine tenths of the way, 229.5, shown as
// 229. It fades out over the last second: 0.5 s gives 127.
TEST(RaceHud, BonusIconFadesInOverTheFirstSecondAndOutOverTheLast) {
    const struct {
        float time;
        int alpha;
    } cases[] = {{7.5f, 0},   {7.0f, 127}, {6.6f, 229}, {6.5f, 255},
                 {3.0f, 255}, {1.0f, 255}, {0.5f, 127}, {0.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(BonusIconAlpha(c.time), c.alpha) << c.time;
}

// Bonus numbers 0 and 5 fall outside the named bonuses and give an empty name.
TEST(RaceHud, PlaceWordsAndMessagesAreSpelledAsPlayersReadThem) {
    const char* words[] = {"1st/4", "2nd/4", "3rd/4", "4th/4"};
    const char* messages[] = {"You won!", "You finished 2nd", "You finished 3rd",
                              "You finished 4th"};
    for (int place = 1; place <= 4; ++place) {
        char text[16];
        FormatPosition(text, sizeof text, place, 4);
        EXPECT_STREQ(text, words[place - 1]);
        EXPECT_STREQ(FinishMessage(place), messages[place - 1]);
    }
    const char* names[] = {"", "Acceleration", "Slow Down", "Ghost Car", "Slow Motion", ""};
    for (int bonus = 0; bonus <= 5; ++bonus) EXPECT_STREQ(BonusName(bonus), names[bonus]);
    // A text buffer too short is cut, never overrun.
    char tiny[6];
    // A 6-byte buffer holds five characters and the terminator, so the lap time stops after
    // "Time:".
    FormatLapTime(tiny, sizeof tiny, 65.37f);
    EXPECT_STREQ(tiny, "Time:");
}

// The readout is rounded to the nearest whole number: 100 m/s is 223.694 mph and shows as 224.
// Negative simulated speeds read as their magnitude: 25 units at 1× gives 25 m/s, which is 90
// km/h.
TEST(RaceHud, SpeedReadoutTurnsSimulatedSpeedIntoKmhOrMphAndMatchesTheNeedlesFullScale) {
    struct Case {
        float simulated, simPerRaceSecond;
        SpeedUnit unit;
        float value;
        const char* text;
    };
    // 25 simulated units a second at four-times physics: 100 m/s.
    const Case cases[] = {
        {25.0f, 4.0f, SpeedUnit::kKilometresPerHour, 360.0f, "360 km/h"},
        {25.0f, 4.0f, SpeedUnit::kMilesPerHour, 223.694f, "224 mph"},
        {-25.0f, 1.0f, SpeedUnit::kKilometresPerHour, 90.0f, "90 km/h"},
        {0.0f, 4.0f, SpeedUnit::kMilesPerHour, 0.0f, "0 mph"},
    };
    for (const Case& c : cases) {
        const float value = SpeedReadoutValue(c.simulated, c.simPerRaceSecond, c.unit);
        EXPECT_NEAR(value, c.value, 0.01f) << c.text;
        char text[32];
        FormatSpeed(text, sizeof text, value, c.unit);
        EXPECT_STREQ(text, c.text);
    }
    // The needle's full scale (drive force MAX_SPEED, 80 degrees) is the speed
    // that force holds: 2 x 7.8 / 0.6 simulated units a second, four times over.
    EXPECT_FLOAT_EQ(SpeedNeedleAngle(7.8f, 7.8f), 80.0f);
    // 26 simulated units a second at 4× is 104 m/s, which is 374.4 km/h or 232.64 mph.
    EXPECT_NEAR(SpeedReadoutFullScale(7.8f, 4.0f, SpeedUnit::kKilometresPerHour), 374.4f, 0.01f);
    EXPECT_NEAR(SpeedReadoutFullScale(7.8f, 4.0f, SpeedUnit::kMilesPerHour), 232.64f, 0.01f);
    char text[32];
    // A NaN speed prints as 0, and a huge one is clamped to 99999.
    FormatSpeed(text, sizeof text, std::nanf(""), SpeedUnit::kKilometresPerHour);
    EXPECT_STREQ(text, "0 km/h");
    FormatSpeed(text, sizeof text, 1e30f, SpeedUnit::kKilometresPerHour);
    EXPECT_STREQ(text, "99999 km/h");
}

// A race with its HUD and Font nodes as a track's scene defines them, and the
// four car slots it reads; the slots are put back afterwards.
class RaceOverlay : public ::testing::Test {
protected:
    // The race reads the terrain's width and depth to scale the map dots, the HUD node's elements
    // and the Font node's items that UpdateRaceHud rewrites.
    TNode_GameLogic race;
    TNode_Terra terra;
    TNode_HUD hud;
    TNode_Font font;

    void SetUp() override {
        // Every slot's index points at its own car, so all four slots start occupied. Place is
        // slot + 1, and the player is slot 0 in first place. Only the indices are restored in
        // TearDown.
        for (int slot = 0; slot < kCarSlots; ++slot) {
            savedIndex_[slot] = gRaceCarIndex[slot];
            gRaceCarIndex[slot] = slot;
            RaceCar& car = gRaceCars[slot];
            car.lap = 1;
            car.place = slot + 1;
            car.bonus = 0;
            car.bonusTime = 0.0f;
            car.lapTime = 0.0f;
            car.driveForce = 0.0f;
            car.MAX_SPEED = 40.0f;
            car.wrongWayAlpha = 0.0f;
            car.position = D3DXVECTOR3(0, 0, 0);
            car.body = nullptr;  // no simulator here: the readout reads 0
        }
        terra.width = 400.0f;
        terra.depth = 300.0f;
        // Points the race's terrain reference at the local terra, so the map mapping divides by
        // 400 and 300.
        race.refs[TNode_GameLogic::kRefTerra].node = &terra;
        race.laps = 3;
        const std::string hudRecord =
            "8\n"
            "\"Map\" 0.86 0.2 0.24 0.32 0 0 1 1 0 255 \"map one.tga\"\n"
            "\"Pl_dot\" 0.86 0.2 0.02 0.02 0 0 1 1 0 255 \"dot.tga\"\n"
            "\"Cpu_dot1\" 0.86 0.2 0.02 0.02 0 0 1 1 0 255 \"dot.tga\"\n"
            "\"Cpu_dot3\" 0.86 0.2 0.02 0.02 0 0 1 1 0 255 \"dot.tga\"\n"
            "\"SpeedArrow\" 0.12 0.84 0.14 0.18 0 0 1 1 -90 255 \"arrow.tga\"\n"
            "\"Speed\" 0.12 0.84 0.2 0.3 0 0 1 1 0 255 \"dial.tga\"\n"
            "\"Bonusmeter\" 0.23 0.85 0.02 0.3 0 0 1 1 0 255 \"meter.tga\"\n"
            "\"Bn_TimeSlow\" 0.5 0.87 0.08 0.1 0 0 1 1 0 255 \"slow.tga\"\n";
        // Cpu_dot2, Circle and the other icons are missing: they are skipped.
        SceneReader hudIn(hudRecord.data(), hudRecord.size());
        // The eight-element record leaves out Cpu_dot2, Circle and the other bonus icons on
        // purpose.
        hud.Load(hudIn);
        ASSERT_FALSE(hudIn.Failed());
        const std::string fontRecord =
            "128 32 32 0.55 0.45 6\n"
            "\"Position\" \"1st/4\" 0.03 0.03 0.07 255 225 110 255\n"
            "\"Laps\" \"Laps 1/4\" 0.03 0.11 0.05 255 255 255 255\n"
            "\"Time\" \"Time: 00:00:0\" 0.03 0.17 0.045 255 255 255 255\n"
            "\"Label1\" \"\" 0.5 0.4 0.1 255 220 60 0\n"
            "\"Label2\" \"\" 0.5 0.5 0.1 255 255 255 0\n"
            "\"SpeedValue\" \"0 km/h\" 0.12 0.875 0.036 255 255 255 255\n";
        // The header's 0.55 and 0.45 are read back as font.advance and font.scale, which the
        // centring checks below use. Its 6 is the number of items that follow.
        SceneReader fontIn(fontRecord.data(), fontRecord.size());
        font.Load(fontIn);
        ASSERT_FALSE(fontIn.Failed());
    }
    void TearDown() override {
        for (int slot = 0; slot < kCarSlots; ++slot) gRaceCarIndex[slot] = savedIndex_[slot];
    }

    void Update() { UpdateRaceHud(race, &hud, &font); }
    // Both lookups assume the name exists. The tests ask only for names present in the loaded
    // records.
    FontItem& Item(const char* name) { return font.items[size_t(font.FindItem(name))]; }
    HudElement& Element(const char* name) { return *hud.Element(name); }
    RaceCar& Player() { return gRaceCars[0]; }

private:
    int savedIndex_[kCarSlots] = {};
};

// Slots with index -1 are empty and are not counted. Setting slots 2 and 3 back to 0 counts them
// again even though they point at car 0, so the total counts non-negative indices, not distinct
// cars.
TEST_F(RaceOverlay, PositionCountsTheOccupiedSlots) {
    gRaceCarIndex[2] = gRaceCarIndex[3] = -1;  // one opponent
    Player().place = 1;
    Update();
    EXPECT_STREQ(Item("Position").text, "1st/2");
    Player().place = 2;
    Update();
    EXPECT_STREQ(Item("Position").text, "2nd/2");
    gRaceCarIndex[2] = gRaceCarIndex[3] = 0;
    Player().place = 3;
    Update();
    EXPECT_STREQ(Item("Position").text, "3rd/4");
}

// On the last lap, Label2 stays hidden. Once lap passes race.laps, Laps is clamped to 3/3. The
// finish message grows as 0.1 × (1 - messageTimer / 1000): at 500 its size is 0.05. It is centred
// on its 16 characters: x = 0.5 - 16 × 0.55 × 0.05 × 0.45 / 2 = 0.401, and y = 0.475.
TEST_F(RaceOverlay, LapsShowTheRaceLapsOnceFinishedWithTheGrowingFinishMessage) {
    Player().lap = 3;
    Player().lapTime = 65.37f;
    Update();
    EXPECT_STREQ(Item("Laps").text, "Laps 3/3");
    EXPECT_STREQ(Item("Time").text, "Time: 01:05:3");
    EXPECT_FALSE(Item("Label2").visible);

    Player().lap = 4;  // past the race's three laps
    Player().place = 2;
    const struct {
        float timer;
        float size;
    } steps[] = {{1000.0f, 0.0f}, {500.0f, 0.05f}, {0.0f, 0.1f}};
    for (const auto& step : steps) {
        race.messageTimer = step.timer;
        Update();
        EXPECT_STREQ(Item("Laps").text, "Laps 3/3");
        const FontItem& label = Item("Label2");
        EXPECT_TRUE(label.visible);
        EXPECT_STREQ(label.text, "You finished 2nd");
        EXPECT_NEAR(label.size, step.size, 1e-6f);
        EXPECT_EQ(label.a, 255);
        // Centred with the node's monospaced advance and glyph scale.
        EXPECT_NEAR(label.x, 0.5f - 16 * 0.55f * step.size * 0.45f / 2, 1e-6f);
        EXPECT_NEAR(label.y, 0.5f - step.size / 2, 1e-6f);
    }
}

// A countdown of 4 or more hides Label1. For the single digit, the offset is size × 0.45 / 2, with
// no 0.55 advance factor.
TEST_F(RaceOverlay, CountdownNumberThenWrongWayThenNothingInLabel1) {
    race.countdown = 4;
    race.countdownClock = 300.0f;
    Update();
    EXPECT_FALSE(Item("Label1").visible);  // 5 and 4 are not shown

    race.countdown = 3;
    const float clocks[] = {100.0f, 400.0f, 800.0f};
    float lastSize = 0.0f;
    for (float clock : clocks) {
        race.countdownClock = clock;
        Update();
        const FontItem& label = Item("Label1");
        const LabelShape shape = CountdownShape(clock);
        EXPECT_TRUE(label.visible);
        EXPECT_STREQ(label.text, "3");
        EXPECT_GT(label.size, lastSize);
        lastSize = label.size;
        EXPECT_EQ(label.a, shape.alpha);
        EXPECT_NEAR(label.x, 0.5f - label.size * 0.45f / 2, 1e-6f);
        EXPECT_NEAR(label.y, 0.5f - label.size / 2, 1e-6f);
    }

    race.countdown = 0;
    // The alpha is truncated to 200. Wrong Way keeps size 0.1 and a fixed y of 0.3, and is centred
    // on its 9 characters: x = 0.5 - 0.111375.
    Player().wrongWayAlpha = 200.9f;
    Update();
    const FontItem& wrongWay = Item("Label1");
    EXPECT_TRUE(wrongWay.visible);
    EXPECT_STREQ(wrongWay.text, "Wrong Way");
    EXPECT_EQ(wrongWay.a, 200);
    EXPECT_FLOAT_EQ(wrongWay.size, 0.1f);
    EXPECT_NEAR(wrongWay.x, 0.5f - 9 * 0.55f * 0.1f * 0.45f / 2, 1e-6f);
    EXPECT_NEAR(wrongWay.y, 0.3f, 1e-6f);

    // A wrong-way alpha of 0 hides Label1 again.
    Player().wrongWayAlpha = 0.0f;
    Update();
    EXPECT_FALSE(Item("Label1").visible);
}

// Bonus 3 names "Ghost Car". The size is 0.2 × (1 - messageTimer / 1000), so 300 ms gives 0.14.
// The alpha fades over the last 300 ms: 150 ms is 127.5, shown as 127. At 0 the label is hidden.
TEST_F(RaceOverlay, BonusNameGrowsForASecondAndFadesOverItsLast300Ms) {
    Player().bonus = 3;
    Player().bonusTime = 7.0f;
    const struct {
        float timer;
        float size;
        int alpha;
    } steps[] = {{1000.0f, 0.0f, 255}, {300.0f, 0.14f, 255}, {150.0f, 0.17f, 127}};
    for (const auto& step : steps) {
        race.messageTimer = step.timer;
        Update();
        const FontItem& label = Item("Label2");
        EXPECT_TRUE(label.visible);
        EXPECT_STREQ(label.text, "Ghost Car");
        EXPECT_NEAR(label.size, step.size, 1e-6f);
        EXPECT_EQ(label.a, step.alpha);
    }
    race.messageTimer = 0.0f;
    Update();
    EXPECT_FALSE(Item("Label2").visible);
}

// A drive force equal to MAX_SPEED (40) puts the needle at full scale.
TEST_F(RaceOverlay, NeedleAndMapDotsFollowTheCars) {
    Player().driveForce = 40.0f;
    Player().position = D3DXVECTOR3(100.0f, 7.0f, -75.0f);
    gRaceCars[1].position = D3DXVECTOR3(-200.0f, 0.0f, 150.0f);
    gRaceCarIndex[3] = -1;
    Update();
    EXPECT_FLOAT_EQ(Element("SpeedArrow").angle, 80.0f);
    // A quarter of the terrain right of and below the centre moves the dot a quarter of the map.
    EXPECT_NEAR(Element("Pl_dot").x, 0.86f + 0.25f * 0.24f, 1e-6f);
    // z = -75 is a quarter of the 300 depth but moves the dot down the map, so the map's y grows
    // as z falls. The height of 7 plays no part.
    EXPECT_NEAR(Element("Pl_dot").y, 0.2f + 0.25f * 0.32f, 1e-6f);
    EXPECT_NEAR(Element("Cpu_dot1").x, 0.86f - 0.5f * 0.24f, 1e-6f);
    EXPECT_NEAR(Element("Cpu_dot1").y, 0.2f - 0.5f * 0.32f, 1e-6f);
    EXPECT_TRUE(Element("Pl_dot").visible);
    EXPECT_FALSE(Element("Cpu_dot3").visible);  // an empty slot
}

// "0 km/h" is six characters wide: 6 × advance × size × scale. Its centre lines up with the
// needle's x, and its y stays at the record's 0.875.
TEST_F(RaceOverlay, SpeedReadoutSitsCentredUnderTheNeedleAndTheSettingHidesIt) {
    Update();
    const FontItem& readout = Item("SpeedValue");
    EXPECT_TRUE(readout.visible);
    EXPECT_STREQ(readout.text, "0 km/h") << "a car without a body stands still";
    const float width = 6.0f * font.advance * readout.size * font.scale;
    EXPECT_NEAR(readout.x + width / 2.0f, Element("SpeedArrow").x, 1e-6f);
    EXPECT_FLOAT_EQ(readout.y, 0.875f);
    gExtras.speedReadout = false;
    Update();
    EXPECT_FALSE(Item("SpeedValue").visible);
    // gExtras is global, so the setting is reset for the tests that follow.
    gExtras = ExtraSettings();
}

// With 3.75 s left, the meter is at half height. Its y sits half that height above the bottom
// edge, and its texture starts at v 0.5, so the picture is cut rather than squeezed. Bonus 2 shows
// Bn_TimeSlow at full alpha.
TEST_F(RaceOverlay, BonusMeterStandsOnTheBottomEdgeAndTheIconShowsOnlyItsBonus) {
    Player().bonus = 2;
    Player().bonusTime = 3.75f;
    Update();
    const HudElement& meter = Element("Bonusmeter");
    EXPECT_TRUE(meter.visible);
    EXPECT_NEAR(meter.h, 0.15f, 1e-6f);  // half the dial's height
    EXPECT_NEAR(meter.y, 1.0f - 0.075f, 1e-6f);
    EXPECT_NEAR(meter.tv0, 0.5f, 1e-6f);
    EXPECT_TRUE(Element("Bn_TimeSlow").visible);
    EXPECT_EQ(Element("Bn_TimeSlow").alpha, 255);
    EXPECT_FLOAT_EQ(race.pulse, 0.0f);

    // Under two seconds left the ring pulses, a new pulse once the last has died away.
    Player().bonusTime = 1.9f;
    // With under two seconds left and no pulse running, a new pulse starts at 1.5. While one is
    // still running (0.7), Update leaves it unchanged.
    Update();
    EXPECT_FLOAT_EQ(race.pulse, 1.5f);
    race.pulse = 0.7f;
    Update();
    EXPECT_FLOAT_EQ(race.pulse, 0.7f);

    Player().bonus = 1;
    Update();
    EXPECT_FALSE(Element("Bn_TimeSlow").visible);
    Player().bonus = 0;
    Update();
    EXPECT_FALSE(Element("Bonusmeter").visible);
}

// Loads a one-element record holding Circle into the same node. The ring takes PulseRingShape's
// size as its height, with a width of 0.75 × that height, plus its alpha. A pulse of 0 has alpha 0
// and hides it.
TEST_F(RaceOverlay, PulseRingTakesItsSizeAsAThreeToFourWidthAndItsAlpha) {
    const std::string record = "1 \"Circle\" 0.5 0.87 0.12 0.16 0 0 1 1 0 255 \"circle.tga\"";
    SceneReader in(record.data(), record.size());
    hud.Load(in);
    race.pulse = 1.25f;
    Update();
    HudElement& ring = Element("Circle");
    EXPECT_TRUE(ring.visible);
    EXPECT_NEAR(ring.h, 0.0941667f, 1e-6f);
    EXPECT_NEAR(ring.w, 0.75f * 0.0941667f, 1e-6f);
    EXPECT_EQ(ring.alpha, 127);
    race.pulse = 0.0f;
    Update();
    EXPECT_FALSE(ring.visible);
}

// Null nodes, passed explicitly or by default, return without touching anything. With the player's
// slot index at -1, Laps keeps the record's "Laps 1/4" even though the car's lap changed.
TEST_F(RaceOverlay, MissingNodesAndAnEmptyFocusSlotLeaveEverythingAlone) {
    UpdateRaceHud(race, nullptr, nullptr);
    UpdateRaceHud(race);  // the race found no "HUD" or "Font" node
    gRaceCarIndex[0] = -1;
    Player().lap = 2;
    Update();
    EXPECT_STREQ(Item("Laps").text, "Laps 1/4");
}

}  // namespace
