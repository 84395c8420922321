// The speed readout beside the needle on a car driven by the real model: the
// number follows the body's speed, and once full throttle has settled the car
// the needle stands at its full scale and the readout at the full-scale speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/extras.h"
#include "gui/font_node.h"
#include "race/game_logic.h"
#include "race/hud.h"
#include "race/race_hud.h"
#include "scene/scene_reader.h"
#include "vehicle/vehicle_fixture.h"

namespace {

constexpr float kGround = 5.0f;
constexpr float kFrame = 1.0f / 60;

class SpeedReadout : public RaceWorld {
protected:
    void SetUp() override {
        RaceWorld::SetUp();
        const std::string hudRecord =
            "1\n\"SpeedArrow\" 0.12 0.84 0.14 0.18 0 0 1 1 -90 255 \"arrow.tga\"\n";
        SceneReader hudIn(hudRecord.data(), hudRecord.size());
        hud.Load(hudIn);
        const std::string fontRecord =
            "128 32 32 0.55 0.45 1\n\"SpeedValue\" \"\" 0.12 0.875 0.036 255 255 255 255\n";
        SceneReader fontIn(fontRecord.data(), fontRecord.size());
        font.Load(fontIn);
        race.laps = 3;
    }
    // The number the readout shows.
    int Shown() {
        UpdateRaceHud(race, &hud, &font);
        return std::atoi(font.items[0].text);
    }

    TNode_GameLogic race;
    TNode_HUD hud;
    TNode_Font font;
};

TEST_F(SpeedReadout, ShowsTheBodysSpeedOnTheRaceClockInTheChosenUnit) {
    MakeWorld(65, 65, 8.0f, kGround);
    RaceCar& car = AddCar(0, {0.0f, kGround + 1.0f, 0}, 0);
    // 20 simulated units a second, four times over on the race clock: 80 m/s.
    car.body->SetVelocity({12.0f, 0.0f, 16.0f});
    EXPECT_EQ(Shown(), 288);
    EXPECT_STREQ(font.items[0].text, "288 km/h");
    gExtras.speedUnit = SpeedUnit::kMilesPerHour;
    EXPECT_STREQ((Shown(), font.items[0].text), "179 mph");
    race.fourTimesPhysics = false;
    EXPECT_EQ(Shown(), 45);
    gExtras = ExtraSettings();
}

TEST_F(SpeedReadout, AtFullThrottleTheNeedleAndTheReadoutReachTheirFullScaleTogether) {
    MakeWorld(129, 129, 8.0f, kGround);
    // Stiff springs with the mass centre level with the contacts: it drives level.
    CarRecord level = TestCarRecord(0.7f);
    level.frontSpring = level.rearSpring = 10.0f;
    RaceCar& car = AddCar(0, {-450.0f, kGround + 1.0f, 0}, 0, level);
    car.forcesOn = true;
    Frames(60, kFrame);  // settle
    car.active = true;
    const float fullScale =
        SpeedReadoutFullScale(car.MAX_SPEED, 4.0f, SpeedUnit::kKilometresPerHour);
    int early = 0;
    for (int frame = 0; frame < 150; ++frame) {
        car.throttle = 1;
        Frame(kFrame);
        if (frame == 20) early = Shown();
    }
    EXPECT_LT(early, 0.6f * fullScale) << "the number climbs behind the force";
    const int settled = Shown();
    EXPECT_FLOAT_EQ(hud.Element("SpeedArrow")->angle, 80.0f);
    EXPECT_NEAR(settled, fullScale, 0.05f * fullScale);
}

}  // namespace
