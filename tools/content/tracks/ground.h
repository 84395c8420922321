#pragma once
// Ground blending: which ground texture each vertex names (by height, slope and
// distance from the route), the dusty cells, and the baked light map.
#include "formats/image.h"
#include "tracks/track_model.h"

namespace content {

GroundSet GroundSetFor(Theme theme);

// Fills track.ground.tex and track.dustCells.
void PaintGround(Track& track, uint32_t seed);

// The light map the "TerraLayer" multiplies over the ground: sun on the slopes
// and the shadows the hills cast. It spans cols * cellX by rows * cellZ from the
// terrain's top-left corner, as the layer maps it.
formats::Image BakeLightMap(const Track& track, int size);

}  // namespace content
