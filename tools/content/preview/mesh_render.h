#pragma once
#include <functional>
#include <string>

#include "formats/emd.h"
#include "formats/image.h"

namespace content {

// Looks up a material's picture by its file name; null when unknown.
using TextureLookup = std::function<const formats::Image*(const std::string& name)>;

struct MeshView {
    float yawDegrees = 35;                 // camera turned about the vertical axis
    float pitchDegrees = 25;               // camera above the horizon
    float zoom = 1.0f;                     // 1 fits the mesh's bounding sphere in the picture
    float centreX = 0.5f, centreY = 0.5f;  // where the mesh centre lands, fractions
};

// Software rendering of an EMD mesh (orthographic, textured, lit from above-left,
// z-buffered) over what the picture already holds.
void RenderMesh(formats::Image& target, const formats::EmdFile& mesh, const MeshView& view,
                const TextureLookup& textures);

}  // namespace content
