/*
 * Paints the in-race HUD textures and hands each one to SavePicture. It draws the bonus icons as a
 * strip and singly, the speed dial and needle, the map frame, four position dots, the bonus meter
 * and a highlight circle. None of them read the options or use noise, so the output is the same on
 * every run. Icon scales every glyph from one size parameter, so the strip and the 128-pixel icons
 * are the same drawing at two scales.
 */
#include <cmath>
#include <string>

#include "generator.h"
#include "pictures/painter.h"
#include "pictures/pictures.h"

namespace content {
namespace {

constexpr float kTau = 6.2831853f;

// The four bonus icons: 1 Acceleration, 2 Slow Down, 3 Ghost Car, 4 Slow Motion.
void Icon(Image& img, int kind, float ox, float oy, float s) {
    // Each icon is a dark disc filling 92% of its s-by-s cell, ringed in the rim colour picked by
    // kind - 1.
    const float cx = ox + s / 2, cy = oy + s / 2, r = s * 0.46f;
    const uint32_t rims[4] = {0xFF30C040u, 0xFFE03030u, 0xFFB0B0FFu, 0xFF30A0F0u};
    FillCircle(img, cx, cy, r, 0xE0101418u);
    Ring(img, cx, cy, r - s * 0.03f, s * 0.06f, rims[kind - 1]);
    // u is one 64th of the cell, so the glyphs below are laid out in pixels of a 64-pixel icon; at
    // s = 128 each u is 2 pixels.
    const float u = s / 64;
    switch (kind) {
        // Two right-pointing chevrons, 12 units apart.
        case 1:
            for (int i = 0; i < 2; ++i) {
                float x = cx - 10 * u + float(i) * 12 * u;
                Line(img, x, cy - 12 * u, x + 10 * u, cy, 5 * u, 0xFF60FF70u);
                Line(img, x + 10 * u, cy, x, cy + 12 * u, 5 * u, 0xFF60FF70u);
            }
            break;
        // The mirror of case 1: two left-pointing chevrons.
        case 2:
            for (int i = 0; i < 2; ++i) {
                float x = cx + 10 * u - float(i) * 12 * u;
                Line(img, x, cy - 12 * u, x - 10 * u, cy, 5 * u, 0xFFFF6050u);
                Line(img, x - 10 * u, cy, x, cy + 12 * u, 5 * u, 0xFFFF6050u);
            }
            break;
        // A ghost: round head over a square body, with two eyes.
        case 3:
            FillCircle(img, cx, cy - 4 * u, 12 * u, 0xC0E8E8FFu);
            FillRect(img, cx - 12 * u, cy - 4 * u, cx + 12 * u, cy + 12 * u, 0xC0E8E8FFu);
            FillCircle(img, cx - 5 * u, cy - 5 * u, 2.5f * u, 0xFF202040u);
            FillCircle(img, cx + 5 * u, cy - 5 * u, 2.5f * u, 0xFF202040u);
            break;
        // Kind 4 and anything else: a clock face with two hands.
        default:
            Ring(img, cx, cy, 14 * u, 3 * u, 0xFFB0E0FFu);
            Line(img, cx, cy, cx, cy - 10 * u, 3 * u, 0xFFB0E0FFu);
            Line(img, cx, cy, cx + 7 * u, cy + 3 * u, 3 * u, 0xFFB0E0FFu);
            break;
    }
}

Image Dial() {
    Image img(256, 256, 0x00000000u);
    FillCircle(img, 128, 128, 120, 0xB0101418u);
    Ring(img, 128, 128, 118, 5, 0xFFD8B070u);
    // Ticks from -90 (standstill) round to 97 degrees (overspeed), measured from straight up.
    for (int i = 0; i <= 20; ++i) {
        // The x offset uses sin and the y offset uses -cos, so 0 degrees points straight up and
        // -90 points left; each of the 20 steps adds 8.5 degrees.
        float a = (-90.0f + 170.0f * float(i) / 20.0f) * kTau / 360.0f;
        // Every fifth tick starts further in and is twice as thick; ticks 17 to 20 use the warning
        // colour.
        float inner = i % 5 == 0 ? 86.0f : 98.0f;
        uint32_t c = i >= 17 ? 0xFFFF4030u : 0xFFF0F0F0u;
        Line(img, 128 + std::sin(a) * inner, 128 - std::cos(a) * inner, 128 + std::sin(a) * 110,
             128 - std::cos(a) * 110, i % 5 == 0 ? 5 : 2.5f, c);
    }
    FillCircle(img, 128, 128, 12, 0xFF303030u);
    return img;
}

Image Needle() {
    Image img(128, 128, 0x00000000u);
    // The needle points straight up from just below the centre. A thin, lighter core is drawn over
    // the thick stroke, and the hub then covers the base.
    Line(img, 64, 70, 64, 8, 6, 0xFFFF5020u);
    Line(img, 64, 70, 64, 8, 2, 0xFFFFD0A0u);
    FillCircle(img, 64, 64, 8, 0xFF202020u);
    return img;
}

// A dark outline disc, the colour inside it, and a translucent highlight up and left of centre.
Image Dot(uint32_t colour) {
    Image img(32, 32, 0x00000000u);
    FillCircle(img, 16, 16, 13, 0xFF101010u);
    FillCircle(img, 16, 16, 10, colour);
    FillCircle(img, 13, 13, 3, 0x90FFFFFFu);
    return img;
}

}  // namespace

void GenerateHudPictures(const ContentOptions& /*options*/, ContentOutput& out) {
    Image bonuses(256, 64, 0x00000000u);
    // 64-pixel cells side by side, in kind order 1 to 4.
    for (int kind = 1; kind <= 4; ++kind) Icon(bonuses, kind, float(kind - 1) * 64, 0, 64);
    SavePicture(out, "Texture/Bonuses.tga", bonuses);
    // Same order as the kinds, so icons[kind - 1] names the icon that Icon draws for that kind.
    const char* icons[4] = {"bn_accel", "bn_slowdown", "bn_ghost", "bn_slowmo"};
    for (int kind = 1; kind <= 4; ++kind) {
        Image icon(128, 128, 0x00000000u);
        Icon(icon, kind, 0, 0, 128);
        SavePicture(out, std::string("Texture/HUD/") + icons[kind - 1] + ".tga", icon);
    }
    SavePicture(out, "Texture/HUD/speed_dial.tga", Dial());
    SavePicture(out, "Texture/HUD/speed_arrow.tga", Needle());
    Image frame(256, 256, 0x00000000u);
    Ring(frame, 128, 128, 120, 8, 0xFFD8B070u);
    FillCircle(frame, 128, 128, 116, 0x40000000u);
    SavePicture(out, "Texture/HUD/map_frame.tga", frame);
    SavePicture(out, "Texture/HUD/dot_player.tga", Dot(0xFFFF3020u));
    SavePicture(out, "Texture/HUD/dot_cpu1.tga", Dot(0xFF3080FFu));
    SavePicture(out, "Texture/HUD/dot_cpu2.tga", Dot(0xFF40D040u));
    SavePicture(out, "Texture/HUD/dot_cpu3.tga", Dot(0xFFF0D020u));
    // The meter is cut from the top as the bonus runs out (tv0 = 1 - t / 7.5).
    Image meter(32, 128, 0x00000000u);
    for (int y = 0; y < 128; ++y)
        FillRect(meter, 6, float(y), 26, float(y + 1),
                 Mix(0xFFFF4020u, 0xFF40E040u, float(y) / 127.0f));
    SavePicture(out, "Texture/HUD/bonus_meter.tga", meter);
    Image circle(128, 128, 0x00000000u);
    Ring(circle, 64, 64, 56, 8, 0xFFFFFFFFu);
    // A wide translucent ring is blended over the narrow white one, tinting it and spreading a
    // glow 4 pixels beyond it on each side.
    Ring(circle, 64, 64, 56, 16, 0x60FFE080u);
    SavePicture(out, "Texture/HUD/circle.tga", circle);
}

}  // namespace content
