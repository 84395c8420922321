#pragma once
#include <vector>

#include "content_output.h"
#include "formats/image.h"

namespace content {

// The sizes a desktop looks for in the hicolor theme.
extern const std::vector<int> kIconSizes;

// The game's icon: a dirt road winding over hills into the evening sky, in a
// rounded square; painted at each size rather than scaled, so small ones stay crisp.
formats::Image PaintIcon(int size);

// "<n>x<n>/apps/<name>.png" for every size, ready for share/icons/hicolor.
bool WriteIcons(const std::string& name, ContentOutput& out);

}  // namespace content
