/*
 * Paints the front-end pictures and hands each one to SavePicture under a fixed texture name.
 * GenerateFrontEndPictures derives one seed and passes it to the three noisy pictures (loading
 * screen, puff, scraps); the other pictures use no seed and are the same on every run. All drawing
 * goes through the painter helpers, so every colour here is 0xAARRGGBB. Landscape draws in passes:
 * sky and ground pixel by pixel, then two hill layers, then the road. Each pass covers the one
 * before, so their order decides what shows.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "formats/bmp_tga.h"
#include "generator.h"
#include "meshes/cars.h"
#include "pictures/painter.h"
#include "pictures/pictures.h"
#include "preview/contact_sheet.h"
#include "rng.h"

namespace content {
namespace {

// Five colours for one landscape: the sky gradient from top to horizon, the hills, the ground and
// the road. This file only uses kThemes[0].
struct Theme {
    uint32_t skyTop, skyLow, hills, ground, road;
};
const Theme kThemes[3] = {{0xFF3A6AB8u, 0xFFB8D4EEu, 0xFF4A7A3Au, 0xFF6AA040u, 0xFF9A7A54u},
                          {0xFF2A5AA8u, 0xFFF0C890u, 0xFFB06A40u, 0xFFD8A868u, 0xFFC89860u},
                          {0xFF1A5AC8u, 0xFFC0E0F8u, 0xFF8A9A60u, 0xFFA8A870u, 0xFFD8CCB0u}};

// A painted view of a track with cars from the game's own meshes.
Image Landscape(int w, int h, const Theme& t, uint32_t seed) {
    Image img(w, h);
    // Integer division puts the horizon at 45% of the height: for h = 1024 it is row 460.
    const int horizon = h * 45 / 100;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c;
            if (y < horizon) {
                c = Mix(t.skyTop, t.skyLow, float(y) / float(horizon));
                // Cloud noise above 0.55 is tripled and capped at 0.8 to mix towards white, so
                // clouds never fully hide the gradient: noise 0.7 gives a mix of 0.45.
                float cloud = Fractal(float(x) / 80, float(y) / 30, seed, 4);
                c = Mix(c, 0xFFFFFFFFu, std::clamp((cloud - 0.55f) * 3, 0.0f, 0.8f));
            } else {
                // depth is 0 at the horizon and just under 1 on the last row. The ground starts
                // 20% darker and lightens downwards, and finer noise then shades it between 0.85
                // and 1.15.
                float depth = float(y - horizon) / float(h - horizon);
                c = Mix(Shade(t.ground, 0.8f), t.ground, depth);
                c = Shade(c, 0.85f + 0.3f * Fractal(float(x) / 20, float(y) / 8, seed + 1, 3));
            }
            img.Set(x, y, c);
        }
    for (int layer = 0; layer < 2; ++layer)
        for (int x = 0; x < w; ++x) {
            // Each column of a layer is a one-pixel strip from a noisy top down to two rows below
            // the horizon. At h = 384 the peaks reach up to 30 pixels for layer 0 and 16 for layer
            // 1, scaled with h. The second layer is offset along the noise, lighter and drawn on
            // top.
            float top =
                float(horizon) - (30.0f - float(layer) * 14) * float(h) / 384 *
                                     Fractal(float(x) / 90 + float(layer) * 7, 0.5f, seed + 2, 4);
            FillRect(img, float(x), top, float(x + 1), float(horizon) + 2,
                     Shade(t.hills, 0.75f + 0.2f * float(layer)));
        }
    // The road sweeps from the bottom towards the horizon.
    for (int y = horizon; y < h; ++y) {
        float depth = float(y - horizon) / float(h - horizon);
        // The centre swings up to a quarter of the width either way, and seed % 7 shifts the phase
        // so each seed bends the road differently. The half-width grows from 2% to 32% of the
        // width: at w = 1024 that is about 20 to 328 pixels.
        float centre = float(w) * (0.5f + 0.25f * std::sin(depth * 2.5f + float(seed % 7)));
        float half = float(w) * (0.02f + 0.3f * depth);
        FillRect(img, centre - half, float(y), centre + half, float(y + 1),
                 Shade(t.road, 0.9f + 0.1f * depth));
    }
    return img;
}

Image LoadingScreen(uint32_t seed) {
    Image img = Landscape(1024, 1024, kThemes[0], seed);
    FillRect(img, 0, 0, 1024, 200, 0xB0000000u);  // behind the tips
    // The title is fitted to leave 96 pixels clear on each side.
    DrawTitle(img, "DUNMARROW", 512, 860, 120, 0xFFF0C060u, 0xFF201008u, 1024 - 2 * 96);
    DrawTextCentred(img, "Loading...", 512, 600, 36, 0xFFFFFFFFu);
    // The bar area (0.1875, 0.63) to (0.8125, 0.6633) shows the bar drawn under this picture.
    FillRect(img, 184, 638, 840, 686, 0xFF201810u);
    // Clears alpha inside the dark frame, leaving a border of 8, 7, 8 and 6 pixels. This must come
    // after the frame fill, because BlendPixel only raises alpha and would make the hole opaque
    // again.
    SetAlphaRect(img, 192, 645, 832, 680, 0);
    return img;
}

// The first 36 columns are a dark track and the rest a 220-column colour ramp. Shine peaks at row
// 5 and falls by 1/12 per row, so the shade is 1.1 at row 5, about 0.93 at row 0 and about 0.77 at
// row 15.
Image LoadingBar() {
    Image img(256, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x) {
            float shine = 1.0f - std::fabs(float(y) - 5) / 12;
            uint32_t c = x < 36 ? 0xFF302820u : Mix(0xFFB05A10u, 0xFFFFC040u, float(x - 36) / 220);
            img.Set(x, y, Shade(c, 0.7f + 0.4f * shine));
        }
    return img;
}

// The locked variant has a translucent dark backdrop and a padlock (shackle ring, body, keyhole).
// The other variant is transparent with a two-stroke tick. Both place the word on a 216-wide
// banner, fitted to 196 pixels so 10 pixels stay clear on each side.
Image Overlay(const std::string& word, bool locked) {
    Image img(256, 256, locked ? 0x90000000u : 0x00000000u);
    if (locked) {
        Ring(img, 128, 96, 30, 10, 0xFFC8C8C8u);
        FillRect(img, 88, 100, 168, 160, 0xFFD8B040u);
        FillCircle(img, 128, 124, 8, 0xFF302010u);
        FillRect(img, 125, 124, 131, 146, 0xFF302010u);
    } else {
        Line(img, 80, 110, 112, 145, 16, 0xFF40D040u);
        Line(img, 112, 145, 176, 70, 16, 0xFF40D040u);
    }
    FillRect(img, 20, 180, 236, 220, locked ? 0xE0802020u : 0xE0206020u);
    DrawTextCentred(img, word, 128, 210, 28, 0xFFFFFFFFu, FontFace::kBold, 216 - 2 * 10);
    return img;
}

void Cursor(ContentOutput& out) {
    // Cur_alpha darkens where it is bright; Cur adds its colour on top.
    Image mask(32, 32, 0xFF000000u), colour(32, 32, 0xFF000000u);
    // Both calls draw the same arrow. The mask copy is grown by one pixel all round, so it is one
    // pixel larger on every side than the coloured copy.
    auto arrow = [](Image& img, uint32_t c, float grow) {
        for (int y = 0; y < 26; ++y) {
            // Width grows 0.62 per row. From row 19 it is replaced by 14 - 2(y - 18), which gives
            // 12 at row 19 and 0 at row 25 and forms the arrowhead. The Line below adds the tail.
            float width = std::min(float(y) * 0.62f, 14.0f);
            if (y > 18) width = std::max(0.0f, 14.0f - float(y - 18) * 2.0f);
            FillRect(img, 1 - grow, float(y) + 1 - grow, 2 + width + grow, float(y) + 2 + grow, c);
        }
        Line(img, 6, 14, 13, 29, 4 + grow * 2, c);
    };
    arrow(mask, 0xFFFFFFFFu, 1.0f);
    arrow(colour, 0xFFF0B040u, 0.0f);
    SavePicture(out, "Texture/Cur_alpha.BMP", mask);
    SavePicture(out, "Texture/Cur.BMP", colour);
}

// The middle is fully transparent. Alpha rises over the outer 18% towards each side, and using the
// larger of |dx| and |dy| makes the frame square. At the very border edge is only about 0.72, so
// grime scaling keeps alpha there below about 130.
Image Scraps(uint32_t seed) {
    Image img(1024, 1024, 0x00000000u);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            float dx = (float(x) - 512) / 512, dy = (float(y) - 512) / 512;
            float edge =
                std::clamp((std::max(std::fabs(dx), std::fabs(dy)) - 0.82f) * 4.0f, 0.0f, 1.0f);
            float grime = Fractal(float(x) / 40, float(y) / 40, seed, 4);
            img.Set(x, y, Argb(int(edge * (90 + grime * 90)), 20, 14, 8));
        }
    return img;
}

Image Column() {
    Image img(256, 512);
    VerticalGradient(img, 0xFF2A5AB8u, 0xFFC8E0F4u);
    FillRect(img, 60, 470, 196, 500, 0xFFE8E0D0u);
    FillRect(img, 70, 70, 186, 100, 0xFFE8E0D0u);
    // 84 one-pixel strips form the shaft, each shaded by |sin| of its offset into flutes. The
    // strip drawn after the loop puts ground across the bottom 12 rows.
    for (int x = 86; x < 170; ++x) {
        float flute = 0.8f + 0.2f * std::fabs(std::sin(float(x - 86) * 0.3f));
        FillRect(img, float(x), 100, float(x + 1), 470, Shade(0xFFF0EADCu, flute));
    }
    FillRect(img, 0, 500, 256, 512, 0xFF8A9A60u);
    return img;
}

Image SplashTitle() {
    Image img(640, 320, 0x00000000u);
    // Eight translucent diagonal streaks, 64 pixels apart, sit behind the title.
    for (int i = 0; i < 8; ++i)
        Line(img, 80 + float(i) * 64, 250, 120 + float(i) * 64, 190, 10, 0x60F0C060u);
    // A clear margin either side: the splash is stretched over the whole screen.
    DrawTitle(img, "DUNMARROW", 320, 170, 96, 0xFFF0C060u, 0xFF201008u, 640 - 2 * 48);
    DrawTitle(img, "off-road racing", 320, 240, 36, 0xFFFFFFFFu, 0xFF101010u, 640 - 2 * 48);
    return img;
}

Image Puff(uint32_t seed) {
    Image img(64, 64, 0x00000000u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // d reaches 1 at 32 pixels from the centre. Noise roughens the falloff, and squaring a
            // softens the edge, so alpha never exceeds 230.
            float d = std::hypot(float(x) - 31.5f, float(y) - 31.5f) / 32;
            float n = Fractal(float(x) / 10, float(y) / 10, seed, 3);
            float a = std::clamp((1 - d) * (0.6f + 0.8f * n), 0.0f, 1.0f);
            img.Set(x, y, Argb(int(a * a * 230), 200, 180, 150));
        }
    return img;
}

Image BlobShadow() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Every pixel is opaque grey. Brightness, not alpha, carries the shadow: 200 at the
            // centre, falling to 0 at an ellipse with radii of 56 by 40 pixels.
            float dx = (float(x) - 63.5f) / 56, dy = (float(y) - 63.5f) / 40;
            int v = int(std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f) * 200);
            img.Set(x, y, Argb(255, v, v, v));
        }
    return img;
}

}  // namespace

void GenerateFrontEndPictures(const ContentOptions& options, ContentOutput& out) {
    // One value from an Rng built from options.seed and a label; the loading screen, puff and
    // scraps all share it.
    const uint32_t seed = uint32_t(Rng(options.seed, "front end").Next());
    SavePicture(out, "Texture/Loading.tga", LoadingScreen(seed));
    SavePicture(out, "Texture/Loading_bar.jpg", LoadingBar());
    SavePicture(out, "Texture/roller.tga", Puff(seed));
    SavePicture(out, "Texture/SimpleSh.jpg", BlobShadow());
    SavePicture(out, "Texture/Completed.tga", Overlay("COMPLETED", false));
    SavePicture(out, "Texture/Locked.tga", Overlay("LOCKED", true));
    Cursor(out);
    SavePicture(out, "Texture/Scraps.tga", Scraps(seed));
    SavePicture(out, "Texture/colomn_3.jpg", Column());
    SavePicture(out, "Texture/splash.tga", SplashTitle());
    // The slideshow pictures are painted from the tracks' chase views (tracks.cpp).
}

}  // namespace content
