// The screens as drawn: the splash, the main menu, the car turntable, the
// track preview, the in-race menu, the tournament screen and the options, saved as PNGs (under
// $DUNMARROW_TEST_TMP/frontend-shots/<video driver>/) and probed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/front_end.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/game_driver.h"
#include "video/video_system.h"

namespace {

CapturedFrame Grab() {
    CapturedFrame frame;
    EXPECT_TRUE(frame.Grab(gVideoSystem.device));
    return frame;
}

int Difference(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// How many probes of a grid over the rectangle (fractions) differ between two frames.
int ChangedProbes(const CapturedFrame& a, const CapturedFrame& b, float x, float y, float w,
                  float h) {
    int changed = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const float fx = x + w * (static_cast<float>(i) + 0.5f) / 8;
            const float fy = y + h * (static_cast<float>(j) + 0.5f) / 8;
            if (Difference(a.At(fx, fy), b.At(fx, fy)) > 24) ++changed;
        }
    return changed;
}

TEST(FrontEndScreens, SplashMenusTurntableTrackPreviewAndInRaceMenu) {
    const std::string shots = ShotFolder();
    GameDriver game;
    CapturedFrame before, after;
    game.CaptureFrames();
    // The splash picture is fully up from 6.7 s; the any-key text from 7.5 s.
    game.WaitUntil([] { return gFrontEnd.splashTimer >= 76.0f; }, "the any-key text");
    game.Do([&] {
        ASSERT_TRUE(game.SaveFrame(shots + "/splash.png"));
        before = Grab();
    });
    game.Key(DIK_SPACE);
    game.Wait(3);
    game.Do([&] {
        ASSERT_TRUE(game.SaveFrame(shots + "/main_menu.png"));
        after = Grab();
        // The menu replaced the splash over most of the screen.
        EXPECT_GT(ChangedProbes(before, after, 0.05f, 0.05f, 0.9f, 0.9f), 20);
    });
    game.Click("IDM_Start");
    game.Click("IDPS_PLSEL1");
    game.TypeText("shot");
    game.Key(DIK_RETURN);
    game.Click("IDGS_Quick");
    game.Wait(5);
    game.Do([&] { before = Grab(); });
    game.Wait(20);  // the showcase turns 20 degrees a second
    game.Do([&] {
        ASSERT_EQ(gFrontEnd.screenState, kStateQuickCar);
        ASSERT_TRUE(game.SaveFrame(shots + "/car_selection.png"));
        after = Grab();
        // Only the turning car changes the picture: around the middle of the screen.
        EXPECT_GT(ChangedProbes(before, after, 0.3f, 0.35f, 0.4f, 0.3f), 3);
        EXPECT_EQ(ChangedProbes(before, after, 0.0f, 0.0f, 0.2f, 0.2f), 0);
    });
    game.Click("IDCS_Cont");
    game.Wait(3);
    game.Do([&] {
        ASSERT_EQ(gFrontEnd.screenState, kStateQuickTrack);
        ASSERT_TRUE(game.SaveFrame(shots + "/track_selection.png"));
        before = Grab();
    });
    game.Click("IDTS_NextTrack");
    game.Wait(3);
    game.Do([&] {
        after = Grab();
        // Another track, another mini-map in the preview rectangle.
        EXPECT_GT(
            ChangedProbes(before, after, 411.0f / 1024, 355.5f / 768, 207.0f / 1024, 184.0f / 768),
            8);
    });
    game.Click("IDTS_PrevTrack");
    game.Click("IDTS_Cont");
    game.WaitUntil([] { return gSceneManager.IsStarted(); }, "the race scene");
    game.Wait(10);
    game.Key(DIK_ESCAPE);
    game.Wait(3);
    game.Do([&] {
        EXPECT_TRUE(gSceneManager.IsPaused());
        EXPECT_TRUE(Visible("IDD_GameMenu"));
        EXPECT_TRUE(gFrontEnd.guiVisible);
        ASSERT_TRUE(game.SaveFrame(shots + "/in_race_menu.png"));
    });
    game.Key(DIK_ESCAPE);
    game.Wait(2);
    game.Do([] {
        EXPECT_FALSE(gSceneManager.IsPaused());
        EXPECT_FALSE(Visible("IDD_GameMenu"));
        EXPECT_FALSE(gFrontEnd.guiVisible);
    });
    // G ends the race at once, scored as a win; past the results, back in the
    // game selection.
    game.Key(0x22);
    game.Wait(2);
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateResults); });
    game.Key(DIK_RETURN);
    game.Wait(2);
    game.Do([] {
        EXPECT_FALSE(gSceneManager.IsStarted());
        EXPECT_EQ(gFrontEnd.screenState, kStateGameSelect);
        EXPECT_TRUE(Visible("IDD_GameSelect"));
    });
    // The tournament screen: its preview crossfades into the next race's map.
    game.Click("IDGS_Tour");
    game.Click("IDCS_Cont");
    game.Click("IDSTD_Normal");
    game.Wait(3);
    game.Do([&] {
        ASSERT_EQ(gFrontEnd.screenState, kStateTourSelect);
        EXPECT_EQ(Text("IDTSL_TourName"), "Tour 1");
        ASSERT_TRUE(game.SaveFrame(shots + "/tournament.png"));
        before = Grab();
    });
    game.WaitUntil([] { return gFrontEnd.previewCycleTimer > 20.0f; }, "the next preview");
    game.Do([&] {
        after = Grab();
        EXPECT_GT(
            ChangedProbes(before, after, 411.0f / 1024, 355.5f / 768, 207.0f / 1024, 184.0f / 768),
            8);
    });
    game.Key(DIK_ESCAPE);
    game.Click("IDSTD_Back");
    game.Click("IDCS_Back");
    game.Click("IDGS_Main");
    // The options screen: a resolution step rewrites only the dialog's text.
    game.Click("IDM_Options");
    game.Wait(3);
    game.Do([&] {
        ASSERT_EQ(gFrontEnd.screenState, kStateOptions);
        ASSERT_TRUE(game.SaveFrame(shots + "/options.png"));
        before = Grab();
    });
    game.Click("IDO_Resolution");
    game.Wait(3);
    game.Do([&] {
        after = Grab();
        EXPECT_NE(Text("IDO_Resolution"), "Resolution      800x600x32");
        EXPECT_EQ(ChangedProbes(before, after, 0.0f, 0.0f, 0.15f, 0.15f), 0);
    });
    game.Key(DIK_ESCAPE);
    game.Wait(2);
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateMain); });
    ASSERT_TRUE(game.Play(100));
    EXPECT_TRUE(game.ScriptDone());
}

}  // namespace
