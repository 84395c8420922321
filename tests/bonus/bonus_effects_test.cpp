// Who takes a bonus, what the player's bonus does to the cars' speed scales
// and time factors, and how a Ghost Car bonus ends.
#include <gtest/gtest.h>

#include "bonus/bonus_effects.h"
#include "vehicle/car_draw.h"

namespace {

class BonusCars : public ::testing::Test {
protected:
    // Each table-driven test below calls SetUp again for every case, so it must fully reset the
    // shared globals: every car cleared, every index set to -1 (no car in that slot), no driver,
    // and trail mode 0.
    void SetUp() override {
        for (RaceCar& car : gRaceCars) car = RaceCar{};
        for (int& index : gRaceCarIndex) index = -1;
        gCarDriver = nullptr;
        gTrailMode = 0;
    }
    // Clears the same globals again so that cars or a trail mode set here cannot reach tests in
    // other suites.
    void TearDown() override {
        for (RaceCar& car : gRaceCars) car = RaceCar{};
        for (int& index : gRaceCarIndex) index = -1;
        gTrailMode = 0;
    }
    // Slot 0 is the player and every other slot an opponent; the car is put on lap 1 and made
    // active so the pickup and speed code will consider it.
    RaceCar& Car(int slot, D3DXVECTOR3 position) {
        gRaceCarIndex[slot] = slot;
        RaceCar& car = gRaceCars[slot];
        car.slot = slot;
        car.isOpponent = slot != 0;
        car.position = car.previousPosition = position;
        car.lap = 1;
        car.active = true;
        return car;
    }
    // One bonus of `kind` at the origin with its timer at t.
    void Place(int kind, float timer = 50.0f) {
        slots[0] = BonusSlot{kind, 0.0f, 0.0f, 0.0f, timer};
    }
    // Forwards the race's lap count and the focus car's slot; the message timer and the ring pulse
    // are written through the two pointers only when a pickup concerns the player or the focus
    // car.
    BonusPickups PickUp(int laps = 3, int focus = 0) {
        return PickUpBonuses(slots, kBonusSlots, laps, focus, &messageTimer, &pulse);
    }

    BonusSlot slots[kBonusSlots];
    float messageTimer = 0.0f;
    float pulse = 0.0f;
};

}  // namespace

TEST_F(BonusCars, ThePlayerTakesABonusForSevenAndAHalfSecondsWithMessageAndPulse) {
    // Distance from the origin is sqrt(1 + 4 + 4) = 3, well inside reach.
    RaceCar& player = Car(0, {1.0f, 2.0f, 2.0f});  // 3 units away in 3D
    Place(kBonusGhostCar, 60.0f);
    const BonusPickups pickups = PickUp();
    ASSERT_EQ(pickups.count, 1);
    EXPECT_EQ(pickups.carSlot[0], 0);
    EXPECT_EQ(player.bonus, kBonusGhostCar);
    // The bonus lasts 7.5 whatever the place's timer was; the 60 only has to lie inside the pickup
    // window.
    EXPECT_FLOAT_EQ(player.bonusTime, 7.5f);
    EXPECT_FLOAT_EQ(messageTimer, 1000.0f);
    EXPECT_FLOAT_EQ(pulse, 1.5f);
    // The place empties; its timer runs on to the respawn.
    EXPECT_EQ(slots[0].kind, kBonusNone);
    // The place's timer stays at 60, so only the kind changes on pickup.
    EXPECT_FLOAT_EQ(slots[0].timer, 60.0f);
}

TEST_F(BonusCars, TakesNothingOutsideTheWindowOrReachOrOnceFinishedOrHolding) {
    const struct {
        const char* name;
        float timer;
        D3DXVECTOR3 position;
        // With 3 laps, lap 3 still takes a bonus and lap 4 does not.
        int lap;      // laps are 3: lap 4 has finished
        int holding;  // the bonus the car already holds
        bool takes;
    } cases[] = {
        {"in the window, in reach", 50.0f, {4.4f, 0, 0}, 1, kBonusNone, true},
        {"just appeared", 92.5f, {0, 0, 0}, 1, kBonusNone, false},
        {"about to vanish", 2.9f, {0, 0, 0}, 1, kBonusNone, false},
        {"out of reach sideways", 50.0f, {4.6f, 0, 0}, 1, kBonusNone, false},
        {"out of reach above: the distance is 3D", 50.0f, {3.0f, 3.5f, 0}, 1, kBonusNone, false},
        {"last lap", 50.0f, {0, 0, 0}, 3, kBonusNone, true},
        {"finished", 50.0f, {0, 0, 0}, 4, kBonusNone, false},
        {"already holding one", 50.0f, {0, 0, 0}, 1, kBonusSlowDown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RaceCar& player = Car(0, c.position);
        player.lap = c.lap;
        player.bonus = c.holding;
        // A held bonus gets time left on it, so the refusal cannot come from an expired bonus.
        player.bonusTime = c.holding ? 3.0f : 0.0f;
        messageTimer = pulse = 0.0f;
        Place(kBonusAcceleration, c.timer);
        EXPECT_EQ(PickUp().count, c.takes ? 1 : 0);
        EXPECT_EQ(player.bonus, c.takes ? kBonusAcceleration : c.holding);
        EXPECT_EQ(slots[0].kind, c.takes ? kBonusNone : kBonusAcceleration);
        EXPECT_FLOAT_EQ(messageTimer, c.takes ? 1000.0f : 0.0f);
    }
}

// All three cars are 1 unit away; slot 1 wins although slot 2 was placed first, so the order of
// the slots decides, not the order of setup.
TEST_F(BonusCars, TheLowerCarSlotTakesABonusTwoCarsReachTogether) {
    RaceCar& second = Car(2, {1.0f, 0, 0});
    RaceCar& first = Car(1, {-1.0f, 0, 0});
    RaceCar& third = Car(3, {0, 0, 1.0f});
    Place(kBonusSlowDown);
    const BonusPickups pickups = PickUp();
    ASSERT_EQ(pickups.count, 1);
    EXPECT_EQ(pickups.carSlot[0], 1);
    EXPECT_EQ(first.bonus, kBonusSlowDown);
    EXPECT_EQ(second.bonus, kBonusNone);
    EXPECT_EQ(third.bonus, kBonusNone);
}

// The player is in reach of both places but keeps only the first, so the opponent 1 unit away gets
// the second.
TEST_F(BonusCars, ACarTakesOneBonusAFrameAndOthersTakeTheRest) {
    RaceCar& player = Car(0, {0, 0, 0});
    RaceCar& opponent = Car(1, {1, 0, 0});
    slots[0] = BonusSlot{kBonusGhostCar, 0, 0, 0, 50.0f};
    slots[1] = BonusSlot{kBonusSlowDown, 1, 0, 0, 50.0f};
    const BonusPickups pickups = PickUp();
    ASSERT_EQ(pickups.count, 2);
    EXPECT_EQ(player.bonus, kBonusGhostCar);
    EXPECT_EQ(opponent.bonus, kBonusSlowDown);
}

TEST_F(BonusCars, AnOpponentsSlowMotionBecomesAccelerationWithoutMessage) {
    const struct {
        int kind;
        int held;
    } cases[] = {{kBonusAcceleration, kBonusAcceleration},
                 {kBonusSlowDown, kBonusSlowDown},
                 {kBonusGhostCar, kBonusGhostCar},
                 {kBonusSlowMotion, kBonusAcceleration}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        SetUp();
        RaceCar& opponent = Car(2, {0, 0, 0});
        messageTimer = pulse = 0.0f;
        Place(c.kind);
        // The focus is the player, so an opponent's pickup must leave both the message timer and
        // the pulse at 0.
        ASSERT_EQ(PickUp(3, 0).count, 1);
        EXPECT_EQ(opponent.bonus, c.held);
        EXPECT_FLOAT_EQ(opponent.bonusTime, 7.5f);
        EXPECT_FLOAT_EQ(messageTimer, 0.0f);
        EXPECT_FLOAT_EQ(pulse, 0.0f);
    }
    // The player keeps Slow Motion as it is.
    SetUp();
    RaceCar& player = Car(0, {0, 0, 0});
    Place(kBonusSlowMotion);
    PickUp();
    EXPECT_EQ(player.bonus, kBonusSlowMotion);
}

TEST_F(BonusCars, TheFocusCarsPickupPulsesTheRing) {
    // At 50 units the player is out of reach, so only the watched car can take the bonus.
    Car(0, {50, 0, 0});
    RaceCar& watched = Car(3, {0, 0, 0});
    Place(kBonusGhostCar);
    PickUp(3, 3);
    EXPECT_EQ(watched.bonus, kBonusGhostCar);
    // The focus car gets the pulse, but the message timer is kept for the player's own pickups.
    EXPECT_FLOAT_EQ(pulse, 1.5f);
    EXPECT_FLOAT_EQ(messageTimer, 0.0f);
}

TEST_F(BonusCars, ThePlayersBonusSetsSpeedScalesTimeFactorsAndTrails) {
    const struct {
        const char* name;
        int playerBonus;
        float startScale;
        float dt;
        float playerScale, opponentScale;
        float opponentFactor;
        int trailMode;
    } cases[] = {
        {"no bonus: scales recover", kBonusNone, 0.5f, 100.0f, 0.55f, 0.55f, 1.0f, 0},
        {"no bonus: capped at 1", kBonusNone, 0.98f, 100.0f, 1.0f, 1.0f, 1.0f, 0},
        {"Acceleration: as no bonus", kBonusAcceleration, 0.5f, 100.0f, 0.55f, 0.55f, 1.0f, 0},
        {"Slow Motion: every car slows", kBonusSlowMotion, 1.0f, 100.0f, 0.925f, 0.925f, 0.25f, 4},
        {"Slow Motion: floored at 0.45", kBonusSlowMotion, 0.5f, 100.0f, 0.45f, 0.45f, 0.25f, 4},
        {"Slow Down: the player only", kBonusSlowDown, 1.0f, 100.0f, 0.95f, 1.0f, 1.0f, 2},
        {"Slow Down: floored at 0.45", kBonusSlowDown, 0.47f, 100.0f, 0.45f, 0.52f, 1.0f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RaceCar& player = Car(0, {0, 0, 0});
        RaceCar& opponent = Car(2, {10, 0, 0});
        player.bonus = c.playerBonus;
        player.speedScale = opponent.speedScale = c.startScale;
        // The player's time factor stays 1 in every case; only opponents get 0.25 under Slow
        // Motion.
        EXPECT_FLOAT_EQ(StepSpeedScale(0, c.dt), 1.0f);
        EXPECT_FLOAT_EQ(StepSpeedScale(2, c.dt), c.opponentFactor);
        EXPECT_NEAR(player.speedScale, c.playerScale, 1e-5f);
        EXPECT_NEAR(opponent.speedScale, c.opponentScale, 1e-5f);
        EXPECT_EQ(gTrailMode, c.trailMode);
    }
}

// Once the bonus ends, gTrailMode is not reset; it stays at the Slow Down value 2.
TEST_F(BonusCars, TrailModeKeepsItsLastValueAfterTheBonus) {
    RaceCar& player = Car(0, {0, 0, 0});
    player.bonus = kBonusSlowDown;
    StepSpeedScale(0, 16.0f);
    player.bonus = kBonusNone;
    StepSpeedScale(0, 16.0f);
    EXPECT_EQ(gTrailMode, 2);
}

TEST_F(BonusCars, AGhostKeepsPassingThroughAnOpponentAlongsideUntilSixUnitsApart) {
    RaceCar& ghost = Car(0, {0, 0, 0});
    RaceCar& other = Car(1, {3, 0, 2});
    ghost.bonus = kBonusGhostCar;
    ghost.bonusTime = 0.5f;
    constexpr float kFrame = 0.016f;
    int frames = 0;
    // While the bonus runs the car blinks with its blink time held at 1.
    for (; ghost.bonus == kBonusGhostCar && frames < 100; ++frames) {
        UpdateCarBlinking();
        EXPECT_TRUE(ghost.blinking);
        EXPECT_FLOAT_EQ(ghost.blinkTime, 1.0f);
        ghost.UpdateCar(kFrame, 1.0f);
        other.UpdateCar(kFrame, 1.0f);
    }
    ASSERT_EQ(ghost.bonus, kBonusNone);
    EXPECT_NEAR(frames * kFrame, 0.5f, kFrame);
    // Ended with the opponent 3.6 units away: still a ghost, however long.
    for (int i = 0; i < 200; ++i) {
        UpdateCarBlinking();
        ASSERT_TRUE(ghost.blinking) << i;
        ghost.UpdateCar(kFrame, 1.0f);
    }
    other.position = D3DXVECTOR3(5.9f, 0, 0);
    UpdateCarBlinking();
    EXPECT_TRUE(ghost.blinking);
    // Six units apart horizontally (the height does not count): solid again.
    other.position = D3DXVECTOR3(6.0f, 40.0f, 0);
    UpdateCarBlinking();
    EXPECT_FALSE(ghost.blinking);
}
