// The font widths file from hostile bytes: every width stays inside a cell.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gui/glyph_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GlyphLayout layout;
    layout.ParseWidths(text);
    for (int width : layout.widths) {
        if (width < 0 || width > layout.cellW) std::abort();
    }
    // Every byte, printable or not, measures and lays out inside the atlas.
    if (!(layout.MeasureText(text.c_str(), 0.1f) >= 0.0f)) std::abort();
    for (char c : text) {
        const GlyphQuad quad = layout.Glyph(layout.GlyphIndex(c), 0, 0, 0.1f);
        if (quad.v2 > 1.0f || quad.u1 < -0.001f) std::abort();
    }
    return 0;
}
