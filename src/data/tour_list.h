#pragma once
// The tournaments of "Data/TourList.txt", in file order.

#include <string>
#include <string_view>
#include <vector>

#include "data/fixed_string.h"

constexpr int kMaxTourRaces = 10;

struct TourRace {
    Name64 trackName;   // a TrackRecord name
    int direction = 0;  // 1 = forward scene, any other value = backward scene
    int laps = 0;
    int difficulty = 0;  // 0 Easy, 1 Medium, 2 Hard
};

struct TourRecord {
    Name64 name;
    int laps = 0;
    int difficulty = 0;  // 0 Easy, 1 Medium, 2 Hard
    int trackCount = 0;  // 0..kMaxTourRaces; only the first trackCount races are used
    TourRace races[kMaxTourRaces];
    // Granted when the tournament is won.
    std::vector<Name64> unlockedCars;
    std::vector<Name64> unlockedTracks;
    std::vector<Name64> unlockedTours;
};

extern std::vector<TourRecord> TourList;

// Appends the tournaments of the file; a missing file leaves the list as it was.
void LoadTourList(const std::string& path);

// The reader behind LoadTourList, on the file's bytes (also the fuzzing entry).
// A tournament cut off by the end of the text is dropped. Num_Tracks above 10
// keeps ten races and skips the extra groups, so the file stays in step.
void ParseTourList(std::string_view text, const char* source, std::vector<TourRecord>* list);

// Index of the first tournament with exactly this name, or -1.
int FindTour(std::string_view name);
