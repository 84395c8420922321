// TrackList.txt and TourList.txt through the game's own readers, the unlock chain
// they make, and the mini-maps they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "content_fixture.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "formats/bmp_tga.h"
#include "meshes/cars.h"
#include "scene_file.h"

namespace {

// The parser's return value is not checked; the tests judge the list by its contents. Tours()
// below reads TourList.txt the same way.
std::vector<TrackRecord> Tracks() {
    std::vector<TrackRecord> list;
    const std::string text = ReadGameText("Data/TrackList.txt");
    ParseTrackList(text, "TrackList.txt", &list);
    return list;
}

std::vector<TourRecord> Tours() {
    std::vector<TourRecord> list;
    const std::string text = ReadGameText("Data/TourList.txt");
    ParseTourList(text, "TourList.txt", &list);
    return list;
}

// Each track needs a unique name without blanks, an existing map texture, and forward and backward
// scenes under Data/Scenes that both exist and differ. SCOPED_TRACE tags each failure with the
// track name.
TEST(TrackList, NamesSixOrMoreTracksWithTheirScenesAndMaps) {
    const std::vector<TrackRecord> tracks = Tracks();
    ASSERT_GE(tracks.size(), 6u);
    std::set<std::string> names;
    for (const TrackRecord& t : tracks) {
        SCOPED_TRACE(t.name.c_str());
        EXPECT_TRUE(names.insert(std::string(t.name.View())).second) << "duplicate name";
        EXPECT_EQ(t.name.View().find(' '), std::string_view::npos);
        EXPECT_TRUE(GeneratedFileExists("Data/Scenes/" + std::string(t.forwardScene.View())));
        EXPECT_TRUE(GeneratedFileExists("Data/Scenes/" + std::string(t.backwardScene.View())));
        EXPECT_NE(t.forwardScene.View(), t.backwardScene.View());
        EXPECT_TRUE(GeneratedFileExists(std::string(t.mapTextureName.View())));
    }
    // The tracks a new profile opens, byte 0xE0 for each blank.
    for (const char* name : {"Countryside\xE0"
                             "1",
                             "Wild\xE0West\xE0"
                             "1",
                             "Greece"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

// The waypoints of each track's forward scene are projected onto its map texture. Each must hit a
// fully opaque pixel whose low byte is above 160, while both checked corners stay fully
// transparent.
TEST(TrackList, MiniMapShowsTheTrackRouteOverItsTerrain) {
    for (const TrackRecord& t : Tracks()) {
        SCOPED_TRACE(t.name.c_str());
        formats::Image map;
        ASSERT_TRUE(formats::ReadTga(ReadGameFile(std::string(t.mapTextureName.View())), &map));
        const SceneFile scene =
            ParseSceneFile(ReadGameText("Data/Scenes/" + std::string(t.forwardScene.View())));
        ASSERT_TRUE(scene.ok);
        SceneLogic logic;
        ASSERT_TRUE(ReadGameLogic(*scene.Find("GameLogic"), &logic));
        const SceneRecord* terra = scene.Find("Terra");
        ASSERT_NE(terra, nullptr);
        // Terra data: N, N names, width, depth.
        const size_t named = size_t(std::stoi(terra->data.at(0)));
        const float width = std::stof(terra->data.at(1 + named)),
                    depth = std::stof(terra->data.at(2 + named));
        // The HUD places the dots over the whole terrain: +x right, +z up.
        for (const SceneWaypoint& w : logic.waypoints) {
            // Maps x from -width/2..width/2 onto columns 0..map.width, and z from depth/2 down to
            // -depth/2 onto rows 0..map.height. Example: on a 200 x 200 terrain with a 256-pixel
            // map, the point x 50, z 50 lands at column 192, row 64.
            const int px = int((w.p.x + width / 2) / width * float(map.width));
            const int py = int((depth / 2 - w.p.z) / depth * float(map.height));
            const uint32_t c = map.Get(px, py);
            EXPECT_EQ(c >> 24, 255u) << "route not drawn at " << px << "," << py;
            EXPECT_GT(c & 0xFF, 160u) << "route not drawn bright at " << px << "," << py;
        }
        EXPECT_EQ(map.Get(0, 0) >> 24, 0u);
        EXPECT_EQ(map.Get(map.width - 1, map.height - 1) >> 24, 0u);
        // Away from the route the terrain shows through, half see-through.
        const uint32_t open = map.Get(map.width / 2, map.height / 8);
        EXPECT_GT(open >> 24, 60u);
        EXPECT_LT(open >> 24, 255u);
        // The HUD's map element is the same picture.
        const std::string hud = scene.Find("HUD")->Text();
        const std::string file = std::string(t.mapTextureName.View());
        // Only the file name after the last slash is searched for, in quotes, in the HUD record's
        // joined text. With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the
        // whole name is used.
        EXPECT_NE(hud.find("\"" + file.substr(file.find_last_of('/') + 1) + "\""),
                  std::string::npos);
    }
}

// Tournaments must be listed in non-decreasing difficulty, and their total laps must strictly rise
// from each tournament to the next. Each race must name a listed track and have at least one lap
// and a difficulty from 0 to 2.
TEST(TourList, ThreeOrMoreTournamentsOfRisingDifficultyAndLength) {
    const std::vector<TourRecord> tours = Tours();
    const std::vector<TrackRecord> tracks = Tracks();
    ASSERT_GE(tours.size(), 3u);
    EXPECT_EQ(tours[0].name,
              "Tour\xE0"
              "1");
    int lastWork = 0, lastDifficulty = 0;
    for (const TourRecord& t : tours) {
        SCOPED_TRACE(t.name.c_str());
        EXPECT_GE(t.trackCount, 1);
        EXPECT_LE(t.trackCount, 10);
        EXPECT_GE(t.difficulty, lastDifficulty);
        int work = 0;
        for (int i = 0; i < t.trackCount; ++i) {
            const TourRace& r = t.races[i];
            EXPECT_TRUE(std::any_of(tracks.begin(), tracks.end(), [&](const TrackRecord& k) {
                return k.name == r.trackName;
            })) << r.trackName.c_str();
            EXPECT_GE(r.laps, 1);
            EXPECT_GE(r.difficulty, 0);
            EXPECT_LE(r.difficulty, 2);
            work += r.laps;
        }
        EXPECT_GT(work, lastWork) << "not longer than the tournament before";
        lastWork = work;
        lastDifficulty = t.difficulty;
    }
}

// Starts from two cars, three tracks and the first tournament. It then wins every open, unwon
// tournament and adds its unlocks, repeating until a whole pass adds nothing. The loop ends
// because won only grows and can hold at most the listed tournaments.
TEST(TourList, WinningEveryTournamentUnlocksEveryCarTrackAndTournament) {
    const std::vector<TourRecord> tours = Tours();
    const std::vector<TrackRecord> tracks = Tracks();
    std::set<std::string> cars = {"Beemer", "Mars"};
    std::set<std::string> openTracks = {
        "Countryside\xE0"
        "1",
        "Wild\xE0West\xE0"
        "1",
        "Greece"};
    std::set<std::string> openTours =
                              {"Tour\xE0"
                               "1"},
                          won;
    // Win whatever is open until nothing new opens.
    for (bool progress = true; progress;) {
        progress = false;
        for (const TourRecord& t : tours) {
            const std::string name(t.name.View());
            if (!openTours.count(name) || won.count(name)) continue;
            won.insert(name);
            progress = true;
            for (const Name64& c : t.unlockedCars) cars.insert(std::string(c.View()));
            for (const Name64& k : t.unlockedTracks) openTracks.insert(std::string(k.View()));
            for (const Name64& n : t.unlockedTours) openTours.insert(std::string(n.View()));
        }
    }
    for (const content::CarDesign& c : content::CarDesigns())
        EXPECT_EQ(cars.count(c.name), 1u) << "car never unlocked: " << c.name;
    for (const TrackRecord& t : tracks)
        EXPECT_EQ(openTracks.count(std::string(t.name.View())), 1u)
            << "track never unlocked: " << t.name.c_str();
    for (const TourRecord& t : tours)
        EXPECT_EQ(won.count(std::string(t.name.View())), 1u)
            << "tournament never unlocked: " << t.name.c_str();
    // Unlock lists name only things that exist.
    EXPECT_EQ(cars.size(), content::CarDesigns().size());
    // Together with the membership checks above, equal sizes can hold only if no unlock added a
    // name missing from the lists.
    EXPECT_EQ(openTracks.size(), tracks.size());
    EXPECT_EQ(openTours.size(), tours.size());
}

}  // namespace
