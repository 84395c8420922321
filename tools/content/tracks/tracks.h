#pragma once
#include "content_output.h"

namespace content {

struct ContentOptions;

// The track generator's place: scene files under "Data/Scenes/", mini-maps,
// terrain layers, "Data/TrackList.txt" and "Data/TourList.txt". It runs last, so
// it may use every mesh and picture the other kinds made.
void GenerateTracks(const ContentOptions& options, ContentOutput& out);

}  // namespace content
