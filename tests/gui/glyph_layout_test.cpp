/*
 * Tests GlyphLayout and ClipGlyph: how a byte picks a font cell, how a string's width is summed,
 * how a glyph quad is cut from a 16 by 8 grid of cells in the atlas, how widths are read from an
 * ini file, and how a quad is trimmed to a clip rectangle with its texture coordinates scaled in
 * proportion. Every expected value is worked out from the widths and sizes set in each test.
 */
#include "gui/glyph_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// Sets every width the same, so a test depends only on the few entries it changes afterwards.
GlyphLayout LayoutWithWidths(int width) {
    GlyphLayout layout;
    for (int& w : layout.widths) w = width;
    return layout;
}

TEST(GlyphLayout, MapsBytesToCells) {
    GlyphLayout layout;
    const struct {
        char c;
        int glyph;
    } cases[] = {{' ', 0},     {'A', 33}, {'\t', 0}, {static_cast<char>(200), 0},
                 {'\x7f', 95}, {'?', 31}};
    for (const auto& c : cases) EXPECT_EQ(layout.GlyphIndex(c.c), c.glyph) << int(c.c);
    // Cells from 40 on now count as unused, and 'z' is cell 122 - 32 = 90, so it falls back to the
    // question mark's cell, 31.
    layout.numChars = 40;
    EXPECT_EQ(layout.GlyphIndex('z'), 31);  // beyond the cells in use: the question mark
}

TEST(GlyphLayout, MeasuresTheLastCharacterInFull) {
    GlyphLayout layout = LayoutWithWidths(20);
    layout.widths['a' - 32] = 16;
    layout.widths['b' - 32] = 24;
    // Each width is scaled by size * 0.8 / 32: a = 16 * 0.1 * 0.8 / 32 = 0.04 and b = 0.06, so
    // "ab" is 0.04 * 0.95 + 0.06 = 0.098, because every character but the last counts at 0.95 of
    // its width.
    const float a = 16 * 0.1f * 0.8f / 32, b = 24 * 0.1f * 0.8f / 32;
    EXPECT_FLOAT_EQ(layout.MeasureText("a", 0.1f), a);
    EXPECT_FLOAT_EQ(layout.MeasureText("ab", 0.1f), a * 0.95f + b);
    EXPECT_FLOAT_EQ(layout.MeasureText("", 0.1f), 0.0f);
    // Byte 0xC8 maps to cell 0, the space, so it measures like a space.
    EXPECT_FLOAT_EQ(layout.MeasureText("\xc8", 0.1f), layout.MeasureText(" ", 0.1f));
}

TEST(GlyphLayout, CutsTheGlyphFromTheCentreOfItsCell) {
    GlyphLayout layout = LayoutWithWidths(16);
    // Cell 33 is 2 * 16 + 1 in a grid 16 cells wide; size 0.1 sets the height, and the width
    // follows the same scale as MeasureText.
    const GlyphQuad q = layout.Glyph(layout.GlyphIndex('A'), 0.2f, 0.3f, 0.1f);  // row 2, col 1
    EXPECT_FLOAT_EQ(q.x, 0.2f);
    EXPECT_FLOAT_EQ(q.h, 0.1f);
    EXPECT_FLOAT_EQ(q.w, 16 * 0.1f * 0.8f / 32);
    // The cut is centred at (1 + 0.5) / 16 = 0.09375 and spans 16 of the atlas's 512 pixels, so it
    // runs from 0.078125 to 0.109375.
    EXPECT_FLOAT_EQ(q.u1, 1.5f * 0.0625f - 16.0f / 512 * 0.5f);
    EXPECT_FLOAT_EQ(q.u2, 1.5f * 0.0625f + 16.0f / 512 * 0.5f);
    EXPECT_FLOAT_EQ(q.v1, 2 * 0.125f);
    EXPECT_FLOAT_EQ(q.v2, 3 * 0.125f);
}

TEST(GlyphLayout, ReadsWidthsByPositionWithTwoPixelsOfAir) {
    ScopedGameDir dir;
    std::string text;
    // Every line has the same key, 65; the values 0 to 39 repeat, so entry i holds i % 40, which
    // shows widths are taken by position and not by key.
    for (int i = 0; i < 128; ++i) text += "65=" + std::to_string(i % 40) + "\n";
    dir.WriteFile("Data/GUI/FontWidth.ini", text);
    GlyphLayout layout;
    // The doubled separators still find the file written as "Data/GUI/FontWidth.ini".
    ASSERT_TRUE(layout.ReadWidths("Data//GUI//FontWidth.ini"));
    EXPECT_EQ(layout.widths[0], 2);
    EXPECT_EQ(layout.widths[10], 12);
    EXPECT_EQ(layout.widths[30], 32);  // 30 + 2
    EXPECT_EQ(layout.widths[35], 32);  // never wider than a cell
    GlyphLayout missing;
    missing.widths[5] = 9;
    // A missing file returns false and leaves all widths as they were.
    EXPECT_FALSE(missing.ReadWidths("Data/none.ini"));
    EXPECT_EQ(missing.widths[5], 9);
    // Entries are taken in order of appearance, so "3=-9" is the third and sets widths[2]. The
    // negative value becomes 0 and the oversized one is capped at 32.
    dir.WriteFile("short.ini", "1=4 junk 3=-9 4=9223372036854775807");
    ASSERT_TRUE(missing.ReadWidths("short.ini"));
    EXPECT_EQ(missing.widths[0], 6);
    EXPECT_EQ(missing.widths[2], 0);
    EXPECT_EQ(missing.widths[3], 32);
    // Entries past the end of a short file keep their old values.
    EXPECT_EQ(missing.widths[5], 9);
}

TEST(ClipGlyph, KeepsTheVisiblePartInProportion) {
    // Field order is x, y, w, h, u1, v1, u2, v2: a glyph 0.2 wide and 0.1 high that shows the
    // whole texture.
    const GlyphQuad glyph = {0.0f, 0.0f, 0.2f, 0.1f, 0.0f, 0.0f, 1.0f, 1.0f};
    const struct {
        const char* name;
        float cx, cy, cw, ch;
        bool drawn;
        GlyphQuad expected;
    } cases[] = {
        {"inside", -1, -1, 3, 3, true, glyph},
        {"right half cut", -1, -1, 1.1f, 3, true, {0, 0, 0.1f, 0.1f, 0, 0, 0.5f, 1}},
        {"left quarter cut", 0.05f, -1, 3, 3, true, {0.05f, 0, 0.15f, 0.1f, 0.25f, 0, 1, 1}},
        {"both sides", 0.05f, -1, 0.1f, 3, true, {0.05f, 0, 0.1f, 0.1f, 0.25f, 0, 0.75f, 1}},
        {"bottom cut", -1, -1, 3, 1.05f, true, {0, 0, 0.2f, 0.05f, 0, 0, 1, 0.5f}},
        {"left of clip", 0.5f, -1, 3, 3, false, {}},
        {"below clip", -1, -2, 3, 1.5f, false, {}},
        {"right of clip", -1, -1, 0.5f, 3, false, {}},
    };
    for (const auto& c : cases) {
        GlyphQuad q = glyph;
        // Moves the glyph to x 0.6, which lies wholly past the clip's right edge at -1 + 0.5 =
        // -0.5.
        if (std::string(c.name) == "right of clip") q.x = 0.6f;
        EXPECT_EQ(ClipGlyph(&q, c.cx, c.cy, c.cw, c.ch), c.drawn) << c.name;
        // When a glyph is rejected its quad is not compared.
        if (!c.drawn) continue;
        // Example: the clip in "right half cut" ends at -1 + 1.1 = 0.1, so half of the 0.2 width
        // stays visible and u2 goes from 1 to 0.5.
        EXPECT_NEAR(q.x, c.expected.x, 1e-6) << c.name;
        EXPECT_NEAR(q.w, c.expected.w, 1e-6) << c.name;
        EXPECT_NEAR(q.h, c.expected.h, 1e-6) << c.name;
        EXPECT_NEAR(q.u1, c.expected.u1, 1e-6) << c.name;
        EXPECT_NEAR(q.u2, c.expected.u2, 1e-6) << c.name;
        EXPECT_NEAR(q.v2, c.expected.v2, 1e-6) << c.name;
    }
}

}  // namespace
