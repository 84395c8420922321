#include "generator.h"

#include "tracks/tracks.h"

namespace content {

bool GenerateContent(const ContentOptions& options, ContentOutput& out) {
    // Folders the game writes into and expects to exist.
    out.MakeFolder("Data/Profiles");
    out.MakeFolder("Texture/TerraLayers");
    GenerateTracks(options, out);
    return !out.Failed();
}

}  // namespace content
