/*
 * A single file-scope vector backs the test helpers. Each CapturedWarnings constructor empties it
 * and points the warning sink at Capture, and each destructor detaches the sink, so live instances
 * share and clear the same lines. ClearGameData empties the global lists and puts fresh playlists
 * in place.
 */
#include "data_test_support.h"

#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/data_warning.h"
#include "data/playlist.h"
#include "data/tour_list.h"
#include "data/track_list.h"

namespace {

std::vector<std::string> captured;

void Capture(const char* message) {
    captured.emplace_back(message);
}

}  // namespace

CapturedWarnings::CapturedWarnings() {
    captured.clear();
    SetDataWarningSink(Capture);
}

CapturedWarnings::~CapturedWarnings() {
    SetDataWarningSink(nullptr);
}

const std::vector<std::string>& CapturedWarnings::Lines() const {
    return captured;
}

bool CapturedWarnings::Contains(const std::string& text) const {
    for (const std::string& line : captured) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void ClearGameData() {
    TrackList.clear();
    TourList.clear();
    CarList.clear();
    AiNameList.clear();
    MenuPlaylist = Playlist();
    RacePlaylist = Playlist();
}
