/*
 * Writes the track list and tournament list texts, and builds the fixed tournament ladder over the
 * given tracks and cars. WriteTrackList and WriteTourList only serialize, emitting quoted keys and
 * an End line after each list. DesignTournaments decides which tracks each tour races and what
 * winning it unlocks: each of the first three tours unlocks the next tour, and the last tour, the
 * Grand Tour, unlocks cars only.
 */
#include "tracks/track_lists.h"

#include <algorithm>
#include <sstream>

namespace content {

std::string WriteTrackList(const std::vector<TrackEntry>& tracks) {
    std::ostringstream o;
    // Four key lines per track and a blank line after each, with the whole list closed by End.
    for (const TrackEntry& t : tracks)
        o << "Name=\"" << t.name << "\"\nTrack_Fwd=\"" << t.forward << "\"\nTrack_Bck=\""
          << t.backward << "\"\nMapTexture=\"" << t.mapTexture << "\"\n\n";
    o << "End\n";
    return o.str();
}

std::string WriteTourList(const std::vector<TourEntry>& tours) {
    std::ostringstream o;
    for (const TourEntry& t : tours) {
        o << "Name=\"" << t.name << "\"\nLaps=" << t.laps << "\nDifficulty=" << t.difficulty
          << "\nNum_Tracks=" << t.races.size() << '\n';
        for (const auto* list : {&t.cars, &t.tracks, &t.tours}) {
            for (const std::string& word : *list) o << word << '\n';
            o << "End\n";
        }
        for (const TourRaceEntry& r : t.races)
            o << "TrackName=\"" << r.track << "\"\nDirection=" << r.direction << "\nLaps=" << r.laps
              << "\nDifficulty=" << r.difficulty << '\n';
        o << '\n';
    }
    o << "End\n";
    return o.str();
}

std::vector<TourEntry> DesignTournaments(const std::vector<std::string>& tracks,
                                         const std::vector<std::string>& cars) {
    // Tracks: 0..2 are open from the start; cars: 0..1 are.
    auto track = [&](size_t i) { return tracks[std::min(i, tracks.size() - 1)]; };
    auto car = [&](size_t i) { return cars[std::min(i, cars.size() - 1)]; };
    const std::string blank = "\xE0";
    std::vector<TourEntry> tours(4);
    tours[0].name = "Tour" + blank + "1";
    tours[0].laps = 2;
    tours[0].difficulty = 0;
    // Race fields are {track, direction (1 forward, 0 backward), laps, difficulty}.
    tours[0].races = {{track(0), 1, 2, 0}, {track(1), 1, 2, 0}, {track(2), 1, 2, 0}};
    tours[0].cars = {car(2)};
    tours[0].tracks = {track(3)};
    tours[0].tours = {"Tour" + blank + "2"};

    tours[1].name = "Tour" + blank + "2";
    tours[1].laps = 3;
    tours[1].difficulty = 1;
    tours[1].races = {
        {track(3), 1, 3, 0}, {track(0), 0, 3, 1}, {track(1), 0, 3, 1}, {track(2), 0, 3, 1}};
    tours[1].cars = {car(3)};
    tours[1].tracks = {track(4), track(5)};
    tours[1].tours = {"Tour" + blank + "3"};

    tours[2].name = "Tour" + blank + "3";
    tours[2].laps = 4;
    tours[2].difficulty = 1;
    tours[2].races = {{track(4), 1, 4, 1},
                      {track(5), 1, 4, 1},
                      {track(3), 0, 4, 1},
                      {track(2), 1, 4, 2},
                      {track(1), 1, 4, 2}};
    tours[2].cars = {car(4)};
    // Tour 3 unlocks every track from index 6 on.
    for (size_t i = 6; i < tracks.size(); ++i) tours[2].tracks.push_back(tracks[i]);
    tours[2].tours = {"Grand" + blank + "Tour"};

    tours[3].name = "Grand" + blank + "Tour";
    tours[3].laps = 5;
    tours[3].difficulty = 2;
    // Up to ten races over the tracks in reverse order. The direction alternates starting with
    // backward (i = 0 gives 0).
    for (size_t i = 0; i < tracks.size() && i < 10; ++i)
        tours[3].races.push_back({tracks[tracks.size() - 1 - i], int(i % 2), 5, 2});
    for (size_t i = 5; i < cars.size(); ++i) tours[3].cars.push_back(cars[i]);
    return tours;
}

}  // namespace content
