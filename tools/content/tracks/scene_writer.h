#pragma once
// The scene file of a track in one direction, record by record in the order and
// spelling the game reads.
#include <string>

#include "tracks/scenery_placement.h"
#include "tracks/track_model.h"

namespace content {

struct SceneNames {
    std::string lightMap;  // TerraLayer base name: "Texture/TerraLayers/" + it + "0.jpg"
    std::string miniMap;   // HUD "Map" picture in "Texture/HUD/"
    std::string sky;       // sky dome mesh in "Meshes/"
};

std::string WriteScene(const Track& track, bool backward, const SceneNames& names,
                       const MeshBoxLookup& boxes);

// The start/finish arch as the race places it for a direction: at the last
// waypoint, turned across the road.
Placement StartLine(const Track& track, bool backward, const MeshBox& arch);

}  // namespace content
