// What a race start writes into the race controller for each detail level and
// adapter, and the options screen: modes applied with a device restart only
// when they change, brightness and volumes live, Esc restoring them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_globals.h"
#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "platform/dinput8.h"
#include "race/game_logic.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "sound/sound_system.h"
#include "support/game_driver.h"
#include "video/video_system.h"

namespace {

int Switch(const char* type) {
    int enabled = -1;
    GetGfxSwitch(type, &enabled);
    return enabled;
}

class CareerSettings : public ::testing::Test {
protected:
    void PlayToTheEnd() {
        ASSERT_TRUE(game.Play());
        EXPECT_TRUE(game.ScriptDone());
    }

    GameDriver game;
    const ScopedGameDir& dir = game.Folder();
};

// Each row starts a quick race with a detail level, an adapter name and an opponent count, then
// reads what the race controller received. The weak rows show the adapter's effect: at detail 7
// the weak adapter gets lighting off, shadow 0, projected shadow 0 and decals 0, where the other
// adapter gets lighting on, 3, 1 and 1.
TEST_F(CareerSettings, RaceSettingsFollowTheDetailLevelTableAndTheWeakAdapter) {
    struct Case {
        int detail;
        bool weak;
        int opponents;
        bool lighting;
        int shadow, reflection, dust;
        bool trails;
        int road, projShadow, decal;
    };
    const Case cases[] = {
        {0, false, 0, false, 0, 0, 0, false, 0, 0, 1}, {3, false, 3, false, 1, 1, 1, true, 0, 0, 1},
        {4, true, 3, false, 0, 2, 1, true, 0, 0, 0},   {5, false, 1, false, 2, 2, 1, true, 1, 0, 1},
        {6, false, 2, false, 2, 2, 2, true, 1, 1, 1},  {7, false, 3, true, 3, 2, 2, true, 1, 1, 1},
        {7, true, 3, false, 0, 2, 2, true, 1, 0, 0},
    };
    auto original = std::make_shared<std::string>();
    game.LeaveSplash();
    game.CreatePlayer(1, "Tess");
    // The adapter description is saved before the rows overwrite it and put back at the end of the
    // script.
    game.Do([original] { *original = gVideoSystem.adapters[0].identifier.Description; });
    for (const Case& c : cases) {
        game.Do([c] {
            DetailLevel = c.detail;
            std::strcpy(gVideoSystem.adapters[0].identifier.Description,
                        c.weak ? "NVIDIA GeForce2 MX/AGP/SSE2" : "Mesa llvmpipe");
            CurrentProfile.opponents = c.opponents;
            gFrontEnd.StartQuickRace();
        });
        game.WaitUntil([] { return gFrontEnd.RaceRunning(); }, "the race");
        game.Do([c] {
            SCOPED_TRACE("detail " + std::to_string(c.detail) + (c.weak ? " weak" : ""));
            const TNode_GameLogic* race = gFrontEnd.Race();
            // A failed ASSERT here leaves only this lambda; the step still counts as done, so the
            // script keeps going.
            ASSERT_NE(race, nullptr);
            EXPECT_EQ(race->layerLighting, c.lighting);
            EXPECT_EQ(race->shadowMode, c.shadow);
            EXPECT_EQ(race->reflectionMode, c.reflection);
            EXPECT_EQ(race->dustLevel, c.dust);
            EXPECT_EQ(race->motionTrails, c.trails);
            EXPECT_TRUE(race->fourTimesPhysics);
            // A companion type the engine does not register yet has no switch to set.
            const struct {
                const char* type;
                int expected;
            } switches[] = {
                {"TerraRoad", c.road}, {"TerraProjShadow", c.projShadow}, {"TerraDecal", c.decal}};
            for (const auto& s : switches) {
                // Only types whose switch query wrote a value are compared.
                if (Switch(s.type) != -1) {
                    EXPECT_EQ(Switch(s.type), s.expected) << s.type;
                }
            }
            // Slots 1 to 3 are the opponents: with 1 opponent, slot 1 must hold a car and slots 2
            // and 3 must be -1.
            for (int slot = 1; slot < 4; ++slot) {
                if (slot > c.opponents)
                    EXPECT_EQ(race->carIndex[slot], -1) << slot;
                else
                    EXPECT_GE(race->carIndex[slot], 0) << slot;
            }
            // Each row leaves the race and waits for the menus, so the next row starts its race
            // from the same screen.
            gFrontEnd.LeaveRace();
        });
        game.WaitUntil([] { return gFrontEnd.screenState == kStateGameSelect; }, "the menus");
    }
    game.Do([original] {
        std::strcpy(gVideoSystem.adapters[0].identifier.Description, original->c_str());
    });
    PlayToTheEnd();
}

TEST_F(CareerSettings, ApplyRestartsTheDeviceOnlyForANewModeAndRescalesTheCursor) {
    game.LeaveSplash();
    game.Click("IDM_Options");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateOptions; }, "the options");
    game.Do([] {
        EXPECT_EQ(Text("IDO_Resolution"), "Resolution      800x600x32");
        EXPECT_EQ(Text("IDO_Fullscreen"), "Fullscreen       Off");
    });
    // Fullscreen is turned on and then off again, so Apply sees the mode it started with and must
    // not restart the device.
    game.Click("IDO_Fullscreen");
    game.Do([] { EXPECT_EQ(Text("IDO_Fullscreen"), "Fullscreen       On"); });
    game.Click("IDO_Fullscreen");
    game.Click("IDO_Apply");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateMain; }, "the main menu");
    game.Do([this] { EXPECT_EQ(game.Restores(), 0) << "the same mode needs no restart"; });

    game.Click("IDM_Options");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateOptions; }, "the options");
    auto stepped = std::make_shared<int>(0);
    // Right arrow on the focused resolution button steps forward.
    for (int i = 0; i < 30; ++i) {
        game.Then([stepped] {
            const VideoSettings& w = gFrontEnd.workingVideo;
            if (w.width == 1024 && w.height == 768 && w.bitCount == 32) return true;
            gGuiManager.SetFocus("IDO_Resolution", true);
            InjectKey(DIK_RIGHT, true);
            ++*stepped;
            return true;
        });
        game.Do([] { InjectKey(DIK_RIGHT, false); });
    }
    game.Do([] { EXPECT_EQ(Text("IDO_Resolution"), "Resolution      1024x768x32"); });
    game.Click("IDO_Fullscreen");
    auto cursor = std::make_shared<Vec2f>();
    // The click's cursor position is computed on the 800 x 600 screen before Apply, and it is read
    // again just after the restart.
    game.Click("IDO_Apply");
    game.Do([this, cursor] {
        EXPECT_EQ(game.Restores(), 1);
        EXPECT_EQ(gFrontEnd.screenState, kStateMain);
        EXPECT_EQ(gVideoSystem.settings.width, 1024);
        EXPECT_EQ(gVideoSystem.settings.windowed, 0);
        EXPECT_FLOAT_EQ(ScreenSize.x, 1024.0f);
        EXPECT_FLOAT_EQ(ScreenSize.y, 768.0f);
        *cursor = CursorPos;
    });
    PlayToTheEnd();
    // The game object still exists after Play, so its widgets can be looked up here.
    EXPECT_GT(*stepped, 0);
    // The click on Apply was at the button's middle on the 800 x 600 screen.
    const Base_Widget* apply = gGuiManager.FindWidget("IDO_Apply");
    ASSERT_NE(apply, nullptr);
    float ax = 0, ay = 0;
    apply->GetAbsolutePos(&ax, &ay);
    // Equal to the same button centre scaled to 1024 x 768, so the cursor was rescaled with the
    // screen.
    EXPECT_NEAR(cursor->x, (ax + apply->w * 0.5f) * 1024.0f, 1.0f);
    EXPECT_NEAR(cursor->y, (ay + apply->h * 0.5f) * 768.0f, 1.0f);
    const std::string video = dir.ReadFile("video.ini");
    const std::string mode = "FullScreen=1\nWidth=1024\nHeigth=768\nBitCount=32\n";
    // Only the start of video.ini is compared, so settings written after the mode lines do not
    // matter.
    EXPECT_EQ(video.compare(0, mode.size(), mode), 0) << video;
}

TEST_F(CareerSettings, ModeSteppingPassesATwinModeInAnotherFormat) {
    auto saved = std::make_shared<AdapterInfo>();
    game.LeaveSplash();
    game.Click("IDM_Options");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateOptions; }, "the options");
    // A made-up list of three modes. Its first two share 800 x 600 and differ only in pixel
    // format, so both show as 800x600x32.
    game.Do([saved] {
        AdapterInfo& adapter = gVideoSystem.adapters[gVideoSystem.currentAdapter];
        *saved = adapter;
        adapter.modeCount = 3;
        adapter.modes[0] = {800, 600, D3DFMT_X8R8G8B8};
        adapter.modes[1] = {800, 600, D3DFMT_A8R8G8B8};
        adapter.modes[2] = {1024, 768, D3DFMT_X8R8G8B8};
    });
    auto seen = std::make_shared<std::vector<std::string>>();
    // Button 0 steps forward and wraps around: 800 -> 1024 -> 800. Button 1 steps back to 1024.
    // Both directions skip the twin entry.
    for (int button : {0, 0, 1}) {
        game.Click("IDO_Resolution", button);
        game.Do([seen] { seen->push_back(Text("IDO_Resolution")); });
    }
    // The real mode list is restored before Esc, so leaving the options works on the adapter's own
    // modes.
    game.Do([saved] { gVideoSystem.adapters[gVideoSystem.currentAdapter] = *saved; });
    game.PressKey(DIK_ESCAPE);
    game.WaitUntil([] { return gFrontEnd.screenState == kStateMain; }, "the main menu");
    PlayToTheEnd();
    EXPECT_EQ(*seen,
              (std::vector<std::string>{"Resolution      1024x768x32", "Resolution      800x600x32",
                                        "Resolution      1024x768x32"}));
}

TEST_F(CareerSettings, BrightnessAndVolumesActLiveAndEscRestoresThem) {
    // Written before Play, so the game reads these values when it starts. The final check shows
    // the first line is the sound volume and the third the detail level.
    dir.WriteFile("game.ini", "95\n100\n5\n");
    game.LeaveSplash();
    game.Click("IDM_Options");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateOptions; }, "the options");
    game.Click("IDO_Brightness");
    game.Do([] {
        EXPECT_EQ(gVideoSystem.brightness, 115);
        EXPECT_EQ(gGuiManager.GetValue("IDO_TrBright"), 105);
    });
    game.Click("IDO_Sound");
    game.Do([] {
        // Sound steps by 10 and is capped at 100.
        EXPECT_EQ(gGuiManager.GetValue("IDO_TrSound"), 100) << "95 + 10 stops at 100";
        EXPECT_EQ(gSoundSystem.SampleVolume(), 100);
    });
    game.Click("IDO_Music", 1);
    // A right click lowers the music by 10, from 100 to 90.
    game.Do([] { EXPECT_EQ(gSoundSystem.StreamVolume(), 90); });
    game.PressKey(DIK_ESCAPE);
    game.WaitUntil([] { return gFrontEnd.screenState == kStateMain; }, "the main menu");
    game.Do([] {
        EXPECT_EQ(gVideoSystem.brightness, 100);
        EXPECT_EQ(gSoundSystem.SampleVolume(), 95);
        EXPECT_EQ(gSoundSystem.StreamVolume(), 100);
        EXPECT_EQ(SoundVolume, 95) << "Esc keeps the stored volume";
        EXPECT_FALSE(gGuiManager.IsVisible("IDD_Options"));
        // The stored volume is set to 5 straight away, so the next decrease must stop at 0.
        SoundVolume = 5;
    });
    game.Click("IDM_Options");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateOptions; }, "the options");
    game.Click("IDO_Sound", 1);
    game.Do([] { EXPECT_EQ(gSoundSystem.SampleVolume(), 0) << "5 - 10 stops at 0"; });
    // Detail goes from the stored 5 to 6; changing it on Apply needs no device restart.
    game.Click("IDO_GraphicDet");
    game.Click("IDO_Apply");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateMain; }, "the main menu");
    game.Do([this] {
        EXPECT_EQ(SoundVolume, 0);
        EXPECT_EQ(DetailLevel, 6);
        EXPECT_EQ(game.Restores(), 0);
    });
    PlayToTheEnd();
    // After shutdown game.ini holds the applied values: sound 0, the second line unchanged, detail
    // 6.
    EXPECT_EQ(dir.ReadFile("game.ini"), "0\n100\n6\n");
}

}  // namespace
