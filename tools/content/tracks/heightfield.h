#pragma once
// The heightfield: open ground by theme, hills rising away from the route, and
// the road corridor cut level into it along the graded route.
#include <functional>

#include "tracks/track_model.h"

namespace content {

// Height of the open ground of a design at (x, z), before the route shapes it.
std::function<float(float, float)> NaturalGround(const TrackDesign& design, uint32_t seed);

// The grid of a design around its graded route. Heights are rounded to the
// hundredths the scene file keeps, so everything measured on it holds for the file.
Heightfield BuildHeightfield(const TrackDesign& design, const Route& route,
                             const std::function<float(float, float)>& natural);

}  // namespace content
