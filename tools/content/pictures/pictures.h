#pragma once
#include "content_output.h"

namespace content {

struct ContentOptions;

// Scenery materials, ground, roads, decals, skies and environment maps.
void GenerateWorldPictures(const ContentOptions& options, ContentOutput& out);
// HUD pictures in "Texture/HUD/" and the bonus icons "Bonuses.tga".
void GenerateHudPictures(const ContentOptions& options, ContentOutput& out);
// Loading screen, cursor, overlays, splash, screenshots and the credits column.
void GenerateFrontEndPictures(const ContentOptions& options, ContentOutput& out);

}  // namespace content
