#pragma once
// The tracks of "Data/TrackList.txt", in file order; the track's name is its key
// everywhere (tournaments, unlock lists, profiles, "Data/TopTen.txt").

#include <string>
#include <string_view>
#include <vector>

#include "data/fixed_string.h"

constexpr int kTopRacersPerTrack = 10;

// One Top Racers entry: a lap time in seconds.
struct RacerTime {
    Name64 name;
    float time = 0.0f;
};

struct TrackRecord {
    Name64 name;
    Name64 forwardScene;    // relative to "Data/Scenes/"
    Name64 backwardScene;   // relative to "Data/Scenes/"
    Name64 mapTextureName;  // path from the game folder, loaded with an empty folder prefix
    RacerTime topRacers[kTopRacersPerTrack];  // best first
};

extern std::vector<TrackRecord> TrackList;

// Appends the tracks of the file; a missing file leaves the list as it was.
void LoadTrackList(const std::string& path);

// The reader behind LoadTrackList, on the file's bytes (also the fuzzing entry).
// Appends every complete record; a record cut off by the end of the text is dropped.
void ParseTrackList(std::string_view text, const char* source, std::vector<TrackRecord>* list);

// Index of the first track with exactly this name, or -1.
int FindTrack(std::string_view name);
