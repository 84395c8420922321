// The results screen after a race, reached through the real menus: a quick
// race whose cars are brought over the line by the test, and a tournament race
// ended with G. Its rows, the record line, the points and standings, and where
// Continue leads are checked; the quick race's table is saved as a PNG.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/extras.h"
#include "data/profile.h"
#include "data/track_list.h"
#include "front_end_waits.h"
#include "frontend/career.h"
#include "frontend/front_end.h"
#include "frontend/front_end_timing.h"
#include "frontend/results_screen.h"
#include "gui/gui_manager.h"
#include "platform/dinput8.h"
#include "race/game_logic.h"
#include "scene/scene_manager.h"
#include "support/game_driver.h"
#include "vehicle/race_car.h"

namespace {

TEST(ResultsScreen, AQuickRaceEndsOnATableOfEveryCarAndContinuesToTheRecordMessage) {
    GameDriver game;
    game.CaptureFrames();
    game.LeaveSplash();
    game.CreatePlayer(1, "Ria");
    QuickRaceOnTheOfferedTrack(game);
    // A one-lap race, started at once: the cars stand on the grid while the
    // test brings slot 2 and then the player over the line.
    game.Do([] {
        TNode_GameLogic* race = gFrontEnd.Race();
        ASSERT_NE(race, nullptr);
        race->laps = 1;
        race->countdown = 0;
        gRaceCars[2].waypointsPassed = 50;
        gRaceCars[0].waypointsPassed = 40;
    });
    game.Wait(20);
    game.Do([] {
        gRaceCars[2].lap = 2;
        gRaceCars[2].bestLap = 61.25f;
    });
    game.Wait(30);
    auto playerFinishMs = std::make_shared<float>(0.0f);
    game.Do([] {
        gRaceCars[0].lap = 2;
        // Faster than every Top Racers entry.
        gRaceCars[0].bestLap = 1.5f;
    });
    game.Wait(2);
    game.Do([playerFinishMs] {
        const TNode_GameLogic* race = gFrontEnd.Race();
        ASSERT_NE(race, nullptr);
        *playerFinishMs = race->FinishMs(0);
        EXPECT_GT(race->FinishMs(0), race->FinishMs(2)) << "slot 2 was in first";
        EXPECT_LT(race->FinishMs(1), 0.0f);
    });
    // The finishing message comes first; Esc ends the race once it has shown.
    game.WaitUntil([] { return gFrontEnd.Race() && gFrontEnd.Race()->finishTimer > 400.0f; },
                   "the finishing message");
    game.Key(DIK_ESCAPE);
    WaitForState(game, kStateResults);
    game.Wait(3);
    game.Do([&game, playerFinishMs] {
        EXPECT_FALSE(gSceneManager.IsStarted());
        EXPECT_TRUE(Visible("IDD_Results"));
        EXPECT_EQ(Text("IDR_Title"), ShownName(TrackList[0].name.View()));
        // Slot 2 first, the player second, the two still racing after them.
        EXPECT_EQ(Text("IDR_Place1"), "1st");
        EXPECT_EQ(Text("IDR_Name1"), gFrontEnd.raceNames[2]);
        EXPECT_EQ(Text("IDR_Best1"), "01:01:2");
        EXPECT_EQ(Text("IDR_Place2"), "2nd");
        EXPECT_EQ(Text("IDR_Name2"), "Ria");
        EXPECT_EQ(Text("IDR_Time2"), RacerTimeText(*playerFinishMs / 1000.0f));
        EXPECT_EQ(Text("IDR_Best2"), "00:01:5");
        EXPECT_EQ(Text("IDR_Place4"), "4th");
        EXPECT_EQ(Text("IDR_Time3"), "Racing");
        EXPECT_EQ(Text("IDR_Best4"), "-");
        for (int slot = 1; slot < kCarSlots; ++slot) EXPECT_NE(gFrontEnd.raceNames[slot], "Ria");
        EXPECT_EQ(
            Text("IDR_Record"),
            "New Top Racers lap on " + ShownName(TrackList[0].name.View()) + ": 00:01:5, place 1");
        EXPECT_TRUE(Visible("IDR_Record"));
        EXPECT_FALSE(Visible("IDR_Points1")) << "no points outside a tournament";
        EXPECT_FALSE(Visible("IDR_StandHead"));
        EXPECT_TRUE(game.SaveFrame(ShotFolder() + "/results_quick_race.png"));
    });
    game.Click("IDR_Continue");
    // Where the original goes: the record message after a quick race.
    WaitForState(game, kStateQuickRecord);
    game.Do([] {
        EXPECT_FALSE(Visible("IDD_Results"));
        EXPECT_EQ(Text("IDM_Label2"), "Your time has been recorded in the Top Racers list");
    });
    ASSERT_TRUE(game.Play(16, 20000));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(ResultsScreen, ATournamentRaceShowsPointsAndStandingsAndContinuesToTheNextRace) {
    GameDriver game;
    game.CaptureFrames();
    game.LeaveSplash();
    game.CreatePlayer(2, "Tam");
    TournamentOnNormal(game);
    game.Click("IDTSL_Cont");
    WaitForState(game, kStateTourRace);
    game.Click("IDTTS_Cont");
    WaitForRace(game);
    game.PressKey(DIK_G);
    WaitForState(game, kStateResults);
    game.Wait(3);
    game.Do([&game] {
        // G scores the player first: 8 points, the opponents share 4, 2 and 1.
        EXPECT_EQ(Text("IDR_Name1"), "Tam");
        EXPECT_EQ(Text("IDR_Points1"), "+8");
        int opponents = 0;
        for (int row = 2; row <= 4; ++row) {
            const std::string points = Text(("IDR_Points" + std::to_string(row)).c_str());
            ASSERT_FALSE(points.empty());
            opponents += std::stoi(points.substr(1));
        }
        EXPECT_EQ(opponents, 7);
        EXPECT_TRUE(Visible("IDR_StandHead"));
        EXPECT_EQ(Text("IDR_StName1"), "Tam");
        EXPECT_EQ(Text("IDR_StScore1"), "8");
        EXPECT_EQ(Text("IDR_StScore2"), "4");
        EXPECT_EQ(Text("IDR_StScore4"), "1");
        EXPECT_FALSE(Visible("IDR_Record")) << "G records no time";
        // Already counted and saved behind the table.
        EXPECT_EQ(CurrentProfile.raceDone[0], 1);
        EXPECT_TRUE(game.SaveFrame(ShotFolder() + "/results_tournament_race.png"));
    });
    game.Key(DIK_ESCAPE);
    WaitForState(game, kStateTourRace);
    game.Do([] {
        EXPECT_FALSE(Visible("IDD_Results"));
        EXPECT_TRUE(Visible("IDD_TourTrackSel"));
        EXPECT_EQ(gFrontEnd.currentRace, 1) << "the next race to run";
    });
    ASSERT_TRUE(game.Play(16, 20000));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(ResultsScreen, TheSettingTurnsItOffAndTheOriginalScreenFollowsTheRace) {
    GameDriver game;
    game.Folder().WriteFile(kExtrasFile, "ResultsScreen=0\n");
    game.LeaveSplash();
    game.CreatePlayer(1, "Off");
    QuickRaceOnTheOfferedTrack(game);
    game.PressKey(DIK_G);
    WaitForState(game, kStateGameSelect);
    game.Do([] {
        EXPECT_FALSE(gExtras.resultsScreen);
        EXPECT_FALSE(Visible("IDD_Results"));
    });
    ASSERT_TRUE(game.Play(16, 20000));
    EXPECT_TRUE(game.ScriptDone());
}

}  // namespace
