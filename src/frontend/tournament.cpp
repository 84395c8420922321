// Tournaments: choosing one, its races, points and standings, and the unlocks
// a won tournament grants.

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/profile.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "frontend/career.h"
#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "race/race_camera.h"

namespace {

constexpr float kTopAnchoredY = 0.355f;
constexpr float kCarTrackDialogY = 0.645f;
const char* const kDifficultyTexts[3] = {"Difficulty: Easy", "Difficulty: Medium",
                                         "Difficulty: Hard"};

// Control name reported one of the events this frame.
bool On(const char* name, std::initializer_list<int> events) {
    for (int event : events)
        if (gGuiManager.IsCommand(gGuiManager.lastId, name, event)) return true;
    return false;
}

// Hard mode adds one to the tour's base difficulty, clamped to 0..2: base 0 gives 1 and base 2
// stays 2. The result indexes kDifficultyTexts.
int TourDifficulty(int base, int hardMode) {
    return std::clamp(base + hardMode, 0, 2);
}

// Three opponent names from AiNameList, none the player's and no two alike
// while the list has enough different names for that.
void DrawOpponentNames(std::string_view player, Name64 names[3]) {
    // Holds the distinct names other than the player's. Only its size is used, to decide whether
    // distinct picks can be demanded.
    std::vector<std::string_view> candidates;
    for (const Name64& name : AiNameList) {
        const std::string_view view = name.View();
        if (view != player &&
            std::find(candidates.begin(), candidates.end(), view) == candidates.end())
            candidates.push_back(view);
    }
    // Draws come from the whole list, duplicates and the player's name included.
    const int count = static_cast<int>(AiNameList.size());
    for (int k = 0; k < 3; ++k) {
        // With an empty list each opponent gets a numbered fallback name.
        if (count == 0) {
            names[k].Set("Opponent\xE0" + std::to_string(k + 1));
            continue;
        }
        Name64 pick;
        pick.Set(AiNameList[static_cast<size_t>(RandomBelow(count))].View());
        // Re-drawing happens only when more than k distinct candidates exist, enough for this pick
        // to differ from the player and every earlier pick. Otherwise the first draw stands, even
        // if it repeats a name.
        if (static_cast<int>(candidates.size()) > k) {
            auto taken = [&](const Name64& n) {
                if (n == player) return true;
                for (int e = 0; e < k; ++e)
                    if (names[e] == n) return true;
                return false;
            };
            while (taken(pick))
                pick.Set(AiNameList[static_cast<size_t>(RandomBelow(count))].View());
        }
        names[k] = pick;
    }
}

}  // namespace

// Hides the difficulty dialog, resets the track preview to the tour's first race, stores hard mode
// as 0 or 1 in the profile and opens the tour selection.
void FrontEnd::ChooseTourDifficulty(int hard) {
    gGuiManager.SetVisible("IDD_SelTourDifficulty", false);
    currentRace = 0;
    previewCycleTimer = 0.0f;
    displayedTrack = TourRaceTrack(0);
    CurrentProfile.hardMode = hard ? 1 : 0;
    Present("IDD_TourSel", kCarTrackDialogY, Anchor::kCentred);
    screenState = kStateTourSelect;
}

// Does nothing without a selected tour. Otherwise it marks every race flag -1 (not run), zeroes
// all points, draws the opponents' names and cars, and opens the race list.
void FrontEnd::StartTournament() {
    const TourRecord* tour = SelectedTour();
    if (!tour) return;
    Profile& p = CurrentProfile;
    p.tournamentName = tour->name;
    std::fill(p.raceDone, p.raceDone + kTourRaceFlags, -1);
    std::fill(p.points, p.points + kTourPoints, 0);
    DrawOpponentNames(p.name.View(), p.opponentNames);
    DrawOpponentCars(p.tournamentCar, kTourOpponents, static_cast<int>(CarList.size()),
                     p.opponentCars);
    gGuiManager.SetVisible("IDD_TourSel", false);
    PresentTourRaces();
}

void FrontEnd::PresentTourRaces() {
    // The screen offers the next race to run: a race already run can only be
    // looked at, so opening on it (race 0 every time) sent the player back.
    currentRace = 0;
    const TourRecord* tour = SelectedTour();
    // The race count is capped at kTourRaceFlags, the size of raceDone.
    const int races = tour ? std::min(tour->trackCount, kTourRaceFlags) : 0;
    // Picks the first race not marked 1; when every race is done, currentRace stays 0.
    for (int race = 0; race < races; ++race) {
        if (CurrentProfile.raceDone[race] != 1) {
            currentRace = race;
            break;
        }
    }
    displayedTrack = TourRaceTrack(currentRace);
    Present("IDD_TourTrackSel", kTopAnchoredY, Anchor::kTop);
    screenState = kStateTourRace;
}

void FrontEnd::ResumeTournament() {
    const int index = FindTour(CurrentProfile.tournamentName.View());
    if (index < 0) {
        // The tournament has left the TourList (a changed data folder): it cannot go on.
        CurrentProfile.tournamentName.Set("-1");
        BackToGameSelect();
        return;
    }
    CurrentProfile.tournamentIndex = index;
    PresentTourRaces();
}

void FrontEnd::AbandonTournament() {
    CurrentProfile.tournamentName.Set("-1");
}

void FrontEnd::StartTourRace() {
    const TourRecord* tour = SelectedTour();
    // A race index outside the tour leaves the screen as it is.
    if (!tour || currentRace < 0 || currentRace >= std::min(tour->trackCount, kTourRaceFlags))
        return;
    const Profile& p = CurrentProfile;
    // A race already run cannot be started again.
    if (p.raceDone[currentRace] == 1) return;
    const TourRace& race = tour->races[currentRace];
    const int track = FindTrack(race.trackName.View());
    // A missing track, or an empty CarList, prints this message and leaves the race list open.
    if (track < 0 || CarList.empty()) {
        std::fprintf(stderr, "dunmarrow: the tournament's track \"%s\" is not in the TrackList\n",
                     race.trackName.c_str());
        return;
    }
    const TrackRecord& record = TrackList[static_cast<size_t>(track)];
    // The racing state is set before the launch and restored below when LaunchRace fails.
    tournamentMode = true;
    screenState = kStateRacing;
    gCameraMode = p.cameraMode;
    gGuiManager.SetVisible("IDD_TourTrackSel", false);
    guiVisible = false;
    // A tournament race's direction 1 is the forward scene, anything else the backward one.
    const std::string scene =
        std::string("Data/Scenes/") +
        (race.direction == 1 ? record.forwardScene : record.backwardScene).c_str();
    raceTrack = track;
    // The slot order player, opponents 1 to 3 matches the order of the profile's points and
    // opponent cars.
    raceNames[0] = ShownName(p.name.View());
    for (int k = 0; k < 3; ++k) raceNames[k + 1] = ShownName(p.opponentNames[k].View());
    if (!LaunchRace(scene.c_str(), race.laps, p.tournamentCar, p.opponentCars,
                    TourDifficulty(race.difficulty, p.hardMode))) {
        guiVisible = true;
        Present("IDD_TourTrackSel", kTopAnchoredY, Anchor::kTop);
        screenState = kStateTourRace;
    }
}

// Marks the current race as run and returns false while any race of the tour remains. When all are
// run, it sets the standings labels from TournamentWon, clears the tournament name and returns
// true. With no selected tour the race count is 0, so it counts as over.
bool FrontEnd::RecordTourRace() {
    const TourRecord* tour = SelectedTour();
    Profile& p = CurrentProfile;
    if (currentRace >= 0 && currentRace < kTourRaceFlags) p.raceDone[currentRace] = 1;
    const int races = tour ? std::min(tour->trackCount, kTourRaceFlags) : 0;
    bool over = true;
    for (int r = 0; r < races; ++r) over = over && p.raceDone[r] == 1;
    if (!over) return false;
    const bool won = TournamentWon(p.points);
    gGuiManager.SetText("IDTST_Label1", won ? "Congratulations!" : "Sorry!");
    gGuiManager.SetText(
        "IDTST_Label2",
        won ? "You won the tournament!" : "You lost in this tournament. Practice and try again!");
    p.tournamentName.Set("-1");
    return true;
}

// Before the last race: the record message, or straight back to the race list. After the last
// race: the last-race record message, or the standings.
void FrontEnd::ShowAfterTourRace(bool recorded, bool over) {
    if (!over) {
        if (recorded) {
            ShowRecordMessage(kStateTourRecord);
        } else {
            PresentTourRaces();
        }
        return;
    }
    if (recorded) {
        ShowRecordMessage(kStateLastTourRecord);
    } else {
        Present("IDD_TourStat", kTopAnchoredY, Anchor::kTop);
        screenState = kStateTourStandings;
    }
}

void FrontEnd::BackToGameSelect() {
    gGuiManager.SetVisible("IDD_Message", false);
    gGuiManager.SetVisible("IDD_TourStat", false);
    gGuiManager.SetVisible("IDD_ContTour", false);
    Fill("IDD_GameSelect");
    screenState = kStateGameSelect;
}

// From the standings, a won tournament starts the unlock search at category 1, index 0, and a lost
// one goes back. After an unlock message in a tournament, the search goes on past the last unlock
// granted.
void FrontEnd::ShowNextUnlock() {
    if (screenState == kStateTourStandings) {
        if (TournamentWon(CurrentProfile.points)) {
            ContinueUnlocks(1, 0);
        } else {
            BackToGameSelect();
        }
    } else if (tournamentMode && unlockIndex >= 0) {
        ContinueUnlocks(unlockCategory, unlockIndex + 1);
    } else {
        BackToGameSelect();
    }
}

// FindNextUnlock may move category and index forward in place. Each call grants one unlock, saves
// the profile and shows its message. When nothing is left, unlockIndex becomes -1 and the game
// selection returns.
void FrontEnd::ContinueUnlocks(int category, int index) {
    const TourRecord* tour = SelectedTour();
    if (!tour || !FindNextUnlock(*tour, CurrentProfile, &category, &index)) {
        unlockIndex = -1;
        BackToGameSelect();
        return;
    }
    const std::vector<Name64>& list = TourUnlocks(*tour, category);
    ProfileUnlocks(&CurrentProfile, category)->push_back(list[static_cast<size_t>(index)]);
    // The tournament is already over in the saved profile: an unlock kept
    // only in memory would be lost for good if the game stopped now.
    SaveProfile();
    unlockCategory = category;
    unlockIndex = index;
    static const char* const kTexts[3] = {"A new car has been unlocked!",
                                          "A new track has been unlocked!",
                                          "You are invited to a new tournament!"};
    gGuiManager.SetVisible("IDD_TourStat", false);
    gGuiManager.SetText("IDM_Label1", "Congratulations!");
    // Category 1 is a car, 2 a track and 3 a tournament.
    gGuiManager.SetText("IDM_Label2", kTexts[category - 1]);
    Present("IDD_Message", kTopAnchoredY, Anchor::kTop);
    screenState = kStateUnlockMessage;
}

void FrontEnd::TournamentCommands() {
    const int tourCount = static_cast<int>(TourList.size());
    const int races = SelectedTour() ? std::min(SelectedTour()->trackCount, kTourRaceFlags) : 0;
    switch (screenState) {
        case kStateTourSelect: {
            int step = 0;
            // On the name control a right release or the left arrow steps back, and a left release
            // or the right arrow steps forward. If both happen, the forward check comes second and
            // wins.
            if (On("IDTSL_PrevTour", {kEventLeftUp}) ||
                On("IDTSL_TourName", {kEventRightUp, kEventLeftArrow}))
                step = -1;
            if (On("IDTSL_NextTour", {kEventLeftUp}) ||
                On("IDTSL_TourName", {kEventLeftUp, kEventRightArrow}))
                step = 1;
            if (step != 0 && tourCount > 0) {
                int& index = CurrentProfile.tournamentIndex;
                // Wraps in both directions: with 5 tours, index 0 and step -1 give ((-1 % 5) + 5)
                // % 5 = 4.
                index = ((index + step) % tourCount + tourCount) % tourCount;
                currentRace = 0;
                previewCycleTimer = 0.0f;
                displayedTrack = TourRaceTrack(0);
            } else if (On("IDTSL_Back", {kEventLeftUp}) || escapePressed_) {
                gGuiManager.SetVisible("IDD_TourSel", false);
                gGuiManager.SetVisible("IDD_SelTourDifficulty", true);
                FocusBack("IDD_SelTourDifficulty");
                screenState = kStateTourDifficulty;
            } else if (On("IDTSL_Cont", {kEventLeftUp}) || On("IDTSL_TourName", {kEventEnter})) {
                const TourRecord* tour = SelectedTour();
                // Only a tour in the profile's unlocked list can be started.
                if (tour && HoldsName(CurrentProfile.unlockedTours, tour->name.View()))
                    StartTournament();
            }
            break;
        }
        case kStateTourRace: {
            int step = 0;
            if (On("IDTTS_PrevTrack", {kEventLeftUp}) ||
                On("IDTTS_TrackName", {kEventRightUp, kEventLeftArrow}))
                step = -1;
            if (On("IDTTS_NextTrack", {kEventLeftUp}) ||
                On("IDTTS_TrackName", {kEventLeftUp, kEventRightArrow}))
                step = 1;
            if (step != 0 && races > 0) {
                // Cycles through every race, run ones included, so they can be viewed;
                // StartTourRace refuses those.
                currentRace = ((currentRace + step) % races + races) % races;
                displayedTrack = TourRaceTrack(currentRace);
            } else if (On("IDTTS_Cont", {kEventLeftUp}) || On("IDTTS_TrackName", {kEventEnter})) {
                StartTourRace();
            }
            break;
        }
        default:
            break;
    }
}

// Rows 1 to 4 follow SortStandings, highest first. Entry 0 is the player, and entries 1 to 3 are
// opponentNames[entry - 1]. The player's row is highlighted.
void FrontEnd::StandingsTexts(const char* namePrefix, const char* scorePrefix) {
    const Profile& p = CurrentProfile;
    int order[4];
    SortStandings(p.points, order);
    char name[32];
    char score[32];
    char value[16];
    for (int row = 1; row <= 4; ++row) {
        const int entry = order[row - 1];
        std::snprintf(name, sizeof name, "%s%d", namePrefix, row);
        std::snprintf(score, sizeof score, "%s%d", scorePrefix, row);
        std::snprintf(value, sizeof value, "%i", p.points[entry]);
        const std::string_view who = entry == 0 ? p.name.View() : p.opponentNames[entry - 1].View();
        gGuiManager.SetText(name, ShownName(who).c_str());
        gGuiManager.SetText(score, value);
        gGuiManager.SetHighlight(name, entry == 0);
        gGuiManager.SetHighlight(score, entry == 0);
    }
}

void FrontEnd::TournamentTexts() {
    const TourRecord* tour = SelectedTour();
    char text[64];
    switch (screenState) {
        case kStateTourSelect:
            if (!tour) break;
            gGuiManager.SetText("IDTSL_TourName", ShownName(tour->name.View()).c_str());
            std::snprintf(text, sizeof text, "Number of Laps: %i", tour->laps);
            gGuiManager.SetText("IDTSL_TourLaps", text);
            std::snprintf(text, sizeof text, "Number of Tracks:  %i", tour->trackCount);
            gGuiManager.SetText("IDTSL_TourTracks", text);
            gGuiManager.SetText(
                "IDTSL_TourDif",
                kDifficultyTexts[TourDifficulty(tour->difficulty, CurrentProfile.hardMode)]);
            break;
        case kStateTourRace:
            if (tour && currentRace >= 0 && currentRace < std::min(tour->trackCount, kMaxTourRaces))
                gGuiManager.SetText("IDTTS_TrackName",
                                    ShownName(tour->races[currentRace].trackName.View()).c_str());
            StandingsTexts("IDTTS_PlName", "IDTTS_PlScore");
            break;
        case kStateTourStandings:
            StandingsTexts("IDTST_PlName", "IDTST_PlScore");
            break;
        default:
            break;
    }
}
