#pragma once
#include <string>

#include "content_output.h"
#include "formats/image.h"
#include "preview/mesh_render.h"

namespace content {

// One picture showing every picture written (over a chequer so alpha shows), the
// atlases, and a rendered thumbnail of every mesh, each labelled with its path.
formats::Image BuildContactSheet(const ContentOutput& out);

// A lookup of the written pictures by bare file name, case-insensitive.
TextureLookup PictureLookup(const std::vector<ContentOutput::Picture>& pictures);

}  // namespace content
