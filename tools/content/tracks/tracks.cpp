#include "tracks/tracks.h"

#include "generator.h"

namespace content {

void GenerateTracks(const ContentOptions& /*options*/, ContentOutput& /*out*/) {
    // Tracks arrive with the track generator; nothing is written yet.
}

}  // namespace content
