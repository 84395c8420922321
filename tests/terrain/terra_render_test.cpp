// A terrain scene through the real program: three ground textures chosen by
// height and blended where they meet, a shading layer that multiplies the
// ground and a masked layer that stamps a picture onto it, seen from above
// and checked pixel by pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formats/bmp_tga.h"
#include "formats/codecs.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "terra_fixtures.h"
#include "terra_folder.h"
#include "video/video_system.h"

namespace {

// 9 x 9 vertices over 80 x 80 units; the ground rises one unit per column
// from x = -40, and the height picks the texture: red below 3, green below 6, blue above.
float Ramp(float x) {
    return x / 10 + 4;
}

void WriteGameFolder(const ScopedGameDir& dir) {
    WriteTerraSceneBasics(dir);
    dir.WriteFile("Texture/Terra/red.bmp", SolidBmp(0xFFFF0000));
    dir.WriteFile("Texture/Terra/green.bmp", SolidBmp(0xFF00FF00));
    dir.WriteFile("Texture/Terra/blue.bmp", SolidBmp(0xFF0000FF));
    // Halves the ground below texel row 32 (south of z = -5).
    dir.WriteFile("Texture/TerraLayers/shade0.jpg",
                  JpgWithRect(0xFFFFFFFF, 0xFF808080, 0, 32, 64, 64));
    // A yellow stamp over texels 24..40 x 8..24: x -6.25..16.25, z 28.75..6.25.
    dir.WriteFile("Texture/TerraLayers/stamp0.jpg",
                  JpgWithRect(0xFF000000, 0xFFFFFF00, 24, 8, 40, 24));
    dir.WriteFile("Texture/TerraLayers/stampmask0.jpg",
                  JpgWithRect(0xFF000000, 0xFFFFFFFF, 24, 8, 40, 24));

    const std::string ground =
        TerraBlock({"red.bmp", "green.bmp", "blue.bmp"}, 80, 80, 9, 9, [](int c, int) {
            const float height = float(c);
            return GroundVertex{height < 3 ? 1 : height < 6 ? 2 : 3, height};
        });
    dir.WriteFile("Data/Scenes/ground.txt",
                  "3\nSceneObjects Begin\n Terra ground Begin\n" + ground +
                      " End\n GFX Begin\n"
                      "  TerraLayer Begin shade none End\n"
                      "  TerraLayer Begin stamp stampmask End\n"
                      " End\nEnd\nSceneControllers Begin End\nPostEffects Begin End\n");
}

class TerraApp : public TestApp {
public:
    int triangles = 0;

    void Render() override {
        TestApp::Render();
        triangles = gSceneManager.triangles;
    }
};

// The camera 100 units above the origin looking straight down, +x to the
// right and +z up the screen, through the game's projection.
Rgb GroundPixel(const TerraApp& app, float x, float z) {
    const float depth = 100 - Ramp(x);
    const float m11 = 1 / std::tan(0.94247776f / 2), m22 = 1 / std::tan(0.7679449f / 2);
    const float fx = 0.5f + 0.5f * m11 * x / depth, fy = 0.5f - 0.5f * m22 * z / depth;
    return app.lastFrame.At(fx, fy);
}

TEST(TerraRender, BlendsTheGroundTexturesAndLaysTheLayersOverThem) {
    ScopedGameDir dir;
    WriteGameFolder(dir);
    MessageBoxCapture boxes;

    TerraApp app;
    RunOptions options;
    options.scene = "Data/Scenes/ground.txt";
    options.hasCamera = true;
    const float camera[5] = {0, 100, 0, 0, -89.9f};
    std::memcpy(options.camera, camera, sizeof camera);
    options.frames = 3;
    options.fixedDtMs = 10;
    options.screenshot = "terrain.png";
    EXPECT_EQ(app.RunWith(options), 0);
    boxes.ExpectNone();
    ASSERT_EQ(app.lastFrame.width, 800u);
    ASSERT_EQ(app.lastFrame.height, 600u);
    EXPECT_TRUE(dir.Exists("terrain.png"));
    EXPECT_GT(app.triangles, 128);

    const struct {
        const char* where;
        float x, z;
        Rgb expected;
        int tolerance;
    } probes[] = {
        {"red ground, low", -30, 20, {255, 0, 0}, 30},
        {"green ground, middle", 0, 0, {0, 255, 0}, 30},
        {"blue ground, high", 30, 20, {0, 0, 255}, 30},
        // Half way from the last red column to the first green one.
        {"red blending into green", -15, 20, {128, 128, 0}, 30},
        {"green blending into blue", 15, 34, {0, 128, 128}, 30},
        {"red under the shading layer", -30, -25, {128, 0, 0}, 30},
        {"blue under the shading layer", 30, -25, {0, 0, 128}, 30},
        {"the stamp replaces the green ground", 0, 17, {255, 255, 0}, 40},
        {"the stamp over the green-blue blend", 11, 17, {255, 255, 0}, 40},
    };
    for (const auto& probe : probes) {
        const Rgb seen = GroundPixel(app, probe.x, probe.z);
        EXPECT_NEAR(seen.r, probe.expected.r, probe.tolerance) << probe.where;
        EXPECT_NEAR(seen.g, probe.expected.g, probe.tolerance) << probe.where;
        EXPECT_NEAR(seen.b, probe.expected.b, probe.tolerance) << probe.where;
    }
    // Around the terrain only the cleared background shows.
    const Rgb corner = app.lastFrame.Pixel(10, 10);
    EXPECT_LT(corner.r + corner.g + corner.b, 10);
}

}  // namespace
