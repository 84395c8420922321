/*
 * Paints the scenery, ground, road, decal, sky and reflection pictures from noise and saves them
 * through ContentOutput. GenerateWorldPictures derives one seed from the options' seed and the
 * label "world pictures". It runs every kMaterials row through PaintMaterial, offsetting the seed
 * by the row's size, then calls the road, decal, sky, banner and reflection painters with fixed
 * colours and small seed offsets. Each painter builds an Image pixel by pixel, mostly by shaping a
 * Fractal or Noise2 value and mixing two colours with it. The six cube faces are written together
 * as one DXT1 DDS file and also added one by one as pictures named after that file with a "#face"
 * suffix.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "formats/dds.h"
#include "generator.h"
#include "pictures/painter.h"
#include "pictures/pictures.h"
#include "rng.h"

namespace content {
namespace {

// Chooses how PaintMaterial reshapes the base fractal value n into the mix value t; kNoise keeps n
// unchanged.
enum class Pattern {
    kNoise,
    kPlanks,
    kBlocks,
    kRibs,
    kChequer,
    kTin,
    kBark,
    kLeaves,
    kVeins,
    kHay
};

// One row of kMaterials: output path, side of the square picture in pixels, two ARGB colours mixed
// from second toward base as t rises, the pattern, and scale, the number of pattern units across
// the picture.
struct Material {
    const char* path;
    int size;
    uint32_t base, second;
    Pattern pattern;
    float scale;
    float grain = 0;  // strength of the texel-sized detail
};

// Works in pattern space: u and v run from 0 to scale across the picture. The truncated scale is
// passed to Fractal as its period.
Image PaintMaterial(const Material& m, uint32_t seed) {
    Image img(m.size, m.size);
    const float s = float(m.size);
    const int period = int(m.scale);
    // Octaves down to a few texels whatever the size, so a larger picture is sharper,
    // not just smoother.
    int octaves = 4;
    // 64, 128 and 256 pixel pictures get 4 octaves and 512 gets 5: one halving step runs before
    // size reaches 256.
    for (int size = m.size; size > 256; size /= 2) ++octaves;
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x) {
            // For x = 64 in a 128 picture with scale 4, u is 2.
            float u = float(x) / s * m.scale, v = float(y) / s * m.scale;
            float n = Fractal(u, v, seed, octaves, period);
            float t = n;
            switch (m.pattern) {
                case Pattern::kNoise:
                    break;
                case Pattern::kPlanks: {
                    // board is the fractional part of v, so there are scale boards down the
                    // picture; the first 6% of each board is darkened to 30% as the gap between
                    // boards, over a grain stretched along u.
                    float board = std::fmod(v * 1.0f, 1.0f);
                    t = 0.6f * Fractal(u * 0.3f, v * 8, seed, 3) + 0.4f * n;
                    if (board < 0.06f) t *= 0.3f;
                    break;
                }
                case Pattern::kBlocks: {
                    // Rows are 1.5 per unit of v, and each row is shifted half a block; the gaps
                    // where bu < 0.04 or bv < 0.06 become darkened mortar. Noise2 at the block's
                    // integer corner gives each block its own brightness.
                    float row = std::floor(v * 1.5f);
                    float bu = std::fmod(u * 1.0f + row * 0.5f, 1.0f),
                          bv = std::fmod(v * 1.5f, 1.0f);
                    t = n * 0.8f + 0.2f * Noise2(std::floor(u + row * 0.5f), row, seed);
                    if (bu < 0.04f || bv < 0.06f) t *= 0.35f;
                    break;
                }
                case Pattern::kRibs:
                    // Four sine cycles per unit of u; with scale 4 that is 16 ribs across the
                    // picture.
                    t = 0.5f + 0.35f * std::sin(u * 6.2831f * 4) + (n - 0.5f) * 0.6f;
                    break;
                case Pattern::kChequer:
                    // Parity of the integer cell gives hard squares; scale 4 on the 64 pixel
                    // chequer gives 16 pixel squares.
                    t = (int(std::floor(u)) + int(std::floor(v))) % 2 ? 1.0f : 0.0f;
                    break;
                case Pattern::kTin:
                    // Six cycles per unit of u for the corrugation, with noise at half strength.
                    t = 0.55f + 0.3f * std::sin(u * 6.2831f * 6) + (n - 0.5f) * 0.5f;
                    break;
                case Pattern::kBark:
                    // u scaled by 4 and v by 0.5, so the streaks change quickly across and slowly
                    // down.
                    t = Fractal(u * 4, v * 0.5f, seed, 4, 0) * 0.7f + n * 0.3f;
                    break;
                case Pattern::kLeaves:
                    // The power deepens the dark gaps and the 1.6 pushes highlights past 1; the
                    // clamp below cuts them to base.
                    t = std::pow(Fractal(u * 2, v * 2, seed, 5, period * 2), 1.5f) * 1.6f;
                    break;
                case Pattern::kVeins:
                    // |sin| is at most 1, so t stays between 0.5 and 1 and the veins never reach
                    // the full second colour.
                    t = 1.0f - std::fabs(std::sin((u + n * 3.0f) * 3.0f)) * 0.5f;
                    break;
                case Pattern::kHay:
                    // Stretched the other way from bark: slow across, fast down.
                    t = Fractal(u * 0.4f, v * 6, seed, 3, 0) * 0.6f + n * 0.4f;
                    break;
            }
            // Only the ground rows set grain (0.35). The grit is centred on 0.5, so a grit value
            // of 1 adds 0.175 to t.
            if (m.grain > 0) {
                // Fine grit and grass blades: the detail the chase camera sees up close.
                const float grit = Fractal(u * 16, v * 16, seed + 7, 2, period * 16);
                t += (grit - 0.5f) * m.grain;
            }
            // The clamp is needed because leaves and grain can leave t outside 0 to 1.
            img.Set(x, y, Mix(m.second, m.base, std::clamp(t, 0.0f, 1.0f)));
        }
    return img;
}

// Rows that leave out grain get 0. The seed is offset by size only, so rows with equal size,
// pattern and scale have the same shapes and differ only in colour.
const Material kMaterials[] = {
    // Scenery materials (folder "Texture\" as the meshes name them).
    {"Texture/bark.jpg", 128, 0xFF6A5038u, 0xFF2E2418u, Pattern::kBark, 4},
    {"Texture/foliage.jpg", 128, 0xFF5E9A3Au, 0xFF1E3A14u, Pattern::kLeaves, 4},
    {"Texture/foliage_dark.jpg", 128, 0xFF3A6A30u, 0xFF12240Eu, Pattern::kLeaves, 4},
    {"Texture/rock.jpg", 256, 0xFFA8A49Cu, 0xFF55524Cu, Pattern::kNoise, 6},
    {"Texture/rock_red.jpg", 256, 0xFFC07048u, 0xFF6A3420u, Pattern::kNoise, 6},
    {"Texture/wood.jpg", 128, 0xFF9A7048u, 0xFF4A3420u, Pattern::kPlanks, 4},
    {"Texture/planks.jpg", 256, 0xFF8A3A2Au, 0xFF3A1A12u, Pattern::kPlanks, 6},
    {"Texture/roof_tin.jpg", 256, 0xFF9AA0A4u, 0xFF5A4A40u, Pattern::kTin, 4},
    {"Texture/hay.jpg", 128, 0xFFE0C070u, 0xFF8A6A28u, Pattern::kHay, 4},
    {"Texture/cactus.jpg", 128, 0xFF5A8A40u, 0xFF244018u, Pattern::kRibs, 4},
    {"Texture/barrel.jpg", 128, 0xFF8A5A30u, 0xFF3A2410u, Pattern::kPlanks, 4},
    {"Texture/marble.jpg", 256, 0xFFF2EEE4u, 0xFFB0A898u, Pattern::kVeins, 4},
    {"Texture/stone_wall.jpg", 256, 0xFFC8BCA0u, 0xFF6A6050u, Pattern::kBlocks, 4},
    {"Texture/terracotta.jpg", 128, 0xFFC86A3Cu, 0xFF7A3618u, Pattern::kNoise, 4},
    {"Texture/crate.jpg", 128, 0xFFB08850u, 0xFF5A4020u, Pattern::kPlanks, 3},
    {"Texture/metal.jpg", 128, 0xFFB0B4B8u, 0xFF5A6068u, Pattern::kNoise, 8},
    {"Texture/chequer.jpg", 64, 0xFFF4F4F4u, 0xFF141414u, Pattern::kChequer, 4},
    // Ground of the three themes (the terrain's texture table).
    {"Texture/Terra/grass.jpg", 512, 0xFF6AA040u, 0xFF2E5A1Cu, Pattern::kNoise, 8, 0.35f},
    {"Texture/Terra/grass_dry.jpg", 512, 0xFFA8A050u, 0xFF5A5A28u, Pattern::kNoise, 8, 0.35f},
    {"Texture/Terra/meadow.jpg", 512, 0xFF7AB048u, 0xFF4A7A2Cu, Pattern::kLeaves, 8, 0.35f},
    {"Texture/Terra/dirt.jpg", 512, 0xFF8A6A48u, 0xFF4A3422u, Pattern::kNoise, 8, 0.35f},
    {"Texture/Terra/mud.jpg", 512, 0xFF5A4630u, 0xFF2A2016u, Pattern::kNoise, 6, 0.35f},
    {"Texture/Terra/sand.jpg", 512, 0xFFE0C890u, 0xFFA88A58u, Pattern::kNoise, 8, 0.35f},
    {"Texture/Terra/sand_red.jpg", 512, 0xFFD89060u, 0xFF8A4A2Au, Pattern::kNoise, 8, 0.35f},
    {"Texture/Terra/scrub.jpg", 512, 0xFFB09A60u, 0xFF5A5A30u, Pattern::kLeaves, 8, 0.35f},
    {"Texture/Terra/gravel.jpg", 512, 0xFFB0A898u, 0xFF605850u, Pattern::kNoise, 16, 0.35f},
    {"Texture/Terra/rock_ground.jpg", 512, 0xFFA09888u, 0xFF504A40u, Pattern::kBlocks, 4, 0.35f},
    {"Texture/Terra/earth_dry.jpg", 512, 0xFFC8A878u, 0xFF806040u, Pattern::kNoise, 8, 0.35f},
    {"Texture/Terra/olive_grass.jpg", 512, 0xFF9AA060u, 0xFF5A6030u, Pattern::kLeaves, 8, 0.35f},
};

// A road strip: u along the road (the ribbons' texture length), v across it
// with see-through shoulders.
Image PaintRoad(uint32_t base, uint32_t dark, uint32_t seed) {
    // x (256 pixels) runs along the road and y (128) across it.
    Image img(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            // across is 0 on the centre line and close to 1 at the top and bottom rows; row 0
            // gives 63.5 / 64 = 0.992.
            float across = std::fabs(float(y) + 0.5f - 64) / 64;
            // The fractal takes y as its first coordinate, so the noise is laid out across the
            // strip.
            float n = Fractal(float(y) / 16, float(x) / 16, seed, 4, 16);
            // A narrow Gaussian bump at across = 0.45 darkens a wheel rut on each side of the
            // centre, at most by 0.35.
            float rut = std::exp(-std::pow((across - 0.45f) * 9, 2.0f)) * 0.35f;
            // The darkness sums the rut, the noise (up to ±0.4) and a 0.25 bias.
            uint32_t c = Mix(base, dark, std::clamp(rut + (0.5f - n) * 0.8f + 0.25f, 0.0f, 1.0f));
            // Alpha is full out to about five sixths of the half width, then falls to 0 at the
            // edge, with the noise roughening the border. At across 0.9 and n 0.5: 0.1 × 6 = 0.6,
            // so alpha 153.
            float edge = std::clamp((1.0f - across) * 6.0f + (n - 0.5f) * 1.5f, 0.0f, 1.0f);
            // Keeps the mixed colour's RGB and puts the edge value in the alpha byte.
            img.Set(x, y, (c & 0x00FFFFFFu) | (uint32_t(edge * 255) << 24));
        }
    return img;
}

// Decals are alpha-tested at 150: what should show needs more alpha than that.
Image PaintDecal(int kind, uint32_t seed) {
    // The picture starts fully transparent, so only what is drawn shows.
    Image img(128, 128, 0x00000000u);
    // The kind goes into the Rng label, so decals given the same seed still differ.
    Rng rng(seed, "decal" + std::to_string(kind));
    switch (kind) {
        case 0:  // tyre marks
            // Two 14 pixel wide tracks centred at x 44 and 84, each drawn one row at a time and
            // swaying ±4 pixels with sin(y / 20). Alpha 180 stays above the 150 cut.
            for (float z : {44.0f, 84.0f})
                for (int y = 0; y < 128; ++y)
                    FillRect(img, z - 7 + std::sin(float(y) / 20) * 4, float(y),
                             z + 7 + std::sin(float(y) / 20) * 4, float(y + 1),
                             Argb(180, 20, 18, 16));
            break;
        case 1:  // oil stain
            // Six overlapping dark blobs near the middle of the picture, radii from 12 to 30.
            for (int i = 0; i < 6; ++i)
                FillCircle(img, float(rng.Range(40, 88)), float(rng.Range(40, 88)),
                           float(rng.Range(12, 30)), Argb(180, 12, 12, 16));
            break;
        case 2:  // puddle
            for (int i = 0; i < 5; ++i)
                FillCircle(img, float(rng.Range(40, 88)), float(rng.Range(44, 84)),
                           float(rng.Range(16, 34)), Argb(200, 70, 90, 110));
            break;
        case 3:  // stones
            for (int i = 0; i < 40; ++i) {
                // A random grey; green and blue are lowered by 5 and 12 for a warm tint, and the
                // smallest base of 90 keeps them positive.
                int v = 90 + rng.Int(80);
                FillCircle(img, float(rng.Range(8, 120)), float(rng.Range(8, 120)),
                           float(rng.Range(2, 6)), Argb(255, v, v - 5, v - 12));
            }
            break;
        case 4:  // flowers
            for (int i = 0; i < 60; ++i) {
                // Yellow, red or white dots of radius 2.5, picked at random for each dot.
                const uint32_t colours[3] = {Argb(255, 240, 220, 60), Argb(255, 230, 60, 50),
                                             Argb(255, 245, 245, 250)};
                FillCircle(img, float(rng.Range(6, 122)), float(rng.Range(6, 122)), 2.5f,
                           colours[rng.Int(3)]);
            }
            break;
        default:  // cracked earth
            // Fourteen random strokes of width 2, each running up to 30 pixels each way from its
            // start.
            for (int i = 0; i < 14; ++i) {
                float x = float(rng.Range(10, 118)), y = float(rng.Range(10, 118));
                Line(img, x, y, x + float(rng.Range(-30, 30)), y + float(rng.Range(-30, 30)), 2,
                     Argb(200, 60, 42, 28));
            }
            break;
    }
    return img;
}

// The sky sphere's picture: v runs from the zenith (top) through the horizon
// (middle) to straight down; below the horizon a haze that darkens toward the
// ground colour, for views past the edge of the land.
Image PaintSky(uint32_t zenith, uint32_t horizon, uint32_t cloud, uint32_t ground, float cover,
               uint32_t seed) {
    // Rows 0 to 255 are the sky above the horizon and rows 256 to 511 the haze below it.
    Image img(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            if (y >= 256) {
                // pow(t, 0.6) × 1.2 reaches 1 at t ≈ 0.74, so the bottom quarter or so is the
                // plain ground colour.
                const float t = float(y - 256) / 255.0f;
                img.Set(x, y, Mix(horizon, ground, std::min(1.0f, std::pow(t, 0.6f) * 1.2f)));
                continue;
            }
            float t = float(y) / 255.0f;
            // The 1.6 power keeps the zenith colour over more of the upper rows before it turns to
            // horizon.
            uint32_t c = Mix(zenith, horizon, std::pow(t, 1.6f));
            // x / 64 spans 8 units across the 512 columns, the same 8 passed as the Fractal
            // period.
            float n = Fractal(float(x) / 64, float(y) / 40, seed, 5, 8);
            // Clouds show only where n exceeds 1 - cover (above 0.55 for cover 0.45), tripled and
            // capped at 0.85, and fade to 30% of that at the horizon row.
            float clouds = std::clamp((n - (1.0f - cover)) * 3.0f, 0.0f, 0.85f) * (1.0f - t * 0.7f);
            img.Set(x, y, Mix(c, cloud, clouds));
        }
    return img;
}

}  // namespace

// A sphere map: a lit, shiny ball of sky above and ground below. The car's
// paint takes it with an add-smooth blend (1 - (1 - paint)(1 - map)), so the
// surroundings stay dark and only the sun's glint is bright: a light map
// washes every car out to pale chrome.
static Image PaintSphereMap(uint32_t sky, uint32_t haze, uint32_t ground, uint32_t sun) {
    // nx and ny run from about -1 to 1 with ny up; pixels outside the unit disc are black.
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float nx = (float(x) - 127.5f) / 128, ny = (127.5f - float(y)) / 128;
            float r2 = nx * nx + ny * ny;
            if (r2 > 1) {
                img.Set(x, y, 0xFF000000u);
                continue;
            }
            // Above ny = -0.1 the colour goes from sky at ny = 0.3 to haze at ny = -0.1. Below it
            // the ground darkens toward near black, reaching it at the bottom of the ball.
            uint32_t c = ny > -0.1f ? Mix(sky, haze, std::max(0.0f, 0.3f - ny) / 0.4f)
                                    : Mix(ground, 0xFF101010u, -ny);
            // The sun's glint is a Gaussian centred up and to the left at (-0.35, 0.45); at a
            // distance of 0.2, exp(-1.2) ≈ 0.3 of the sun colour.
            float glint =
                std::exp(-((nx + 0.35f) * (nx + 0.35f) + (ny - 0.45f) * (ny - 0.45f)) * 30);
            img.Set(x, y, Mix(c, sun, glint));
        }
    return img;
}

Image PaintRaceSphereMap() {
    return PaintSphereMap(0xFF1C2A40u, 0xFF3A4656u, 0xFF201C16u, 0xFFFFF8E8u);
}

// Same ball for the turntable: lighter sky, darker ground and a pure white glint.
Image PaintShowcaseSphereMap() {
    return PaintSphereMap(0xFF262C36u, 0xFF4A525Eu, 0xFF141418u, 0xFFFFFFFFu);
}

std::vector<Image> PaintEnvironmentCube() {
    // +x, -x, +y, -y, +z, -z: dim sky above, a hazy horizon band on the sides
    // with the sun's glint on +x, dark ground below (dark for the reason above).
    std::vector<Image> faces;
    // Every face is a 128 × 128 picture, in the order named above.
    for (int f = 0; f < 6; ++f) {
        Image img(128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                uint32_t c;
                // Face 2 (+y) shades from the centre outward; the corners, about 90 pixels away,
                // reach the second colour.
                if (f == 2)
                    c = Mix(0xFF1A2A44u, 0xFF2E405Au,
                            std::hypot(float(x) - 64, float(y) - 64) / 90);
                else if (f == 3)
                    c = Mix(0xFF2A2418u, 0xFF1A160Eu, Noise2(float(x) / 8, float(y) / 8, 4));
                else
                    c = y < 70 ? Mix(0xFF2E405Au, 0xFF505A64u, float(y) / 70)
                               : Mix(0xFF2C3220u, 0xFF1C1C12u, float(y - 70) / 58);
                // Only face 0 (+x) gets the glint, centred at pixel (44, 40); its brightness falls
                // to 1/e about 7.7 pixels out.
                if (f == 0) {
                    const float dx = float(x) - 44, dy = float(y) - 40;
                    c = Mix(c, 0xFFFFF8E8u, std::exp(-(dx * dx + dy * dy) / 60.0f));
                }
                img.Set(x, y, c);
            }
        faces.push_back(img);
    }
    return faces;
}

// The start/finish banner: chequered ends around the word, read from either side.
Image PaintStartBanner() {
    // The banner's blue fills the middle; only the first and last 64 columns are overwritten.
    Image banner(512, 64, 0xFF1A3C8Cu);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 512; ++x) {
            if (x >= 64 && x < 448) continue;
            // 16 pixel squares, giving 4 × 4 squares at each end.
            const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            banner.Set(x, y, dark ? 0xFF141414u : 0xFFF4F4F4u);
        }
    }
    // The text is centred on column 256, the middle of the 512 pixel banner.
    DrawTextCentred(banner, "START  FINISH", 256, 46, 36, 0xFFFFFFFFu, FontFace::kBold,
                    512 - 2 * 24);
    return banner;
}

void GenerateWorldPictures(const ContentOptions& options, ContentOutput& out) {
    // One seed for every world picture, taken from the options' seed under its own label.
    const uint32_t seed = uint32_t(Rng(options.seed, "world pictures").Next());
    for (const Material& m : kMaterials)
        SavePicture(out, m.path, PaintMaterial(m, seed + uint32_t(m.size)));
    // A plain black 64 × 64 picture.
    SavePicture(out, "Texture/Terra/Black.bmp", Image(64, 64, 0xFF000000u));
    SavePicture(out, "Texture/start_banner.jpg", PaintStartBanner());
    // The three roads differ in colour and in seed offsets 1 to 3.
    SavePicture(out, "Texture/road_dirt.tga", PaintRoad(0xFF9A7A54u, 0xFF5A4430u, seed + 1));
    SavePicture(out, "Texture/road_gravel.tga", PaintRoad(0xFFB8B0A0u, 0xFF70685Cu, seed + 2));
    SavePicture(out, "Texture/road_sand.tga", PaintRoad(0xFFE8CC98u, 0xFFA8885Cu, seed + 3));
    const char* decals[6] = {"tyre_marks", "oil_stain", "puddle", "stones", "flowers", "crack"};
    // All six decals get the same seed; PaintDecal's per-kind Rng label separates them.
    for (int i = 0; i < 6; ++i)
        SavePicture(out, std::string("Texture/TerraDecals/") + decals[i] + ".tga",
                    PaintDecal(i, seed));
    // Cloud cover falls from 0.45 to 0.2 to 0.12 across the three skies, which use seed offsets 4
    // to 6.
    SavePicture(out, "Texture/sky_countryside.jpg",
                PaintSky(0xFF3A6AB8u, 0xFFB8D4EEu, 0xFFF4F6FAu, 0xFF7C8C70u, 0.45f, seed + 4));
    SavePicture(out, "Texture/sky_west.jpg",
                PaintSky(0xFF2A5AA8u, 0xFFF0C890u, 0xFFFFF0E0u, 0xFFB08A64u, 0.2f, seed + 5));
    SavePicture(out, "Texture/sky_greece.jpg",
                PaintSky(0xFF1A5AC8u, 0xFFC0E0F8u, 0xFFFFFFFFu, 0xFF98A080u, 0.12f, seed + 6));
    SavePicture(out, "Texture/spheremap2.bmp", PaintRaceSphereMap());
    SavePicture(out, "Texture/ShowCase_Env.BMP", PaintShowcaseSphereMap());
    const std::vector<Image> faces = PaintEnvironmentCube();
    // The faces go into one DXT1 DDS file.
    out.Write("Texture/Env_cubemap.dds",
              formats::WriteDds(faces, formats::DdsFormat::kDxt1, true, true));
    // Each face is also added as its own picture, named after the DDS with "#" and its index.
    for (int f = 0; f < 6; ++f)
        out.AddPicture("Texture/Env_cubemap.dds#" + std::to_string(f), faces[size_t(f)]);
}

}  // namespace content
