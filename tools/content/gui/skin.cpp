/*
 * Defines the GUI skin twice: BuildSkinElements lists sixteen elements as rectangles in a 512 x
 * 512 atlas, and PaintSkinAtlas draws into those same rectangles. The painter ignores its elements
 * argument, so the coordinates in both functions must be kept in step by hand, and moving one
 * rectangle means editing both. Strip and Frame turn a position and sizes into three- or
 * eight-piece rectangle lists. Bevel paints rounded gradient panels with an edge ring, and Arrow
 * paints the round arrow buttons.
 */
#include <algorithm>
#include <cmath>

#include "gui/gui.h"
#include "pictures/painter.h"

namespace content {
namespace {

using Piece = std::array<int, 4>;

formats::SkinElement Element(int type, std::array<int, 4> margins, std::vector<Piece> pieces) {
    formats::SkinElement e;
    e.type = type;
    e.margins = margins;
    e.pieces = std::move(pieces);
    return e;
}

// A horizontal three-part strip at (x, y): caps of capW, middle of midW, height h.
std::vector<Piece> Strip(int x, int y, int capW, int midW, int h) {
    // Left cap, middle, right cap: Strip(200, 0, 14, 84, 48) yields 200..214, 214..298 and
    // 298..312, all 48 high, covering the 112-wide button that Bevel paints.
    return {{x, y, x + capW, y + h},
            {x + capW, y, x + capW + midW, y + h},
            {x + capW + midW, y, x + 2 * capW + midW, y + h}};
}

// A nine-slice frame of size s with border b at (x, y), without its centre.
std::vector<Piece> Frame(int x, int y, int s, int b) {
    // Top row left to right, then the left and right edges, then the bottom row; with s 96 and b
    // 24 the corners are 24 x 24 and the omitted centre is 24..72, the area PaintSkinAtlas clears.
    return {{x, y, x + b, y + b},
            {x + b, y, x + s - b, y + b},
            {x + s - b, y, x + s, y + b},
            {x, y + b, x + b, y + s - b},
            {x + s - b, y + b, x + s, y + s - b},
            {x, y + s - b, x + b, y + s},
            {x + b, y + s - b, x + s - b, y + s},
            {x + s - b, y + s - b, x + s, y + s}};
}

void Bevel(Image& img, int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom, uint32_t edge,
           float radius) {
    for (int y = y0; y < y1; ++y) {
        // Vertical gradient; dividing by the height less one makes the last row exactly the bottom
        // colour.
        uint32_t c = Mix(top, bottom, float(y - y0) / float(y1 - y0 - 1));
        for (int x = x0; x < x1; ++x) {
            // Rounded corners: distance from the inner rectangle.
            float dx = std::max({float(x0) + radius - (float(x) + 0.5f), 0.0f,
                                 (float(x) + 0.5f) - (float(x1) - radius)});
            float dy = std::max({float(y0) + radius - (float(y) + 0.5f), 0.0f,
                                 (float(y) + 0.5f) - (float(y1) - radius)});
            float d = std::hypot(dx, dy);
            // inside gives a one-pixel soft alpha edge at distance radius, and border turns the
            // ring from radius - 2.5 outward to the edge colour. With radius 10, a pixel on the
            // left edge has d 9.5 and is fully opaque and fully edge-coloured, while the corner
            // pixel has d 13.4 and becomes transparent.
            float inside = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            float border = std::clamp(d - (radius - 2.5f), 0.0f, 1.0f);
            uint32_t pixel = Mix(c, edge, border);
            // Only the alpha byte is scaled by inside; the colour bytes are kept.
            img.Set(x, y, (pixel & 0x00FFFFFFu) | (uint32_t(float(pixel >> 24) * inside) << 24));
        }
    }
}

void Arrow(Image& img, int x, int y, bool right, uint32_t fill, uint32_t ring) {
    // A radius-21 ring under a radius-17 fill, centred in the 48 x 48 cell, leaves a 4-pixel ring.
    FillCircle(img, float(x) + 24, float(y) + 24, 21, ring);
    FillCircle(img, float(x) + 24, float(y) + 24, 17, fill);
    float s = right ? 1.0f : -1.0f, cx = float(x) + 24, cy = float(y) + 24;
    // Nineteen one-pixel rows form a triangle. Row 0 is 16 long and starts 7 behind the centre,
    // while rows ±9 are only 16 × 0.5 / 9.5 ≈ 0.84 long. s flips the direction, and min and max
    // keep Line's x order ascending.
    for (int row = -9; row <= 9; ++row) {
        float len = 16.0f * (1.0f - std::fabs(float(row)) / 9.5f);
        float x0 = cx - s * 7, x1 = x0 + s * len;
        Line(img, std::min(x0, x1), cy + float(row), std::max(x0, x1), cy + float(row), 1.2f,
             0xFFFFF4E0u);
    }
}

}  // namespace

std::vector<formats::SkinElement> BuildSkinElements() {
    std::vector<formats::SkinElement> e(16);
    e[0] = Element(3, {0, 0, 0, 0}, Frame(0, 0, 96, 24));  // window frame
    // Client panel: one rectangle, painted at 104, 8 .. 168, 72, that carries the client margins
    // the layouts subtract.
    e[1] = Element(0, {kClientLeft, kClientTop, kClientRight, kClientBottom}, {{104, 8, 168, 72}});
    e[2] = Element(2, {0, 0, 0, 0}, Strip(0, 100, 16, 96, 128));  // window body
    e[3] = Element(2, {0, 0, 0, 0}, Strip(200, 0, 14, 84, 48));   // button
    e[4] = Element(2, {0, 0, 0, 0}, Strip(200, 50, 14, 84, 48));  // button lit
    e[5] = Element(2, {0, 0, 0, 0}, Strip(320, 0, 8, 80, 22));    // slider track
    e[6] = Element(2, {0, 0, 0, 0}, Strip(320, 30, 8, 80, 22));   // slider fill
    e[7] = Element(0, {0, 0, 0, 0}, {{320, 60, 340, 84}});        // knob 20 x 24
    // An 8 x 8 rectangle that PaintSkinAtlas paints solid.
    e[8] = Element(0, {0, 0, 0, 0}, {{350, 60, 358, 68}});
    e[9] = Element(2, {0, 0, 0, 0}, Strip(200, 100, 14, 84, 48));  // window button lit
    for (int i = 0; i < 3; ++i) {
        // Arrow cells: 10..12 are the left arrows at y 300 and 13..15 the right arrows at y 350,
        // each 48 square, with column i matching fills[i] in the painter.
        e[size_t(10 + i)] = Element(0, {0, 0, 0, 0}, {{i * 48, 300, i * 48 + 48, 348}});
        e[size_t(13 + i)] = Element(0, {0, 0, 0, 0}, {{i * 48, 350, i * 48 + 48, 398}});
    }
    return e;
}

Image PaintSkinAtlas(const std::vector<formats::SkinElement>& /*elements*/) {
    Image img(512, 512, 0x00000000u);
    // Window frame: bronze with rivets, transparent centre.
    Bevel(img, 0, 0, 96, 96, 0xFF8A6A3Eu, 0xFF4A3822u, 0xFFD8B070u, 10);
    // Clears the frame's centre to transparent; the dark lines at 23 and 72 then outline the hole.
    for (int y = 24; y < 72; ++y)
        for (int x = 24; x < 72; ++x) img.Set(x, y, 0);
    // The comma operator lets each x set both the top and the bottom line.
    for (int x = 4; x < 92; ++x) img.Set(x, 23, 0xFF2A2014u), img.Set(x, 72, 0xFF2A2014u);
    for (int y = 4; y < 92; ++y) img.Set(23, y, 0xFF2A2014u), img.Set(72, y, 0xFF2A2014u);
    for (int cx : {12, 84})
        for (int cy : {12, 84}) {
            FillCircle(img, float(cx), float(cy), 4, 0xFFE6C890u);
            FillCircle(img, float(cx) + 1, float(cy) + 1, 2, 0xFF5A4428u);
        }
    // Client panel and window body: dark, slightly see-through.
    FillRect(img, 104, 8, 168, 72, 0xC8141A22u);
    for (int y = 100; y < 228; ++y) {
        // Dividing by 127 spans rows 100..227 exactly, so the last row gets the bottom colour.
        uint32_t c = Mix(0xE0303A48u, 0xE01C222Cu, float(y - 100) / 127.0f);
        for (int x = 0; x < 128; ++x) img.Set(x, y, c);
    }
    // Buttons: normal, lit, window button lit.
    Bevel(img, 200, 0, 312, 48, 0xFF7A5A34u, 0xFF4A3218u, 0xFFC89858u, 9);
    Bevel(img, 200, 50, 312, 98, 0xFFD08A36u, 0xFF8A5418u, 0xFFFFD890u, 9);
    Bevel(img, 200, 100, 312, 148, 0xFF9A7A44u, 0xFF5A4220u, 0xFFFFE0A0u, 9);
    // Slider track, fill and knob.
    Bevel(img, 320, 0, 416, 22, 0xFF10141Au, 0xFF2A323Cu, 0xFF6A7480u, 8);
    Bevel(img, 320, 30, 416, 52, 0xFFF0B040u, 0xFFB06A10u, 0xFFFFE0A0u, 8);
    Bevel(img, 320, 60, 340, 84, 0xFFF0E8D8u, 0xFF9A9080u, 0xFF4A4438u, 5);
    FillRect(img, 350, 60, 358, 68, 0xFFFFFFFFu);
    // Arrow buttons: left (style 1) and right (style 2), normal, hover, pressed.
    const uint32_t fills[3] = {0xFF7A5A34u, 0xFFD08A36u, 0xFF4A3218u};
    for (int i = 0; i < 3; ++i) {
        Arrow(img, i * 48, 300, false, fills[i], 0xFFD8B070u);
        Arrow(img, i * 48, 350, true, fills[i], 0xFFD8B070u);
    }
    return img;
}

}  // namespace content
