#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "gui/gui.h"
#include "pictures/painter.h"

namespace content {

// Glyphs are white with coverage in alpha (the game tints them), each centred in
// its cell because the game cuts a glyph's width out of the cell's middle. The
// game samples a glyph's whole cell height, so every cell keeps a clear border
// of kCellPad pixels: filtering at the cell's edge then reads clear texels, not
// the descender of the glyph above (which showed as a faint dash over letters).
FontAtlas RenderFontAtlas() {
    constexpr int kCellPad = 2;
    FontAtlas atlas{formats::Image(512, 256, 0x00FFFFFFu), {}};
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return atlas;
    if (FT_New_Face(lib, FontPath(FontFace::kSans), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        return atlas;
    }
    // Tall glyphs ("l", "|") reach 0.76 of the size above the baseline and
    // descenders 0.24 below: 26 pixels on a baseline at 23 span rows 3 to 29.
    FT_Set_Pixel_Sizes(face, 0, 26);
    const int baseline = 23;
    for (int i = 0; i < 128; ++i) {
        const int code = 32 + i;
        const int cellX = (i % 16) * 32, cellY = (i / 16) * 32;
        int advance = 10;
        if (code < 127 && FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot g = face->glyph;
            advance =
                std::clamp(int(std::lround(float(g->advance.x) / 64.0f)), 4, 32 - 2 * kCellPad);
            const int left = cellX + 16 - advance / 2 + g->bitmap_left;
            const int top = cellY + baseline - g->bitmap_top;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c) {
                    int x = left + int(c), y = top + int(r);
                    if (x < cellX + kCellPad || x >= cellX + 32 - kCellPad ||
                        y < cellY + kCellPad || y >= cellY + 32 - kCellPad)
                        continue;
                    uint8_t cover = g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + c];
                    atlas.image.At(x, y)[3] = std::max(atlas.image.At(x, y)[3], cover);
                }
        }
        // The game adds 2 to every width it reads.
        atlas.widthTokens[size_t(i)] = std::max(0, advance - 2);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return atlas;
}

}  // namespace content
