#pragma once
#include <vector>

#include "content_output.h"
#include "tracks/scenery_placement.h"
#include "tracks/track_model.h"

namespace content {

struct ContentOptions;

// The tracks, in TrackList order: the three open from the start come first.
std::vector<TrackDesign> TrackDesigns();

// Everything about one track that does not depend on the direction it is raced.
Track BuildTrack(const TrackDesign& design, uint64_t seed, const MeshBoxLookup& boxes);

// Bounds of the meshes written so far, by file name in "Meshes/".
MeshBoxLookup MeshBoxes(const ContentOutput& out);

// Scene files under "Data/Scenes/" (forward and backward), mini-maps, light
// maps, "Data/TrackList.txt" and "Data/TourList.txt". It runs last, so it may use
// every mesh and picture the other kinds made.
void GenerateTracks(const ContentOptions& options, ContentOutput& out);

}  // namespace content
