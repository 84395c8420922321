#pragma once
#include <vector>

#include "content_output.h"
#include "formats/image.h"

namespace content {

struct ContentOptions;

// Scenery materials, ground, roads, decals, skies and environment maps.
void GenerateWorldPictures(const ContentOptions& options, ContentOutput& out);
// The environment pictures the car paint reflects: the race's sphere map
// "spheremap2.bmp", the menu turntable's "ShowCase_Env.BMP" and the six faces
// of "Env_cubemap.dds" (+x, -x, +y, -y, +z, -z).
formats::Image PaintRaceSphereMap();
formats::Image PaintShowcaseSphereMap();
std::vector<formats::Image> PaintEnvironmentCube();
// HUD pictures in "Texture/HUD/" and the bonus icons "Bonuses.tga".
void GenerateHudPictures(const ContentOptions& options, ContentOutput& out);
// Loading screen, cursor, overlays, splash, screenshots and the credits column.
void GenerateFrontEndPictures(const ContentOptions& options, ContentOutput& out);

}  // namespace content
