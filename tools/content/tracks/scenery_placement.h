#pragma once
// Scenery placement: what stands beside the route, by theme, with the collision
// shapes of its physics companions.
#include <functional>
#include <string>

#include "rng.h"
#include "tracks/track_model.h"

namespace content {

// Axis-aligned bounds of a mesh as written (before the game scales it).
struct MeshBox {
    float min[3] = {0, 0, 0};
    float max[3] = {1, 1, 1};
};
using MeshBoxLookup = std::function<MeshBox(const std::string& mesh)>;

// Distance from (x, z) to the route: the smaller of the centre line's and the
// waypoint polyline's (the race measures against the latter).
float DistanceToRoute(const Route& route, float x, float z);

// Fills track.scenery (static obstacles, loose objects near the road, decoration)
// and track.decals. The start/finish arch belongs to a direction (scene writer).
void PlaceScenery(Track& track, const MeshBoxLookup& boxes, Rng& rng);

// Horizontal reach of a physics primitive from its centre.
float PrimitiveReach(const PhysicsPrimitive& p);

}  // namespace content
