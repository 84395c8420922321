// A race of the content tool's folder run by the real application in process:
// the bonus places respawn once the countdown is over, cars drive through
// bonuses and hold them for their time, and cars on dirt raise dust.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "effects/particle_system.h"
#include "race/game_logic.h"
#include "support/content_folder.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace {

// Watches the race controller after every frame.
class WatchingRaceApp : public TestApp {
public:
    int countdownFrames = 0;
    int placesShownDuringCountdown = 0;
    int mostPlacesShown = 0;
    int pickups = 0;
    int playerPickups = 0;
    bool messageOnPlayerPickup = true;
    bool pulseOnPlayerPickup = true;  // the camera follows the player
    bool opponentHeldSlowMotion = false;
    int heldFramesLongest = 0;
    int mostDust = 0;

    void Update(float milliseconds) override {
        int held[kCarSlots];
        for (int slot = 0; slot < kCarSlots; ++slot) held[slot] = gRaceCars[slot].bonus;
        TestApp::Update(milliseconds);
        const TNode_GameLogic* race = gCurrentRace;
        if (!race || !race->Racing()) return;
        int shown = 0;
        for (const BonusSlot& place : race->bonuses.slots) shown += place.kind != kBonusNone;
        if (race->countdown > 0) {
            ++countdownFrames;
            placesShownDuringCountdown = std::max(placesShownDuringCountdown, shown);
            return;
        }
        mostPlacesShown = std::max(mostPlacesShown, shown);

        mostDust = std::max(mostDust, gParticles.AliveCount());
        for (int slot = 0; slot < kCarSlots; ++slot) {
            if (!race->SlotUsed(slot)) continue;
            const RaceCar& car = gRaceCars[slot];
            if (slot != 0 && car.bonus == kBonusSlowMotion) opponentHeldSlowMotion = true;
            if (car.bonus != kBonusNone) ++heldFrames_[slot];
            heldFramesLongest = std::max(heldFramesLongest, heldFrames_[slot]);
            if (car.bonus == kBonusNone) heldFrames_[slot] = 0;
            if (held[slot] != kBonusNone || car.bonus == kBonusNone) continue;
            ++pickups;
            if (slot == 0) {
                ++playerPickups;
                // The frame's own 16 ms have not yet run off the message.
                messageOnPlayerPickup = messageOnPlayerPickup && race->messageTimer == 1000.0f;
                pulseOnPlayerPickup = pulseOnPlayerPickup && race->pulse == 1.5f;
            }
        }
    }

private:
    int heldFrames_[kCarSlots] = {};
};

}  // namespace

TEST(RaceBonuses, BonusesAppearAfterTheCountdownAreTakenAndHeldAndCarsRaiseDust) {
    ScopedGameDir dir;
    ASSERT_NO_FATAL_FAILURE(CopyContentInto(dir));
    WatchingRaceApp app;
    // A seed with which the autopilot's car drives through bonuses too.
    RunOptions options = AutopilotRace(3, 3, 1);
    options.noRender = true;
    options.detail = 7;
    EXPECT_EQ(app.RunWith(options), 0);

    EXPECT_GT(app.countdownFrames, 300);
    EXPECT_EQ(app.placesShownDuringCountdown, 0);
    EXPECT_GE(app.mostPlacesShown, 1);
    EXPECT_GE(app.pickups, 2);
    EXPECT_GE(app.playerPickups, 1);
    EXPECT_TRUE(app.messageOnPlayerPickup);
    EXPECT_TRUE(app.pulseOnPlayerPickup);
    EXPECT_FALSE(app.opponentHeldSlowMotion);
    // 7.5 s of 16 ms frames.
    EXPECT_LE(app.heldFramesLongest, 470);
    EXPECT_GE(app.heldFramesLongest, 460);
    EXPECT_GT(app.mostDust, 10);
}
