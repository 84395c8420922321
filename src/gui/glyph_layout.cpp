/*
 * Works out glyph cells, widths and atlas rectangles for a font atlas laid out in fixed cells,
 * where each glyph has its own stored width. GlyphIndex maps a byte to a cell, and GlyphWidth
 * scales that cell's stored width. MeasureText sums those widths using the advance factor, and
 * Glyph builds the screen and texture quad for one glyph. ParseWidths fills the width table in
 * file order, and ClipGlyph trims a finished quad to a rectangle.
 */
#include "gui/glyph_layout.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

int GlyphLayout::GlyphIndex(char c) const {
    // Read as a signed character: bytes from 128 up are negative and become blanks.
    int code = static_cast<signed char>(c);
    // Example: 'A' (65) gives cell 33, while a tab (9) is raised to 32 and so becomes the blank in
    // cell 0.
    if (code < 32) code = 32;
    int index = code - 32;
    // Cell 31 is '?' (63 - 32). The 128 cap also keeps the index inside widths.
    if (index >= numChars || index >= 128) index = 31;
    return index;
}

float GlyphLayout::GlyphWidth(int glyph, float size) const {
    // The divisor is the original cell size, whatever cellW says.
    return static_cast<float>(widths[glyph]) * size * scale / 32.0f;
}

// Every glyph except the last adds advance times its width, and the last adds its full width.
// Example: with advance 0.95, two glyphs of width 0.04 measure 0.038 + 0.04 = 0.078. A null text
// measures 0.
float GlyphLayout::MeasureText(const char* text, float size) const {
    float width = 0.0f;
    for (const char* c = text; c && *c; ++c) {
        const float glyphWidth = GlyphWidth(GlyphIndex(*c), size);
        width += c[1] ? glyphWidth * advance : glyphWidth;
    }
    return width;
}

GlyphQuad GlyphLayout::Glyph(int glyph, float x, float y, float size) const {
    // A row width that is not positive is treated as one cell per row instead of dividing by zero.
    const int perRow = charsPerRow > 0 ? charsPerRow : 1;
    const int row = glyph / perRow;
    const int col = glyph - perRow * row;
    // The atlas rectangle is cut to the glyph's stored pixel width and centred in its cell.
    // Example: width 18 on a 512-wide atlas spans 18 / 512 * 0.5 ≈ 0.0176 in U on each side of the
    // cell centre.
    const float halfWidth = static_cast<float>(widths[glyph]) / static_cast<float>(texW) * 0.5f;
    const float centre = (static_cast<float>(col) + 0.5f) * cellU;
    return GlyphQuad{x,
                     y,
                     GlyphWidth(glyph, size),
                     size,
                     centre - halfWidth,
                     static_cast<float>(row) * cellV,
                     centre + halfWidth,
                     static_cast<float>(row + 1) * cellV};
}

bool GlyphLayout::ReadWidths(const std::string& path) {
    std::string text;
    // When the file cannot be read, the widths table is left unchanged.
    if (!ReadGameFile(path, &text)) return false;
    ParseWidths(text);
    return true;
}

// Tokens are assigned to glyphs by their position, not by the code before '=': the n-th
// whitespace-separated token sets widths[n]. A token with no '=' or no digits after it still uses
// up its glyph, which then keeps its old width. Reading stops after 128 tokens or at the end of
// the text.
void GlyphLayout::ParseWidths(const std::string& text) {
    size_t pos = 0;
    for (int glyph = 0; glyph < 128; ++glyph) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos >= text.size()) break;
        const size_t start = pos;
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        const std::string token = text.substr(start, pos - start);
        const size_t equals = token.find('=');
        if (equals == std::string::npos) continue;
        char* end = nullptr;
        const long width = std::strtol(token.c_str() + equals + 1, &end, 10);
        if (end == token.c_str() + equals + 1) continue;
        // Two pixels of air, never wider than a cell.
        long stored = width > cellW ? cellW : width + 2;
        if (stored > cellW) stored = cellW;
        if (stored < 0) stored = 0;
        widths[glyph] = static_cast<int>(stored);
    }
}

bool ClipGlyph(GlyphQuad* q, float cx, float cy, float cw, float ch) {
    // A quad with no width or height is dropped at once.
    if (q->w <= 0.0f || q->h <= 0.0f) return false;
    const float su = q->u2 - q->u1;
    const float sv = q->v2 - q->v1;
    // Every cut is measured against the whole glyph, so a glyph cut on both
    // sides keeps its texture in proportion.
    const float fullW = q->w;
    const float fullH = q->h;
    float cutLeft = 0, cutTop = 0, cutRight = 0, cutBottom = 0;
    if (q->x < cx) {
        // The glyph ends before the clip's left edge, so nothing of it is left.
        if (cx - q->x > q->w) return false;
        // Example: a glyph 0.04 wide with a U span of 0.04, starting 0.01 left of the clip, loses
        // 0.01 * 0.04 / 0.04 = 0.01 of U and becomes 0.03 wide.
        cutLeft = (cx - q->x) * su / fullW;
        q->w -= cx - q->x;
        q->x = cx;
    }
    if (q->y < cy) {
        if (cy - q->y > q->h) return false;
        cutTop = (cy - q->y) * sv / fullH;
        q->h -= cy - q->y;
        q->y = cy;
    }
    // After the left and top cuts, a quad that starts at or past the right or bottom edge has
    // nothing inside the clip.
    if (q->x >= cx + cw || q->y >= cy + ch) return false;
    if (q->x + q->w > cx + cw) {
        cutRight = (q->x + q->w - cx - cw) * su / fullW;
        q->w = cx + cw - q->x;
    }
    if (q->y + q->h > cy + ch) {
        cutBottom = (q->y + q->h - cy - ch) * sv / fullH;
        q->h = cy + ch - q->y;
    }
    q->u1 += cutLeft;
    q->v1 += cutTop;
    q->u2 -= cutRight;
    q->v2 -= cutBottom;
    return true;
}
