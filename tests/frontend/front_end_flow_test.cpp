// The real game driven through its screens with injected keys and clicks:
// the splash, the quit dialog, name entry, the track selection's arrows, the
// Top Racers screen, the slideshow and the menu music's fade.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/frame_globals.h"
#include "data/car_list.h"
#include "data/track_list.h"
#include "frontend/career.h"
#include "frontend/front_end.h"
#include "frontend/front_end_timing.h"
#include "gui/gui_manager.h"
#include "platform/bass_openal.h"
#include "platform/dinput8.h"
#include "race/game_logic.h"
#include "scene/scene_manager.h"
#include "sound/sound_system.h"
#include "support/game_driver.h"

namespace {

// From the main menu to a named player's game selection.
void ChooseNewPlayer(GameDriver& game, const std::string& name) {
    game.Click("IDM_Start");
    game.Click("IDPS_PLSEL1");
    game.TypeText(name);
    game.Key(DIK_RETURN);
    game.Wait(1);
}

TEST(FrontEndFlow, SplashFadesInBlinksItsAnyKeyAndLeavesOnAKey) {
    GameDriver game;
    struct Seen {
        float shot, splash;
        bool anyKey;
    };
    std::vector<Seen> seen;  // seen[t]: the splash as drawn at t tenths of a second
    game.Then([&] {
        seen.push_back({Alpha("IDSP_SS"), Alpha("IDSP_Splash"), Visible("IDSP_Anykey")});
        return seen.size() > 100;
    });
    game.Key(DIK_SPACE);
    game.Wait(1);
    game.Do([&] {
        EXPECT_FALSE(gFrontEnd.splashActive);
        EXPECT_FALSE(Visible("IDD_Splash"));
        EXPECT_TRUE(Visible("IDD_Main"));
        EXPECT_EQ(gFrontEnd.screenState, kStateMain);
    });
    // A run in which no mouse button ever went down makes LeakSanitizer's exit-time
    // thread scan fault under CTest (not when run by hand); one click avoids it.
    game.Click("IDM_ScreenShot");
    ASSERT_TRUE(game.Play(100));
    ASSERT_TRUE(game.ScriptDone());
    ASSERT_GT(seen.size(), 100u);
    // Entry 0 is before the first frame; entry t + 1 shows the frame at t.
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(seen[t + 1].shot, 0) << t;
        EXPECT_EQ(seen[t + 1].splash, 0) << t;
    }
    for (int t = 25; t <= 45; ++t) EXPECT_NEAR(seen[t + 1].shot, 255, 0.1) << t;
    EXPECT_NEAR(seen[63 + 1].splash, 3 * 255.0f / 7, 0.1);
    int firstAnyKey = -1;
    for (int t = 0; t < 100 && firstAnyKey < 0; ++t)
        if (seen[t + 1].anyKey) firstAnyKey = t;
    EXPECT_EQ(firstAnyKey, 75);
    // Past 82 the timer falls back to 70: hidden for 5 tenths, shown for 7.
    EXPECT_TRUE(seen[82 + 1].anyKey);
    EXPECT_FALSE(seen[83 + 1].anyKey);
    EXPECT_FALSE(seen[87 + 1].anyKey);
    EXPECT_TRUE(seen[88 + 1].anyKey);
}

TEST(FrontEndFlow, EscInTheMainMenuOpensTheQuitDialogAndASecondEscClosesIt) {
    GameDriver game;
    game.LeaveSplash();
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateQuitMain);
        EXPECT_TRUE(Visible("IDD_QuitMenu"));
    });
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateMain);
        EXPECT_FALSE(Visible("IDD_QuitMenu"));
        EXPECT_TRUE(Visible("IDD_Main"));
    });
    // The dialog's own "No" does the same; "Yes" ends the program.
    game.Click("IDM_Exit");
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateQuitMain); });
    game.Click("IDQM_No");
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateMain); });
    game.Click("IDM_Exit");
    game.Click("IDQM_Yes");
    game.Wait(50);  // the window is gone before this ends
    ASSERT_TRUE(game.Play(16));
    EXPECT_FALSE(game.ScriptDone());
    EXPECT_LT(game.FramesRun(), 50);
}

TEST(FrontEndFlow, NameEntryTakesTwentyFourCharactersAndIgnoresAnEmptyName) {
    GameDriver game;
    game.LeaveSplash();
    game.Click("IDM_Start");
    game.Click("IDPS_PLSEL1");
    game.Do([] {
        EXPECT_TRUE(gFrontEnd.nameEntry);
        EXPECT_EQ(Text("IDPS_PLSEL1"), "_");
        EXPECT_TRUE(Visible("IDPS_OkPL1"));
    });
    // Backspace and Enter on only the underscore change nothing.
    game.Key(DIK_BACK);
    game.Key(DIK_RETURN);
    game.Do([] {
        EXPECT_EQ(Text("IDPS_PLSEL1"), "_");
        EXPECT_TRUE(gFrontEnd.nameEntry);
        EXPECT_EQ(gFrontEnd.screenState, kStatePlayerSelect);
    });
    game.TypeText("abcdefghijklmnopqrstuvwxyz12");
    game.Do([] { EXPECT_EQ(Text("IDPS_PLSEL1"), "abcdefghijklmnopqrstuvwx_"); });
    game.Key(DIK_BACK);
    game.Do([] { EXPECT_EQ(Text("IDPS_PLSEL1"), "abcdefghijklmnopqrstuvw_"); });
    // Esc ends the entry, not the player selection.
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_FALSE(gFrontEnd.nameEntry);
        EXPECT_EQ(Text("IDPS_PLSEL1"), "New Player");
        EXPECT_FALSE(Visible("IDPS_OkPL1"));
        EXPECT_EQ(gFrontEnd.screenState, kStatePlayerSelect);
    });
    // A name confirmed by clicking its OK button.
    game.Click("IDPS_PLSEL1");
    game.TypeText("al b");
    game.Click("IDPS_OkPL1");
    game.Do([] {
        EXPECT_FALSE(gFrontEnd.nameEntry);
        EXPECT_EQ(gFrontEnd.screenState, kStateGameSelect);
        EXPECT_EQ(Text("IDGS_User"), "al b");
    });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(FrontEndFlow, TrackSelectionArrowsStepAndWrap) {
    GameDriver game;
    game.LeaveSplash();
    ChooseNewPlayer(game, "rita");
    game.Click("IDGS_Quick");
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateQuickCar);
        // Set to 90 on opening, then turning 20 degrees a second.
        EXPECT_GE(gFrontEnd.showcaseAngle, 90.0f);
        EXPECT_LT(gFrontEnd.showcaseAngle, 92.0f);
    });
    game.Click("IDCS_Cont");
    game.Do([] {
        ASSERT_EQ(gFrontEnd.screenState, kStateQuickTrack);
        EXPECT_EQ(Text("IDTS_LapsNum"), "Num of Laps: 4");
        EXPECT_EQ(Text("IDTS_AINum"), "Opponents:  3");
        EXPECT_EQ(Text("IDTS_AIStr"), "Difficulty: Medium");
        EXPECT_EQ(Text("IDTS_Direction"), "Direction: Forward");
    });
    // Left clicks step up, right clicks down.
    const struct {
        const char* control;
        int button;
        const char* text;
    } clicks[] = {
        {"IDTS_LapsNum", 0, "Num of Laps: 6"},       {"IDTS_LapsNum", 0, "Num of Laps: 8"},
        {"IDTS_LapsNum", 0, "Num of Laps: 2"},       {"IDTS_LapsNum", 0, "Num of Laps: 4"},
        {"IDTS_LapsNum", 1, "Num of Laps: 2"},       {"IDTS_LapsNum", 1, "Num of Laps: 8"},
        {"IDTS_AINum", 0, "Opponents:  0"},          {"IDTS_AINum", 0, "Opponents:  1"},
        {"IDTS_AINum", 1, "Opponents:  0"},          {"IDTS_AINum", 1, "Opponents:  3"},
        {"IDTS_AIStr", 0, "Difficulty: Hard"},       {"IDTS_AIStr", 0, "Difficulty: Easy"},
        {"IDTS_AIStr", 1, "Difficulty: Hard"},       {"IDTS_Direction", 0, "Direction: Backward"},
        {"IDTS_Direction", 1, "Direction: Forward"},
    };
    for (const auto& c : clicks) {
        game.Click(c.control, c.button);
        const std::string control = c.control, text = c.text;
        game.Do([control, text] { EXPECT_EQ(Text(control.c_str()), text) << control; });
    }
    // The track name: left to the next track, right back, and wrapping below the first.
    game.Click("IDTS_TrackName", 0);
    game.Do([] {
        EXPECT_EQ(CurrentProfile.quickTrack, 1);
        EXPECT_EQ(gFrontEnd.displayedTrack, 1);
    });
    game.Click("IDTS_TrackName", 1);
    game.Click("IDTS_TrackName", 1);
    game.Do([] {
        EXPECT_EQ(CurrentProfile.quickTrack, static_cast<int>(TrackList.size()) - 1);
        EXPECT_EQ(gFrontEnd.displayedTrack, CurrentProfile.quickTrack);
    });
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateQuickCar);
        EXPECT_TRUE(Visible("IDD_CarSel"));
        EXPECT_FALSE(Visible("IDD_TrackSel"));
    });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(FrontEndFlow, TopRacersShowTheDisplayedTracksTable) {
    GameDriver game;
    game.LeaveSplash();
    game.Do([] {
        ASSERT_GE(TrackList.size(), 2u);
        TrackList[0].topRacers[0].time = 75.36f;
        TrackList[0].topRacers[1].time = 6001.0f;
        TrackList[0].topRacers[1].name.Set("Old\xE0Timer");
    });
    game.Click("IDM_TopScores");
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateTopRacers);
        EXPECT_EQ(gFrontEnd.displayedTrack, 0);
        EXPECT_EQ(Text("IDTPS_PlTime1"), "01:15:3");
        EXPECT_EQ(Text("IDTPS_PlTime2"), "99:01:0");
        EXPECT_EQ(Text("IDTPS_PlName2"), "Old Timer");
        EXPECT_EQ(Text("IDTPS_TrackName"), "Countryside 1");
    });
    game.Click("IDTPS_PrevTrack");
    game.Do([] {
        EXPECT_EQ(gFrontEnd.displayedTrack, static_cast<int>(TrackList.size()) - 1);
        EXPECT_EQ(Text("IDTPS_PlTime10"), RacerTimeText(TrackList.back().topRacers[9].time));
    });
    game.Click("IDTPS_NextTrack");
    game.Click("IDTPS_NextTrack");
    game.Do([] { EXPECT_EQ(gFrontEnd.displayedTrack, 1); });
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateMain);
        EXPECT_FALSE(Visible("IDD_TopScores"));
    });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(FrontEndFlow, SlideshowNeverShowsTheSameShotTwiceInARow) {
    GameDriver game;
    game.LeaveSplash();
    // See the splash test: a run with no mouse button at all trips LeakSanitizer.
    game.Click("IDM_ScreenShot");
    std::vector<int> shots;
    int frames = 0;
    game.Then([&] {
        if (shots.empty() || shots.back() != gFrontEnd.currentShot)
            shots.push_back(gFrontEnd.currentShot);
        return ++frames > 120;
    });
    // Two seconds a frame: 4 s shown, then 3 s of crossfade, 5 frames a shot.
    ASSERT_TRUE(game.Play(2000));
    EXPECT_TRUE(game.ScriptDone());
    EXPECT_GT(shots.size(), 20u);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i], shots[i - 1]) << i;
}

TEST(FrontEndFlow, MusicFadeLowersByFourTenthsEveryFortyMsAndThenStopsTheMusic) {
    // A sound device that needs no sound card, so the music really plays.
    BassUseLoopbackForTesting(true);
    GameDriver game;
    game.LeaveSplash();
    game.Do([] {
        ASSERT_GE(gSoundSystem.MusicStream(), 0) << "the menu music plays after the splash";
        gSoundSystem.FadeOutMusic();
        gFrontEnd.musicFade = 25.5f;
    });
    game.Do([] {
        EXPECT_NEAR(gFrontEnd.musicFade, 25.1f, 1e-4);
        DWORD frequency = 0, volume = 0;
        int pan = 0;
        const StreamRecord music = gSoundSystem.Stream(gSoundSystem.FadingMusicStream());
        ASSERT_TRUE(BASS_ChannelGetAttributes(music.handle, &frequency, &volume, &pan));
        EXPECT_EQ(volume, 98u);
    });
    game.Wait(70);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.musicFade, -1.0f);
        EXPECT_EQ(gSoundSystem.FadingMusicStream(), -1);
        EXPECT_EQ(gSoundSystem.MusicStream(), -1);
        EXPECT_FALSE(gSoundSystem.IsSamplePlaying(gFrontEnd.clickSample));
    });
    // A menu click is heard.
    game.Click("IDM_Credits");
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateCredits);
        EXPECT_TRUE(gSoundSystem.IsSamplePlaying(gFrontEnd.clickSample));
    });
    const bool played = game.Play(40);
    BassUseLoopbackForTesting(false);
    ASSERT_TRUE(played);
    EXPECT_TRUE(game.ScriptDone());
}

// The volume BASS holds for a channel, or -1 when it is gone.
int ChannelVolume(DWORD handle) {
    DWORD frequency = 0, volume = 0;
    int pan = 0;
    if (!BASS_ChannelGetAttributes(handle, &frequency, &volume, &pan)) return -1;
    return static_cast<int>(volume);
}

TEST(FrontEndFlow, TheMenuMusicFadesOutOverTheRacesStartInsteadOfStoppingAtOnce) {
    BassUseLoopbackForTesting(true);
    GameDriver game;
    game.LeaveSplash();
    ChooseNewPlayer(game, "tunes");
    game.Click("IDGS_Quick");
    game.Click("IDCS_Cont");
    auto menuMusic = std::make_shared<DWORD>(0);
    game.Do([menuMusic] {
        ASSERT_GE(gSoundSystem.MusicStream(), 0);
        *menuMusic = gSoundSystem.Stream(gSoundSystem.MusicStream()).handle;
        EXPECT_EQ(BASS_ChannelIsActive(*menuMusic), BASS_ACTIVE_PLAYING);
    });
    game.Click("IDTS_Cont");
    game.WaitUntil([] { return gSceneManager.IsStarted(); }, "the race scene");
    game.Do([menuMusic] {
        // The race holds the music slot; the menu's tune plays on, going quiet.
        EXPECT_NE(gSoundSystem.Stream(gSoundSystem.MusicStream()).handle, *menuMusic);
        EXPECT_EQ(BASS_ChannelIsActive(*menuMusic), BASS_ACTIVE_PLAYING);
        EXPECT_GT(ChannelVolume(*menuMusic), 90);
    });
    game.Wait(30);  // 1.2 s of the 2.55 s fade
    game.Do([menuMusic] {
        EXPECT_EQ(BASS_ChannelIsActive(*menuMusic), BASS_ACTIVE_PLAYING);
        const int volume = ChannelVolume(*menuMusic);
        EXPECT_GT(volume, 40);
        EXPECT_LT(volume, 60);
    });
    game.WaitUntil([] { return gFrontEnd.musicFade == -1.0f; }, "the end of the music's fade");
    game.Do([menuMusic] {
        EXPECT_NE(BASS_ChannelIsActive(*menuMusic), BASS_ACTIVE_PLAYING);
        EXPECT_EQ(gSoundSystem.FadingMusicStream(), -1);
        EXPECT_TRUE(gSceneManager.IsStarted());
    });
    const bool played = game.Play(40);
    BassUseLoopbackForTesting(false);
    ASSERT_TRUE(played);
    EXPECT_TRUE(game.ScriptDone());
}

// A quick race on the first track, waited for until it runs.
void StartQuickRace(GameDriver& game, const std::string& player) {
    game.LeaveSplash();
    ChooseNewPlayer(game, player);
    game.Click("IDGS_Quick");
    game.Click("IDCS_Cont");
    game.Click("IDTS_Cont");
    game.WaitUntil([] { return gSceneManager.IsStarted(); }, "the race scene");
    game.Wait(2);
}

void SetFinishTimer(GameDriver& game, float ms) {
    game.Do([ms] {
        ASSERT_NE(gFrontEnd.Race(), nullptr);
        gFrontEnd.Race()->finishTimer = ms;
    });
}

TEST(FrontEndFlow, EscPausesBeforeTheFinishIsIgnoredJustAfterAndEndsTheRaceLater) {
    GameDriver game;
    StartQuickRace(game, "esc");
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateRacing);
        EXPECT_FALSE(gFrontEnd.guiVisible);
    });
    // Up to 3 ms after the finish Esc still opens and closes the game menu.
    SetFinishTimer(game, 3.0f);
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_TRUE(gSceneManager.IsPaused());
        EXPECT_TRUE(Visible("IDD_GameMenu"));
        EXPECT_TRUE(gFrontEnd.guiVisible);
    });
    game.Click("IDGM_Resume");
    game.Do([] {
        EXPECT_FALSE(gSceneManager.IsPaused());
        EXPECT_FALSE(Visible("IDD_GameMenu"));
        EXPECT_FALSE(gFrontEnd.guiVisible);
    });
    // From 3 to 300 ms it does nothing.
    SetFinishTimer(game, 150.0f);
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_FALSE(gSceneManager.IsPaused());
        EXPECT_TRUE(gSceneManager.IsStarted());
        EXPECT_EQ(gFrontEnd.screenState, kStateRacing);
    });
    // Later it ends the race at once: the results, then the game selection.
    SetFinishTimer(game, 301.0f);
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_FALSE(gSceneManager.IsStarted());
        EXPECT_EQ(gFrontEnd.screenState, kStateResults);
        EXPECT_TRUE(gFrontEnd.guiVisible);
    });
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_TRUE(gFrontEnd.screenState == kStateGameSelect ||
                    gFrontEnd.screenState == kStateQuickRecord);
    });
    // Without a key the race ends when the timer reaches its cap.
    game.Click("IDGS_Quick");
    game.Click("IDCS_Cont");
    game.Click("IDTS_Cont");
    game.WaitUntil([] { return gSceneManager.IsStarted(); }, "the race scene");
    SetFinishTimer(game, 5000.0f);
    game.Wait(1);
    game.Do([] {
        EXPECT_FALSE(gSceneManager.IsStarted());
        EXPECT_NE(gFrontEnd.screenState, kStateRacing);
    });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(FrontEndFlow, APlayerReachesARaceWithTheKeyboardAlone) {
    GameDriver game;
    game.LeaveSplash();
    game.FocusWithArrows("IDM_Start");
    game.Key(DIK_RETURN);
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStatePlayerSelect); });
    game.FocusWithArrows("IDPS_PLSEL1");
    game.Key(DIK_RETURN);
    game.TypeText("keys");
    game.Key(DIK_RETURN);
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateGameSelect); });
    game.FocusWithArrows("IDGS_Quick");
    game.Key(DIK_RETURN);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateQuickCar);
        // The car's bars: its ratings out of 100, not draggable.
        EXPECT_EQ(gGuiManager.GetValue("IDCS_SLCarSpeed"),
                  static_cast<int>(CarList[0].speedRating));
        EXPECT_EQ(gGuiManager.GetValue("IDCS_SLCarMass"), static_cast<int>(CarList[0].massRating));
        EXPECT_FALSE(gGuiManager.FindWidget("IDCS_SLCarSpeed")->enabled);
    });
    game.FocusWithArrows("IDCS_CarName");
    game.Key(DIK_RIGHT);
    game.Do([] {
        EXPECT_EQ(CurrentProfile.quickCar, 1);
        EXPECT_EQ(Text("IDCS_CarName"), ShownName(CarList[1].name.View()));
        EXPECT_EQ(gGuiManager.GetValue("IDCS_SLCarAccel"),
                  static_cast<int>(CarList[1].accelerationRating));
    });
    game.Key(DIK_LEFT);
    game.Key(DIK_RETURN);
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateQuickTrack); });
    game.FocusWithArrows("IDTS_TrackName");
    game.Key(DIK_RETURN);
    game.WaitUntil([] { return gSceneManager.IsStarted(); }, "the race scene");
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateRacing); });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

}  // namespace
