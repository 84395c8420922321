#pragma once
// Pictures of a track seen from above: the mini-map the HUD and the track menu
// show, and the larger top-down view of the contact sheet.
#include <functional>
#include <string>

#include "formats/image.h"
#include "tracks/track_model.h"

namespace content {

// The whole terrain, +x right and +z up (the HUD's map rectangle), in a round
// frame: relief shading, the road and the start line.
formats::Image DrawMiniMap(const Track& track, int size);

// Ground colour of a texture file in "Texture/Terra/" or "Texture/", 0xAARRGGBB.
using ColourLookup = std::function<uint32_t(const std::string& picture)>;

// Ground textures and light map, road, scenery, waypoints and start grid.
formats::Image DrawTopDown(const Track& track, const formats::Image& lightMap,
                           const ColourLookup& colours, int size);

}  // namespace content
