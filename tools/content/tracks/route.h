#pragma once
// Route design: a closed, smooth loop laid out on the ground plane, with its
// start straight, its waypoints and its graded height profile.
#include <functional>

#include "rng.h"
#include "tracks/track_model.h"

namespace content {

// Lays out the loop of a design: centre line, curvature, start straight and the
// forward waypoints. Heights are left at 0 until GradeRoute.
Route DesignRoute(const TrackDesign& design, Rng& rng, float halfExtent);

// Gives the route a drivable height profile that follows the open ground
// (natural) where it can: smoothed, limited in grade, flat over the start
// straight, with a few crests away from the turns.
void GradeRoute(const TrackDesign& design, Rng& rng,
                const std::function<float(float, float)>& natural, Route& route);

// Index of the sample nearest to (x, z) and its distance.
int NearestSample(const Route& route, float x, float z, float* distance);

// Samples of one lap in driving order, starting after the start line.
// Backward runs the loop the other way round from the same start line.
std::vector<int> DirectionWaypoints(const Route& route, bool backward);

// Speed limit (drive force) for a waypoint from the turn around it; -1 = none.
float SpeedLimitAt(const Route& route, int sample);

// Heading along the route at a sample in degrees of the game's direction angle,
// for the forward direction.
float DirectionAngle(float fromX, float fromZ, float toX, float toZ);

}  // namespace content
