#pragma once
// Where each character of a text goes and which part of the font atlas it
// shows: the layout both font users share, kept apart from drawing so it can
// be checked without a device.

#include <string>

// A screen rectangle in normalised units with the atlas rectangle it shows.
struct GlyphQuad {
    float x, y, w, h;
    float u1, v1, u2, v2;
};

struct GlyphLayout {
    int numChars = 128;
    int charsPerRow = 16;
    int widths[128] = {};
    int cellW = 32, cellH = 32;
    float cellU = 0.0625f, cellV = 0.125f;
    float advance = 0.95f;
    float scale = 0.8f;
    int texW = 512, texH = 256;

    // The glyph cell of a text byte: below 32 and above 127 is a blank, beyond
    // numChars the question mark.
    int GlyphIndex(char c) const;
    float GlyphWidth(int glyph, float size) const;
    float MeasureText(const char* text, float size) const;
    // The quad of one glyph with its pen at (x, y), cut from the centre of its cell.
    GlyphQuad Glyph(int glyph, float x, float y, float size) const;
    // Reads "code=width" tokens, one per glyph; false when the file cannot be read.
    bool ReadWidths(const std::string& path);
    void ParseWidths(const std::string& text);
};

// Cuts a glyph to a clip rectangle keeping its texture proportional; false
// when nothing of it is left to draw.
bool ClipGlyph(GlyphQuad* quad, float clipX, float clipY, float clipW, float clipH);
