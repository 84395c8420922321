#pragma once
// The table shown after every race, once the finishing messages are over:
// every car's place, name, car, race time and best lap, a line when the
// player's lap entered the Top Racers list, and in a tournament the points of
// the race and the standings. Shown in the layout's "IDD_Results" dialog; a
// layout without it, or ResultsScreen=0 in extras.ini, goes straight on.

#include <string>

#include "vehicle/race_car.h"

class TNode_GameLogic;

struct ResultRow {
    int slot = 0;
    int place = 0;
    std::string name;
    std::string car;
    float raceSeconds = -1.0f;  // -1: still racing when the race ended
    bool countedOut = false;    // taken out of the race unfinished
    float bestLap = -1.0f;      // -1: no lap timed
    int points = -1;            // points of this race, -1 outside a tournament
};

struct Standing {
    std::string name;
    int points = 0;
    bool player = false;
};

struct RaceResults {
    int rowCount = 0;
    ResultRow rows[kCarSlots];  // by place
    std::string track;
    std::string recordLine;  // empty without a new Top Racers entry
    bool tournament = false;
    Standing standings[4];  // highest first, in a tournament
};

// The rows of the race still loaded, by place. names: per slot; points: what
// each slot earned in this race, or null outside a tournament. A race ended
// with G counts the player first, as it is scored.
RaceResults CollectRaceResults(const TNode_GameLogic& race, const std::string names[kCarSlots],
                               const int points[kCarSlots], bool scoredFirst);

// The tournament's totals (player, opponents 1..3) as standings, highest first.
void FillStandings(const int totals[4], const std::string names[4], RaceResults* results);

// "New Top Racers lap on <track>: 01:05:3, place 3".
std::string RecordLine(const std::string& track, float lap, int rank);

// The cells as the table writes them.
std::string PlaceText(int place);
std::string ResultTimeText(const ResultRow& row);
std::string BestLapText(float seconds);

// Writes the results into the "IDD_Results" controls; tournament-only controls
// are hidden outside a tournament and empty rows are blanked.
void ShowRaceResults(const RaceResults& results);

// Names for a race without tournament opponents: the player, then different
// names from AiNameList (none the player's), "Opponent k" when it runs out.
void DrawRacerNames(const std::string& player, std::string names[kCarSlots]);
