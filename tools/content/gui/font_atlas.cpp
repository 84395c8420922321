#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "gui/gui.h"
#include "pictures/painter.h"

namespace content {

// Glyphs are white with coverage in alpha (the game tints them), each centred in
// its cell because the game cuts a glyph's width out of the cell's middle.
FontAtlas RenderFontAtlas() {
    FontAtlas atlas{formats::Image(512, 256, 0x00FFFFFFu), {}};
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return atlas;
    if (FT_New_Face(lib, FontPath(FontFace::kSans), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        return atlas;
    }
    FT_Set_Pixel_Sizes(face, 0, 27);
    const int baseline = 25;
    for (int i = 0; i < 128; ++i) {
        const int code = 32 + i;
        const int cellX = (i % 16) * 32, cellY = (i / 16) * 32;
        int advance = 10;
        if (code < 127 && FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot g = face->glyph;
            advance = std::clamp(int(std::lround(float(g->advance.x) / 64.0f)), 4, 30);
            const int left = cellX + 16 - advance / 2 + g->bitmap_left;
            const int top = cellY + baseline - g->bitmap_top;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c) {
                    int x = left + int(c), y = top + int(r);
                    if (x < cellX || x >= cellX + 32 || y < cellY || y >= cellY + 32) continue;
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
