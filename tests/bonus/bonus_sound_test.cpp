// The pickup sounds through OpenAL Soft's loopback device: the player hears
// the plain sample; an opponent's pickup sounds from where it happened,
// fading with the camera's distance as a crash does.
#include <gtest/gtest.h>

#include "bonus/race_bonuses.h"
#include "platform/bass_openal.h"
#include "race/game_logic.h"
#include "sound/sound_system.h"
#include "support/sound_fixture.h"
#include "vehicle/alloc_counter.h"
#include "vehicle/car_sound.h"

namespace {

class BonusSounds : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        WriteSound(dir, "Sound/events/take_bonus.wav", Tone(660.0, 0.5));
        gSoundSystem.Init(nullptr);
        ASSERT_TRUE(gSoundSystem.Enabled());
        for (RaceCar& car : gRaceCars) car = RaceCar{};
        for (int& index : gRaceCarIndex) index = -1;
        gCarSoundCamera = D3DXVECTOR3(0, 0, 0);
        bonuses.Init();
        // Loaded in this order: the plain sample, then the 3D one.
        ASSERT_EQ(gSoundSystem.SampleCount(), 2);
    }
    void TearDown() override {
        bonuses.Release();
        EXPECT_EQ(gSoundSystem.SampleCount(), 0);
        gSoundSystem.Shutdown();
        for (RaceCar& car : gRaceCars) car = RaceCar{};
        for (int& index : gRaceCarIndex) index = -1;
        LoopbackTest::TearDown();
    }
    // A car in `slot` reaching a fresh bonus where it stands.
    void PickUpAt(int slot, const D3DXVECTOR3& where) {
        gRaceCarIndex[slot] = slot;
        gRaceCars[slot].position = where;
        gRaceCars[slot].lap = 1;
        gRaceCars[slot].bonus = kBonusNone;
        bonuses.slots[0] = BonusSlot{kBonusGhostCar, where.x, where.y, where.z, 50.0f};
        float message = 0.0f, pulse = 0.0f;
        bonuses.PickUp(3, 0, &message, &pulse);
        ASSERT_EQ(gRaceCars[slot].bonus, kBonusGhostCar);
    }
    DWORD Volume3D() {
        DWORD volume = 0;
        EXPECT_TRUE(BASS_ChannelGetAttributes(gSoundSystem.Sample(kThreeD).channel, nullptr,
                                              &volume, nullptr));
        return volume;
    }

    static constexpr int kPlain = 0, kThreeD = 1;
    RaceBonuses bonuses;
};

}  // namespace

TEST_F(BonusSounds, ThePlayersPickupPlaysThePlainSample) {
    EXPECT_LT(Render(0.1).Loudness(), kSilent);
    PickUpAt(0, {0, 0, 0});
    EXPECT_TRUE(gSoundSystem.IsSamplePlaying(kPlain));
    EXPECT_FALSE(gSoundSystem.IsSamplePlaying(kThreeD));
    EXPECT_GT(Render(0.2).Loudness(), kAudible);
}

TEST_F(BonusSounds, AnOpponentsPickupSoundsAtItsCarAndFadesWithTheCamerasDistance) {
    // 190 units from the camera: 100 beyond the first 90 of a 200 fade.
    PickUpAt(2, {190, 0, 0});
    EXPECT_FALSE(gSoundSystem.IsSamplePlaying(kPlain));
    ASSERT_TRUE(gSoundSystem.IsSamplePlaying(kThreeD));
    const SampleRecord sample = gSoundSystem.Sample(kThreeD);
    EXPECT_FLOAT_EQ(sample.position[0], 190.0f);
    EXPECT_EQ(Volume3D(), 50u);

    // A second pickup while it plays neither restarts nor moves it.
    PickUpAt(3, {-20, 0, 0});
    EXPECT_FLOAT_EQ(gSoundSystem.Sample(kThreeD).position[0], 190.0f);
    EXPECT_EQ(Volume3D(), 50u);

    // While it plays its volume follows the camera: near, then beyond 290.
    bonuses.UpdateSound({150, 0, 0});
    EXPECT_EQ(Volume3D(), 100u);
    bonuses.UpdateSound({-120, 0, 0});
    EXPECT_EQ(Volume3D(), 0u);
}

TEST_F(BonusSounds, PickupsDuringTheRaceAllocateNothing) {
    // The first play of each sample opens its channel; later ones reuse it.
    PickUpAt(0, {0, 0, 0});
    PickUpAt(1, {30, 0, 0});
    Render(0.6);
    ResetAllocationCount();
    CountAllocations(true);
    for (int i = 0; i < 3; ++i) {
        PickUpAt(0, {0, 0, 0});
        PickUpAt(1, {30, 0, 0});
        bonuses.UpdateSound({10, 0, 0});
    }
    CountAllocations(false);
    EXPECT_EQ(AllocationCount(), 0);
    EXPECT_TRUE(gSoundSystem.IsSamplePlaying(kPlain));
    EXPECT_TRUE(gSoundSystem.IsSamplePlaying(kThreeD));
}

TEST_F(BonusSounds, TheRaceControllerFreesEverySampleItLoadedAndNoOther) {
    // A sample loaded before the race, that somebody else holds.
    const int held = gSoundSystem.SampleCount();
    ASSERT_EQ(gSoundSystem.LoadSample("Sound//events//take_bonus.wav", 0), held);
    {
        TNode_GameLogic race;
        race.Init();
        // Seven crash sounds, the two pickup sounds, the beep.
        EXPECT_EQ(gSoundSystem.SampleCount(), held + 1 + 10);
        race.Release();
    }
    ASSERT_EQ(gSoundSystem.SampleCount(), held + 1);
    EXPECT_EQ(gSoundSystem.Sample(held).file, "Sound//events//take_bonus.wav");
    gSoundSystem.FreeSample(held);
}
