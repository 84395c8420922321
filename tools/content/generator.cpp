/*
 * Builds the whole game folder by creating two folders and then running each content generator
 * against the same output. Nothing is checked between calls, so every generator runs after an
 * earlier failed write, and out.Failed() decides the result.
 */
#include "generator.h"

#include "gui/gui.h"
#include "meshes/cars.h"
#include "meshes/primitives.h"
#include "music/music.h"
#include "pictures/pictures.h"
#include "sound/effects.h"
#include "tracks/tracks.h"

namespace content {

bool GenerateContent(const ContentOptions& options, ContentOutput& out) {
    // Folders the game writes into and expects to exist.
    out.MakeFolder("Data/Profiles");
    out.MakeFolder("Texture/TerraLayers");
    GeneratePrimitives(options, out);
    GenerateCars(options, out);
    GenerateScenery(options, out);
    GenerateGui(options, out);
    GenerateWorldPictures(options, out);
    GenerateHudPictures(options, out);
    GenerateFrontEndPictures(options, out);
    GenerateSounds(options, out);
    GenerateMusic(options, out);
    GenerateTracks(options, out);
    return !out.Failed();
}

}  // namespace content
