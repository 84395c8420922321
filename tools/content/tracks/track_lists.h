#pragma once
// "Data/TrackList.txt" and "Data/TourList.txt": the tracks with their scenes and
// mini-maps, and the tournaments whose unlock lists open everything in turn.
#include <string>
#include <vector>

namespace content {

struct TrackEntry {
    std::string name;               // 0xE0 for a blank
    std::string forward, backward;  // relative to "Data/Scenes/"
    std::string mapTexture;         // path from the game folder
};

struct TourRaceEntry {
    std::string track;
    int direction = 1;  // 1 forward, 0 backward
    int laps = 3;
    int difficulty = 0;
};

struct TourEntry {
    std::string name;
    int laps = 3;
    int difficulty = 0;
    std::vector<std::string> cars, tracks, tours;  // unlocked when won
    std::vector<TourRaceEntry> races;
};

std::string WriteTrackList(const std::vector<TrackEntry>& tracks);
std::string WriteTourList(const std::vector<TourEntry>& tours);

// The tournaments over the given tracks (in unlock order: the defaults first)
// and cars (the two default cars first).
std::vector<TourEntry> DesignTournaments(const std::vector<std::string>& tracks,
                                         const std::vector<std::string>& cars);

}  // namespace content
