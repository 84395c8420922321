// Profiles, quick races, tournaments and unlocks played through the real game
// in process: the content folder's layout, lists and tracks, keys and clicks
// injected, races finished with G or by their finish timer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/extras.h"
#include "core/frame_globals.h"
#include "data/car_list.h"
#include "data/profile.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "front_end_waits.h"
#include "frontend/career.h"
#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "platform/dinput8.h"
#include "platform/files.h"
#include "race/game_logic.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "support/game_driver.h"
#include "vehicle/race_car.h"

namespace {

// The stored form of the first tour's name, as the tour list and a profile's tournamentName hold
// it; on screen it reads "Tour 1". The literal is split in two so the trailing digit is not
// swallowed by the hex escape before it.
const char* const kTour1 =
    "Tour\xE0"
    "1";
// The stored name of the second tour: TournamentProfile puts it in every profile's unlocked tours,
// and winning Tour 1 must save it.
const char* const kTour2 =
    "Tour\xE0"
    "2";

// From the splash: slot 1's player chosen, the tournament in progress continued.
void ContinueSlotOnesTournament(GameDriver& game) {
    game.LeaveSplash();
    game.Click("IDM_Start");
    // Each click is followed by a wait for the state it leads to, so the next click lands on the
    // screen it is meant for.
    WaitForState(game, kStatePlayerSelect);
    game.Click("IDPS_PLSEL1");
    WaitForState(game, kStateGameSelect);
    game.Click("IDGS_Tour");
    WaitForState(game, kStateContinueTour);
    // Ends on the click. Callers wait for what follows: the tournament race screen for a tour
    // still in the list, or game select for one that is gone.
    game.Click("IDCT_Cont");
}

// Compares with Name64's == against a string_view; an empty list gives false.
bool Holds(const std::vector<Name64>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const Name64& n) { return n == name; });
}

// The profile file of a slot read back through the game's reader.
void ReadSlot(int slot, Profile* profile) {
    // Reset first, so any field the file leaves out holds a reset value and not what the caller's
    // profile held before.
    ResetProfile(profile, "Player");
    const std::string path = "Data/Profiles/Slot" + std::to_string(slot);
    std::string text;
    // ASSERT in this void helper returns only from ReadSlot, so after a failed read the caller
    // goes on with the reset profile.
    ASSERT_TRUE(ReadGameFile(path, &text, kMaxTextFileBytes)) << path;
    ParseProfile(text, path.c_str(), profile);
}

void WriteSlot(const ScopedGameDir& dir, int slot, const Profile& profile) {
    // Written with the game's own FormatProfile, so the game parses exactly what its writer would
    // produce.
    dir.WriteFile("Data/Profiles/Slot" + std::to_string(slot), FormatProfile(profile));
}

// A profile in the middle of a tournament: races before `next` done.
Profile TournamentProfile(const char* name, const char* tour, int tourIndex, int next,
                          std::vector<int> points) {
    Profile p;
    ResetProfile(&p, name);
    p.tournamentName.Set(tour);
    p.tournamentIndex = tourIndex;
    // hard mode puts the AI one difficulty step up, which the Tour 2 race-3 test counts on.
    p.hardMode = 1;
    // Races 0 to next-1 are marked done; the rest stay as ResetProfile left them, which is what
    // the game reads as not run.
    for (int r = 0; r < next; ++r) p.raceDone[r] = 1;
    // points is the player's score first, then opponents 1 to 3. Callers pass four values, since
    // std::copy writes as many as the vector holds.
    std::copy(points.begin(), points.end(), p.points);
    // Fixed opponents, so the standings screen shows known names. Their cars are 2, 3 and 4.
    const char* opponents[3] = {"Ada", "Bo", "Cy"};
    for (int k = 0; k < 3; ++k) {
        p.opponentNames[k].Set(opponents[k]);
        p.opponentCars[k] = k + 2;
    }
    p.unlockedTours.emplace_back();
    p.unlockedTours.back().Set(kTour2);
    return p;
}

class CareerGame : public ::testing::Test {
protected:
    // These pin the original's way from a race to the menus; the results
    // screen in between has tests of its own.
    CareerGame() { dir.WriteFile(kExtrasFile, "ResultsScreen=0\n"); }

    // Runs the game until the queued script is done, failing if the frame limit comes first. The
    // full Tour 1 test asks for a larger limit.
    void PlayToTheEnd(long frameLimit = 30000) {
        ASSERT_TRUE(game.Play(16, frameLimit));
        EXPECT_TRUE(game.ScriptDone());
    }

    // Declared before dir, because members are initialised in declaration order and dir binds to
    // the driver's folder.
    GameDriver game;
    const ScopedGameDir& dir = game.Folder();
};

TEST_F(CareerGame, ANewPlayerFinishesAQuickRaceWithGAndKeepsTheRaceChoices) {
    game.LeaveSplash();
    game.CreatePlayer(1, "Al Bo");
    // The steps are queued and run while PlayToTheEnd plays the game. Values carried from one step
    // to a later one therefore live in shared_ptrs captured by value, not in locals.
    game.Do([] {
        EXPECT_EQ(Text("IDGS_User"), "Al Bo");
        EXPECT_EQ(PeekProfileName("Slot1"),
                  "Al\xE0"
                  "Bo")
            << "stored as one token";
    });
    game.Click("IDGS_Quick");
    WaitForState(game, kStateQuickCar);
    // One NextCar click moves the player from car 0 to car 1, checked below as carIndex[0].
    game.Click("IDCS_NextCar");
    game.Click("IDCS_Cont");
    WaitForState(game, kStateQuickTrack);
    // One click on each moves laps and direction off their defaults; the race shows 6 laps and the
    // profile saves direction 1.
    game.Click("IDTS_LapsNum");
    game.Click("IDTS_Direction");
    // The table before the race, kept so the step after G can compare against it.
    auto topTen = std::make_shared<std::vector<float>>();
    game.Do([topTen] {
        for (const RacerTime& entry : TrackList[0].topRacers) topTen->push_back(entry.time);
    });
    game.Click("IDTS_Cont");
    WaitForRace(game);
    game.Do([] {
        const TNode_GameLogic* race = gFrontEnd.Race();
        ASSERT_NE(race, nullptr);
        EXPECT_EQ(race->laps, 6);
        EXPECT_EQ(race->carIndex[0], 1);
        const std::set<int> cars(race->carIndex, race->carIndex + kCarSlots);
        EXPECT_EQ(cars.size(), 4u) << "four different cars";
        // A quick race runs every car, the player's included, at difficulty 1.
        for (int slot = 0; slot < kCarSlots; ++slot) EXPECT_EQ(race->difficulty[slot], 1);
        EXPECT_FALSE(gFrontEnd.guiVisible);
        // A lap faster than every entry: G still records nothing.
        gRaceCars[0].bestLap = 1.0f;
    });
    game.PressKey(DIK_G);
    // G ends the race and goes straight back to game select, with no results screen in between.
    WaitForState(game, kStateGameSelect);
    game.Do([topTen] {
        EXPECT_TRUE(gGuiManager.IsVisible("IDD_GameSelect"));
        EXPECT_FALSE(gSceneManager.IsStarted());
        EXPECT_EQ(gSceneManager.CountSceneObjects(), 0) << "the race scene is unloaded";
        std::vector<float> now;
        for (const RacerTime& entry : TrackList[0].topRacers) now.push_back(entry.time);
        // Unchanged entries show that G ends the race without a record check.
        EXPECT_EQ(now, *topTen);
        Profile saved;
        ReadSlot(1, &saved);
        // The quick race's choices are saved to the slot on the way back to the menus.
        EXPECT_EQ(saved.quickCar, 1);
        EXPECT_EQ(saved.laps, 6);
        EXPECT_EQ(saved.direction, 1);
        EXPECT_EQ(saved.opponents, 3);
    });
    PlayToTheEnd();
}

TEST_F(CareerGame, TourOneIsWonRaceByRaceWithGAndItsUnlocksAreSaved) {
    game.LeaveSplash();
    game.CreatePlayer(2, "Winner");
    TournamentOnNormal(game);
    game.Do([] {
        EXPECT_EQ(Text("IDTSL_TourName"), "Tour 1");
        EXPECT_EQ(Text("IDTSL_TourTracks"), "Number of Tracks:  3");
        EXPECT_EQ(Text("IDTSL_TourLaps"), "Number of Laps: 2");
        EXPECT_EQ(Text("IDTSL_TourDif"), "Difficulty: Easy");
    });
    game.Click("IDTSL_Cont");
    WaitForState(game, kStateTourRace);
    game.Do([] {
        // Starting the tour stores its name in the current profile.
        EXPECT_EQ(CurrentProfile.tournamentName.View(), kTour1);
        const std::set<std::string> names = {CurrentProfile.opponentNames[0].c_str(),
                                             CurrentProfile.opponentNames[1].c_str(),
                                             CurrentProfile.opponentNames[2].c_str(), "Winner"};
        EXPECT_EQ(names.size(), 4u) << "three different opponents";
    });
    for (int race = 0; race < 3; ++race) {
        // The race screen ("Next Race") opens on the race to run next.
        game.Do([race] {
            EXPECT_EQ(gFrontEnd.currentRace, race);
            EXPECT_EQ(Text("IDTTS_TrackName"), ShownName(TourList[0].races[race].trackName.View()));
        });
        game.Click("IDTTS_Cont");
        WaitForRace(game);
        game.Do([] { gRaceCars[0].bestLap = 1.0f; });
        game.PressKey(DIK_G);
        // After each race the game returns to the next-race screen, or to the standings once the
        // last race is run.
        game.WaitUntil([] { return InState(kStateTourRace) || InState(kStateTourStandings); },
                       "the tournament screens");
        game.Do([race] {
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(CurrentProfile.raceDone[r], r <= race ? 1 : -1) << "after race " << race;
            EXPECT_EQ(CurrentProfile.points[0], 8 * (race + 1)) << "G scores a first place";
            // The opponents share 7 points per race, the 4, 2 and 1 left after the player's 8.
            EXPECT_EQ(
                CurrentProfile.points[1] + CurrentProfile.points[2] + CurrentProfile.points[3],
                7 * (race + 1));
        });
    }
    game.Do([] {
        EXPECT_TRUE(InState(kStateTourStandings));
        EXPECT_EQ(Text("IDTST_Label1"), "Congratulations!");
        EXPECT_EQ(Text("IDTST_Label2"), "You won the tournament!");
        EXPECT_EQ(Text("IDTST_PlName1"), "Winner");
        EXPECT_EQ(Text("IDTST_PlScore1"), "24");
        // Winning ends the tournament: its name in the profile goes back to "-1".
        EXPECT_EQ(CurrentProfile.tournamentName.View(), "-1");
        // G does not put the player into the top-racer table of the first track.
        for (const RacerTime& entry : TrackList[0].topRacers)
            EXPECT_NE(entry.name.View(), "Winner");
    });
    auto messages = std::make_shared<std::vector<std::string>>();
    game.Click("IDTST_Ok");
    // Three unlock messages in turn, one each for the car, the track and the new tour, in the
    // order checked after play.
    for (int i = 0; i < 3; ++i) {
        WaitForState(game, kStateUnlockMessage);
        game.Do([messages] {
            EXPECT_EQ(Text("IDM_Label1"), "Congratulations!");
            messages->push_back(Text("IDM_Label2"));
        });
        game.Click("IDM_Ok");
    }
    WaitForState(game, kStateGameSelect);
    PlayToTheEnd(40000);
    EXPECT_EQ(*messages, (std::vector<std::string>{"A new car has been unlocked!",
                                                   "A new track has been unlocked!",
                                                   "You are invited to a new tournament!"}));
    Profile saved;
    ReadSlot(2, &saved);
    const TourRecord& tour = TourList[0];
    ASSERT_EQ(tour.name.View(), kTour1);
    // Every car and track that Tour 1 grants reaches the saved profile, and so does Tour 2.
    for (const Name64& car : tour.unlockedCars) EXPECT_TRUE(Holds(saved.unlockedCars, car.View()));
    for (const Name64& track : tour.unlockedTracks)
        EXPECT_TRUE(Holds(saved.unlockedTracks, track.View()));
    EXPECT_TRUE(Holds(saved.unlockedTours, kTour2));
    EXPECT_EQ(saved.tournamentName.View(), "-1");
}

TEST_F(CareerGame, ALeftTournamentRaceCountsNothingAndALastPlaceLosesTheTournament) {
    // Tour 2, three races run; the first opponent leads by far.
    WriteSlot(dir, 1, TournamentProfile("Lou", kTour2, 0, 3, {24, 30, 12, 4}));
    ContinueSlotOnesTournament(game);
    WaitForState(game, kStateTourRace);
    game.Do([] {
        // The file holds index 0; on resuming, the game looks the tour up by name and finds it at
        // index 1.
        EXPECT_EQ(CurrentProfile.tournamentIndex, 1) << "found by name";
        EXPECT_EQ(Text("IDTTS_PlName1"), "Ada");
        EXPECT_EQ(Text("IDTTS_PlScore1"), "30");
        EXPECT_EQ(Text("IDTTS_PlName2"), "Lou");
    });
    // Resumed on race 3, the first not run; race 0 has been run: it cannot start again.
    game.Do([] { EXPECT_EQ(gFrontEnd.currentRace, 3); });
    // Stepping back three races lands on race 0, which is done, so Cont does nothing: two frames
    // later the race screen is still up.
    for (int step = 0; step < 3; ++step) game.Click("IDTTS_PrevTrack");
    game.Click("IDTTS_Cont");
    game.Wait(2);
    game.Do([] { EXPECT_TRUE(InState(kStateTourRace)); });
    // Three steps forward return to race 3, the one to run.
    for (int step = 0; step < 3; ++step) game.Click("IDTTS_NextTrack");
    game.Click("IDTTS_Cont");
    WaitForRace(game);
    game.Do([] {
        // Race 3 of Tour 2: Medium, one step harder in hard mode.
        for (int slot = 0; slot < kCarSlots; ++slot)
            EXPECT_EQ(gFrontEnd.Race()->difficulty[slot], 2);
        EXPECT_EQ(gFrontEnd.Race()->laps, 3);
    });
    // Escape pauses the race and Back in the pause menu leaves it.
    game.PressKey(DIK_ESCAPE);
    game.WaitUntil([] { return gSceneManager.IsPaused(); }, "the pause menu");
    game.Click("IDGM_Back");
    WaitForState(game, kStateTourRace);
    game.Do([] {
        // A race left this way counts nothing: it is still not run and the points are as in the
        // file.
        EXPECT_EQ(CurrentProfile.raceDone[3], -1);
        EXPECT_EQ(std::vector<int>(CurrentProfile.points, CurrentProfile.points + 4),
                  (std::vector<int>{24, 30, 12, 4}));
        EXPECT_EQ(gFrontEnd.currentRace, 3) << "the race left is still the one to run";
    });
    game.Click("IDTTS_Cont");
    WaitForRace(game);
    game.Do([] {
        // The player is forced to last place and the finish timer is set high, so the race ends on
        // its own without G.
        gRaceCars[0].place = 4;
        gFrontEnd.Race()->finishTimer = 5000.0f;
    });
    WaitForState(game, kStateTourStandings);
    game.Do([] {
        // 24 from the file plus 1 for fourth place. Ada already has 30, so the tournament is lost.
        EXPECT_EQ(CurrentProfile.points[0], 25) << "the last place earns 1";
        EXPECT_EQ(Text("IDTST_Label1"), "Sorry!");
        EXPECT_EQ(Text("IDTST_Label2"), "You lost in this tournament. Practice and try again!");
    });
    game.Click("IDTST_Ok");
    WaitForState(game, kStateGameSelect);
    PlayToTheEnd();
    Profile saved;
    ReadSlot(1, &saved);
    EXPECT_FALSE(Holds(saved.unlockedCars, TourList[1].unlockedCars[0].View()));
    // The race counts as done after losing, but Tour 2's first car is not granted.
    EXPECT_EQ(saved.raceDone[3], 1);
}

TEST_F(CareerGame, ARecordLapGoesBelowAnEqualTimeAndAWonTournamentWithNothingNewEndsAtOnce) {
    Profile p = TournamentProfile("Rex", kTour1, 0, 2, {16, 4, 6, 2});
    // Everything Tour 1 grants is held already.
    TourList.clear();
    // The tour list is loaded here to learn what Tour 1 grants, so the profile can hold all of it
    // before the game reads the slot.
    LoadTourList("Data/TourList.txt");
    ASSERT_FALSE(TourList.empty());
    // With these copied in, and Tour 2 already given by TournamentProfile, Tour 1 has nothing new
    // left to grant.
    for (const Name64& car : TourList[0].unlockedCars) p.unlockedCars.push_back(car);
    for (const Name64& track : TourList[0].unlockedTracks) p.unlockedTracks.push_back(track);
    WriteSlot(dir, 1, p);
    auto before = std::make_shared<std::vector<RacerTime>>();
    auto track = std::make_shared<int>(-1);
    ContinueSlotOnesTournament(game);
    WaitForState(game, kStateTourRace);
    // Two races are marked done, so the game resumes on race 2, Tour 1's last.
    game.Do([] { EXPECT_EQ(gFrontEnd.currentRace, 2); });
    game.Click("IDTTS_Cont");
    WaitForRace(game);
    game.Do([before, track] {
        *track = gFrontEnd.raceTrack;
        ASSERT_GE(*track, 0);
        const TrackRecord& record = TrackList[static_cast<size_t>(*track)];
        before->assign(record.topRacers, record.topRacers + kTopRacersPerTrack);
        // A best lap exactly equal to the fourth entry's time, with a first place to win the
        // tournament.
        gRaceCars[0].bestLap = record.topRacers[3].time;
        gRaceCars[0].place = 1;
        gFrontEnd.Race()->finishTimer = 5000.0f;
    });
    WaitForState(game, kStateLastTourRecord);
    game.Do([before, track] {
        EXPECT_EQ(Text("IDM_Label2"), "Your time has been recorded in the Top Racers list");
        const RacerTime* now = TrackList[static_cast<size_t>(*track)].topRacers;
        EXPECT_EQ(now[3].name.View(), (*before)[3].name.View()) << "the equal time stays above";
        // Rex goes in at index 4, below the equal time. The entries after it shift down one and
        // the old last entry drops out, as the check on index 9 shows.
        EXPECT_EQ(now[4].name.View(), "Rex");
        EXPECT_EQ(now[4].time, (*before)[3].time);
        EXPECT_EQ(now[9].name.View(), (*before)[8].name.View());
        // 16 + 8. No opponent can reach that, since the best of them had 6 and gets at most 4
        // more.
        EXPECT_EQ(CurrentProfile.points[0], 24);
    });
    game.Click("IDM_Ok");
    WaitForState(game, kStateTourStandings);
    game.Do([] { EXPECT_EQ(Text("IDTST_Label2"), "You won the tournament!"); });
    game.Click("IDTST_Ok");
    game.Wait(2);
    game.Do([] {
        // The win brings no unlock message, because everything the tour grants is already held.
        EXPECT_TRUE(InState(kStateGameSelect)) << "no unlock message";
        EXPECT_FALSE(gGuiManager.IsVisible("IDD_Message"));
        EXPECT_FALSE(gGuiManager.IsVisible("IDD_TourStat"));
    });
    PlayToTheEnd();
}

TEST_F(CareerGame, AQuickRaceLapFasterThanEveryEntryTopsTheTableWithTheRecordMessage) {
    auto second = std::make_shared<std::string>();
    game.LeaveSplash();
    game.CreatePlayer(4, "Flo");
    QuickRaceOnTheOfferedTrack(game);
    game.Do([second] {
        const RacerTime* table = TrackList[0].topRacers;
        *second = table[0].name.c_str();
        // Half a second under the table's best, yet only third place: a record needs only the lap,
        // not a win.
        gRaceCars[0].bestLap = table[0].time - 0.5f;
        gRaceCars[0].place = 3;
        gFrontEnd.Race()->finishTimer = 5000.0f;
    });
    WaitForState(game, kStateQuickRecord);
    game.Do([second] {
        EXPECT_EQ(Text("IDM_Label1"), "Congratulations!");
        EXPECT_EQ(Text("IDM_Label2"), "Your time has been recorded in the Top Racers list");
        EXPECT_TRUE(gGuiManager.IsVisible("IDD_GameSelect")) << "under the message";
        EXPECT_EQ(TrackList[0].topRacers[0].name.View(), "Flo");
        // The former leader moves down to second.
        EXPECT_EQ(TrackList[0].topRacers[1].name.View(), *second);
    });
    game.Click("IDM_Ok");
    WaitForState(game, kStateGameSelect);
    PlayToTheEnd();
    // The table file is read only after the game has exited.
    EXPECT_NE(dir.ReadFile("Data/TopTen.txt").find("Flo"), std::string::npos)
        << "the table is saved at exit";
}

TEST_F(CareerGame, DeletingSlotThreeEmptiesOnlyThatSlot) {
    const char* names[5] = {"Ann", "Ben", "Cat", "Dan", "Eve"};
    for (int slot = 1; slot <= 5; ++slot) {
        Profile p;
        ResetProfile(&p, names[slot - 1]);
        WriteSlot(dir, slot, p);
    }
    game.LeaveSplash();
    game.Click("IDM_Start");
    WaitForState(game, kStatePlayerSelect);
    // Deletes slot 3 after the confirmation screen.
    game.Click("IDPS_DelPL3");
    WaitForState(game, kStateDeleteProfile);
    game.Click("IDDP_Yes");
    WaitForState(game, kStatePlayerSelect);
    game.Do([&names] {
        for (int slot = 1; slot <= 5; ++slot) {
            const std::string n = std::to_string(slot);
            // The emptied slot shows "New Player" and hides its delete button; the others keep
            // their names and buttons.
            EXPECT_EQ(Text(("IDPS_PLSEL" + n).c_str()), slot == 3 ? "New Player" : names[slot - 1]);
            EXPECT_EQ(gGuiManager.IsVisible(("IDPS_DelPL" + n).c_str()), slot != 3) << slot;
        }
        EXPECT_TRUE(gGuiManager.IsVisible("IDD_PlayerSelect"));
    });
    PlayToTheEnd();
    // Only slot 3's file is removed from disk.
    EXPECT_FALSE(dir.Exists("Data/Profiles/Slot3"));
    for (int slot : {1, 2, 4, 5})
        EXPECT_TRUE(dir.Exists("Data/Profiles/Slot" + std::to_string(slot)));
}

TEST_F(CareerGame, ATournamentNoLongerInTheListIsDroppedOnResuming) {
    // A stored tour name that the tour list does not contain.
    WriteSlot(dir, 1,
              TournamentProfile("Moe",
                                "Tour\xE0"
                                "9",
                                0, 1, {8, 4, 2, 1}));
    ContinueSlotOnesTournament(game);
    game.Wait(2);
    game.Do([] {
        // On resuming, the missing tour is dropped: the game stays on game select and the
        // profile's tour name reads "-1".
        EXPECT_TRUE(InState(kStateGameSelect));
        EXPECT_TRUE(gGuiManager.IsVisible("IDD_GameSelect"));
        EXPECT_FALSE(gGuiManager.IsVisible("IDD_ContTour"));
        EXPECT_EQ(CurrentProfile.tournamentName.View(), "-1");
    });
    // With nothing in progress the tournament button goes to the car.
    game.Click("IDGS_Tour");
    WaitForState(game, kStateTourCar);
    PlayToTheEnd();
}

TEST_F(CareerGame, AQuickRaceWhoseSceneCannotBeLoadedStaysOnTheTrackScreen) {
    TrackList.clear();
    LoadTrackList("Data/TrackList.txt");
    ASSERT_FALSE(TrackList.empty());
    // Removes the forward scene file of the first track, the one a quick race offers by default.
    std::filesystem::remove(dir.Path() + "/Data/Scenes/" + TrackList[0].forwardScene.c_str());
    game.LeaveSplash();
    game.CreatePlayer(1, "Sam");
    game.Click("IDGS_Quick");
    WaitForState(game, kStateQuickCar);
    game.Click("IDCS_Cont");
    WaitForState(game, kStateQuickTrack);
    game.Click("IDTS_Cont");
    // Three frames later the failed load has left the player on the track screen, with no race
    // objects and the GUI still up.
    game.Wait(3);
    game.Do([] {
        EXPECT_TRUE(InState(kStateQuickTrack));
        EXPECT_FALSE(gFrontEnd.RaceRunning());
        EXPECT_EQ(gSceneManager.CountSceneObjects(), 0);
        EXPECT_TRUE(gFrontEnd.guiVisible);
        EXPECT_TRUE(gGuiManager.IsVisible("IDD_TrackSel"));
        EXPECT_EQ(gFrontEnd.musicFade, -1.0f) << "the menu music goes on";
    });
    // The other direction still races.
    game.Click("IDTS_Direction");
    // With the direction toggled, the race loads the other scene, which is still there.
    game.Click("IDTS_Cont");
    WaitForRace(game);
    game.PressKey(DIK_G);
    WaitForState(game, kStateGameSelect);
    PlayToTheEnd();
}

}  // namespace
