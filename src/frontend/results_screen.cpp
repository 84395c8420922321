/*
 * Builds and shows the table that follows a race. CollectRaceResults reads one row per used car
 * slot from the race node and gRaceCars, sorts the rows and renumbers their places. FillStandings
 * adds the tournament totals, and ShowRaceResults writes it all into the IDD_Results controls.
 * FrontEnd::PresentResults runs these in that order, adds the track title and the Top Racers line,
 * then presents the dialog. ResultsCommands waits for Continue, Enter or escape and then hands
 * over to ShowAfterRace. DrawRacerNames supplies the per-slot names for a race outside a
 * tournament.
 */
#include "frontend/results_screen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/random.h"
#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/profile.h"
#include "data/track_list.h"
#include "frontend/career.h"
#include "frontend/front_end.h"
#include "frontend/front_end_timing.h"
#include "gui/gui_manager.h"
#include "input/input_system.h"
#include "race/game_logic.h"

namespace {

// Indexed by place minus one; PlaceText shows "-" for any place outside 1 to 4.
const char* const kPlaceWords[4] = {"1st", "2nd", "3rd", "4th"};
constexpr float kResultsY = 0.5f;

// Builds a control name from a prefix and a 1-based row, e.g. Control("IDR_Name", 3) gives
// "IDR_Name3".
std::string Control(const char* prefix, int row) {
    return std::string(prefix) + std::to_string(row);
}

// Every cell of the row gets the same highlight, so a row that held the player last time loses its
// highlight when an opponent is written into it.
void SetRow(int row, const char* place, const char* name, const char* car, const char* time,
            const char* best, const char* points, bool player) {
    const char* const prefixes[6] = {"IDR_Place", "IDR_Name", "IDR_Car",
                                     "IDR_Time",  "IDR_Best", "IDR_Points"};
    const char* const texts[6] = {place, name, car, time, best, points};
    for (int c = 0; c < 6; ++c) {
        const std::string control = Control(prefixes[c], row);
        gGuiManager.SetText(control.c_str(), texts[c]);
        gGuiManager.SetHighlight(control.c_str(), player);
    }
}

}  // namespace

std::string PlaceText(int place) {
    if (place < 1 || place > 4) return "-";
    return kPlaceWords[place - 1];
}

std::string BestLapText(float seconds) {
    // Zero or below, including the -1 that means no timed lap, prints "-".
    return seconds > 0.0f ? RacerTimeText(seconds) : "-";
}

std::string ResultTimeText(const ResultRow& row) {
    // A car without a finish time shows "Out" when counted out and "Racing" otherwise.
    if (row.raceSeconds >= 0.0f) return RacerTimeText(row.raceSeconds);
    return row.countedOut ? "Out" : "Racing";
}

std::string RecordLine(const std::string& track, float lap, int rank) {
    // snprintf cuts the line at 159 characters when the track name is very long, instead of
    // writing past the buffer.
    char text[160];
    std::snprintf(text, sizeof text, "New Top Racers lap on %s: %s, place %d", track.c_str(),
                  RacerTimeText(lap).c_str(), rank);
    return text;
}

RaceResults CollectRaceResults(const TNode_GameLogic& race, const std::string names[kCarSlots],
                               const int points[kCarSlots], bool scoredFirst) {
    RaceResults results;
    // A null points array marks a race outside a tournament: every row then carries -1 points, and
    // ShowRaceResults hides the tournament controls.
    results.tournament = points != nullptr;
    for (int slot = 0; slot < kCarSlots; ++slot) {
        // Unused slots get no row, so rows stay packed from index 0 and rowCount can be below
        // kCarSlots.
        if (!race.SlotUsed(slot)) continue;
        const RaceCar& car = gRaceCars[slot];
        ResultRow& row = results.rows[results.rowCount++];
        row.slot = slot;
        row.place = car.place;
        row.name = names[slot];
        const int index = race.carIndex[slot];
        // An out-of-range car index leaves the car cell empty.
        if (index < static_cast<int>(CarList.size()))
            row.car = ShownName(CarList[static_cast<size_t>(index)].name.View());
        const float finish = race.FinishMs(slot);
        // A negative FinishMs means no finish and becomes -1; otherwise milliseconds become
        // seconds, e.g. 65300 gives 65.3.
        row.raceSeconds = finish >= 0.0f ? finish / 1000.0f : -1.0f;
        row.countedOut = race.CountedOut(slot);
        row.bestLap = car.bestLap;
        row.points = points ? points[slot] : -1;
    }
    ResultRow* rows = results.rows;
    // Places 0 (no order yet) sort last; the player ended with G comes first.
    auto rank = [scoredFirst](const ResultRow& r) {
        // Rank 0 puts the player's slot 0 ahead of every real place.
        if (scoredFirst && r.slot == 0) return 0;
        // Any place outside 1..kCarSlots ranks after all real places.
        return r.place >= 1 && r.place <= kCarSlots ? r.place : kCarSlots + 1;
    };
    // Stable sorting keeps cars of equal rank in slot order, e.g. several cars still at place 0.
    std::stable_sort(rows, rows + results.rowCount,
                     [&](const ResultRow& a, const ResultRow& b) { return rank(a) < rank(b); });
    // Places are rewritten as 1..rowCount after sorting. A scoredFirst player who was physically
    // 3rd therefore shows 1st, and the cars ahead move down one place.
    for (int i = 0; i < results.rowCount; ++i) rows[i].place = i + 1;
    return results;
}

// SortStandings fills order with indices into totals, highest first; index 0 is the player, and
// that entry is flagged for highlighting.
void FillStandings(const int totals[4], const std::string names[4], RaceResults* results) {
    int order[4];
    SortStandings(totals, order);
    for (int i = 0; i < 4; ++i) {
        results->standings[i].name = names[order[i]];
        results->standings[i].points = totals[order[i]];
        results->standings[i].player = order[i] == 0;
    }
}

void ShowRaceResults(const RaceResults& results) {
    gGuiManager.SetText("IDR_Title", results.track.c_str());
    // All kCarSlots rows are written; rows past rowCount are blanked and unhighlighted, so a
    // previous race's entries cannot linger.
    for (int row = 1; row <= kCarSlots; ++row) {
        if (row > results.rowCount) {
            SetRow(row, "", "", "", "", "", "", false);
            continue;
        }
        const ResultRow& r = results.rows[row - 1];
        // A non-negative value is shown with a plus sign, e.g. 10 gives "+10"; -1 leaves the cell
        // empty.
        const std::string points = r.points >= 0 ? "+" + std::to_string(r.points) : "";
        SetRow(row, PlaceText(r.place).c_str(), r.name.c_str(), r.car.c_str(),
               ResultTimeText(r).c_str(), BestLapText(r.bestLap).c_str(), points.c_str(),
               r.slot == 0);
    }
    gGuiManager.SetText("IDR_Record", results.recordLine.c_str());
    gGuiManager.SetVisible("IDR_Record", !results.recordLine.empty());
    gGuiManager.SetVisible("IDR_HeadPoints", results.tournament);
    gGuiManager.SetVisible("IDR_StandHead", results.tournament);
    // The four standings rows, and the points cells of table rows 1 to 4, are shown only in a
    // tournament. Their texts are written only then.
    for (int i = 1; i <= 4; ++i) {
        const std::string name = Control("IDR_StName", i);
        const std::string score = Control("IDR_StScore", i);
        gGuiManager.SetVisible(name.c_str(), results.tournament);
        gGuiManager.SetVisible(score.c_str(), results.tournament);
        gGuiManager.SetVisible(Control("IDR_Points", i).c_str(), results.tournament);
        if (!results.tournament) continue;
        const Standing& s = results.standings[i - 1];
        gGuiManager.SetText(name.c_str(), s.name.c_str());
        gGuiManager.SetText(score.c_str(), std::to_string(s.points).c_str());
        gGuiManager.SetHighlight(name.c_str(), s.player);
        gGuiManager.SetHighlight(score.c_str(), s.player);
    }
}

// Slot 0 always holds the player. The distinct AI names other than the player's form a pool, and
// each further slot takes one at random and removes it, so no two slots share a pooled name.
void DrawRacerNames(const std::string& player, std::string names[kCarSlots]) {
    names[0] = player;
    std::vector<std::string> free;
    for (const Name64& entry : AiNameList) {
        std::string name = ShownName(entry.View());
        if (name != player && std::find(free.begin(), free.end(), name) == free.end())
            free.push_back(std::move(name));
    }
    for (int k = 1; k < kCarSlots; ++k) {
        if (free.empty()) {
            names[k] = "Opponent " + std::to_string(k);
            continue;
        }
        // Picks an index into the pool that remains.
        const size_t pick = static_cast<size_t>(RandomBelow(static_cast<int>(free.size())));
        names[k] = free[pick];
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(pick));
    }
}

void FrontEnd::PresentResults(bool scoredFirst, const int pointsGained[4], bool recorded) {
    const TNode_GameLogic* race = FindRaceNode();
    // Without a race node nothing is shown and the screen state is left as it is.
    if (!race) return;
    RaceResults results =
        CollectRaceResults(*race, raceNames, tournamentMode ? pointsGained : nullptr, scoredFirst);
    // When raceTrack is outside the TrackList, the title stays empty and no record line is
    // searched for.
    const bool knownTrack = raceTrack >= 0 && raceTrack < static_cast<int>(TrackList.size());
    if (knownTrack) {
        const TrackRecord& track = TrackList[static_cast<size_t>(raceTrack)];
        results.track = ShownName(track.name.View());
        // Only after a recorded lap is an entry sought, one with the profile's name and a time
        // equal to the player's best lap. The first match's 1-based position is the place printed.
        for (int i = 0; recorded && i < kTopRacersPerTrack; ++i) {
            const RacerTime& entry = track.topRacers[i];
            if (entry.name == CurrentProfile.name.View() && entry.time == gRaceCars[0].bestLap) {
                results.recordLine = RecordLine(results.track, entry.time, i + 1);
                break;
            }
        }
    }
    if (tournamentMode) {
        // In the same order as CurrentProfile.points: the player, then opponents 1 to 3.
        const std::string names[4] = {ShownName(CurrentProfile.name.View()),
                                      ShownName(CurrentProfile.opponentNames[0].View()),
                                      ShownName(CurrentProfile.opponentNames[1].View()),
                                      ShownName(CurrentProfile.opponentNames[2].View())};
        FillStandings(CurrentProfile.points, names, &results);
    }
    ShowRaceResults(results);
    Present("IDD_Results", kResultsY, Anchor::kCentred);
}

void FrontEnd::ResultsCommands() {
    // The results close on a release or Enter on Continue, on escape, or on a Return or keypad
    // Enter key press.
    const bool proceed = gGuiManager.IsCommand(gGuiManager.lastId, "IDR_Continue", kEventLeftUp) ||
                         gGuiManager.IsCommand(gGuiManager.lastId, "IDR_Continue", kEventEnter) ||
                         escapePressed_ || gInputSystem.KeyDown(DIK_RETURN, 1) ||
                         gInputSystem.KeyDown(DIK_NUMPADENTER, 1);
    if (!proceed) return;
    gGuiManager.SetVisible("IDD_Results", false);
    // Hands over the stored record and tournament-over flags, which decide the next screen.
    ShowAfterRace(resultsRecorded_, resultsTourOver_);
}
