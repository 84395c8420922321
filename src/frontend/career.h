#pragma once
// The career's rules, free of the screens (career_rules.cpp): random draws,
// tournament points, standings and the unlock search. The front end's career
// procedures (career.cpp, tournament.cpp) apply them to the current profile.

#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "data/fixed_string.h"

struct Profile;
struct TourRecord;

// Opponent cars of a quick race: for slot k = 1..3, k <= opponents gets a random
// car index below carCount differing from the player's and the earlier ones
// (repeats allowed only once the list has run out of different cars), the
// others -1.
void DrawOpponentCars(int playerCar, int opponents, int carCount, int cars[3]);

// The places 1..4 earn 8, 4, 2 and 1 points: the player gets place's points,
// the opponents ranked k, then (3, 2) for k = 1, (1, 3) for k = 2, (2, 1) for
// k = 3 get the remaining values in that order. points: player, opponents 1..3;
// the award is added.
void AwardTourPoints(int place, int k, int points[4]);

// The standings order (0 the player, 1..3 the opponents), highest points first,
// sorted by exchange: for i < j, entries i and j swap when i has fewer points.
void SortStandings(const int points[4], int order[4]);

// The player has at least as many points as every opponent (ties are won).
bool TournamentWon(const int points[4]);

// The unlock search: from *category (1 cars, 2 tracks, 3 tournaments) at
// *index, the first name of the tournament's lists the profile does not hold
// yet. True with *category and *index set to it; false when none is left.
bool FindNextUnlock(const TourRecord& tour, const Profile& profile, int* category, int* index);

// Whether the list holds exactly this name (names compare case-sensitively).
bool HoldsName(const std::vector<Name64>& list, std::string_view name);
// The unlock lists by category: 1 cars, 2 tracks, 3 tournaments.
const std::vector<Name64>& TourUnlocks(const TourRecord& tour, int category);
const std::vector<Name64>& ProfileUnlocks(const Profile& profile, int category);
std::vector<Name64>* ProfileUnlocks(Profile* profile, int category);

// A stored name (blanks as byte 0xE0) as the screens show it.
std::string ShownName(std::string_view stored);

// "Slot1".."Slot5".
std::string SlotFile(int slot);
