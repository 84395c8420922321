#pragma once
#include "content_output.h"

namespace content {

struct ContentOptions;

// "Sphere.EMD" (also the bonus bubble), "Cube.emd" and "cylinder.EMD" in "Meshes/":
// the physics companion's shapes, unit sized and centred on the origin.
void GeneratePrimitives(const ContentOptions& options, ContentOutput& out);

// Scenery of the three themes, the start/finish arch and the sky domes.
void GenerateScenery(const ContentOptions& options, ContentOutput& out);

}  // namespace content
