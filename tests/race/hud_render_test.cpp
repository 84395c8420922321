// HUD elements drawn by the real device from a scene file: a turned element
// keeps its shape on the screen, texture rectangles keep their way up, alpha
// blends, and elements with alpha 0 or hidden by the race are not drawn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud_fixtures.h"
#include "race/hud.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "video/video_system.h"

namespace {

using hud_fixtures::Paint;
using hud_fixtures::WriteTga;

void WriteHudScene(const ScopedGameDir& dir) {
    hud_fixtures::WriteWindowAndFont(dir);
    hud_fixtures::WriteLoadingPictures(dir);
    WriteTga(dir, "Texture/HUD/red.tga", formats::Image(16, 16, 0xFFFF0000u));
    WriteTga(dir, "Texture/HUD/green.tga", formats::Image(16, 16, 0xFF00FF00u));
    WriteTga(dir, "Texture/HUD/up down.tga", Paint(16, 16, [](int, int y) -> uint32_t {
                 return y < 8 ? 0xFFFF0000u : 0xFF0000FFu;
             }));
    dir.WriteFile("Data/Scenes/hud.txt",
                  "1\n"
                  "SceneObjects Begin End\n"
                  "SceneControllers Begin End\n"
                  "PostEffects Begin\n"
                  " HUD HUD Begin 5\n"
                  "  \"turned\" 0.25 0.3 0.1 0.2 0 0 1 1 90 255 \"red.tga\"\n"
                  "  \"half\" 0.6 0.3 0.1 0.1 0 0 1 1 0 128 \"green.tga\"\n"
                  "  \"clear\" 0.6 0.7 0.1 0.1 0 0 1 1 0 0 \"red.tga\"\n"
                  "  \"upright\" 0.85 0.3 0.1 0.2 0 0 1 1 0 255 \"up down.tga\"\n"
                  "  \"hidden\" 0.85 0.7 0.1 0.1 0 0 1 1 0 255 \"red.tga\"\n"
                  " End\n"
                  "End\n");
}

class HudApp : public hud_fixtures::HudSceneApp {
protected:
    // The race hides elements by their flag.
    void BeforeDraw() override {
        if (TNode* node = gSceneManager.FindNode("HUD").node) {
            if (HudElement* hidden = static_cast<TNode_HUD*>(node)->Element("hidden")) {
                hidden->visible = false;
            }
        }
    }
};

bool Red(Rgb c) {
    return c.r > 240 && c.g < 15 && c.b < 15;
}
bool Blue(Rgb c) {
    return c.b > 240 && c.r < 15 && c.g < 15;
}
bool Black(Rgb c) {
    return c.r < 8 && c.g < 8 && c.b < 8;
}

TEST(HudRender, ElementsKeepTheirShapeWayUpAndAlpha) {
    ScopedGameDir dir;
    WriteHudScene(dir);
    MessageBoxCapture boxes;
    HudApp app;
    RunOptions options;
    options.frames = 2;
    options.fixedDtMs = 16;
    EXPECT_EQ(app.RunWith(options), 0);
    boxes.ExpectNone();
    ASSERT_EQ(app.lastFrame.width, 800u);
    ASSERT_EQ(app.lastFrame.height, 600u);
    const CapturedFrame& f = app.lastFrame;

    // 0.1 wide and 0.2 high is 80 x 120 pixels; turned by 90 degrees it must be
    // 120 x 80, not squeezed by the screen's 4:3 shape.
    const struct {
        float x, y;
        bool inside;
    } turned[] = {
        {0.25f - 0.07f, 0.3f, true},   {0.25f + 0.07f, 0.3f, true},   {0.25f - 0.082f, 0.3f, false},
        {0.25f + 0.082f, 0.3f, false}, {0.25f, 0.3f - 0.06f, true},   {0.25f, 0.3f + 0.06f, true},
        {0.25f, 0.3f - 0.075f, false}, {0.25f, 0.3f + 0.075f, false},
    };
    for (const auto& probe : turned) {
        const Rgb c = f.At(probe.x, probe.y);
        EXPECT_EQ(Red(c), probe.inside) << probe.x << ", " << probe.y;
        if (!probe.inside) {
            EXPECT_TRUE(Black(c)) << probe.x << ", " << probe.y;
        }
    }
    // Alpha 128 lays half the green over the black screen.
    const Rgb half = f.At(0.6f, 0.3f);
    EXPECT_NEAR(half.g, 128, 4);
    EXPECT_LT(half.r + half.b, 8);
    // The picture's top row at the element's top.
    EXPECT_TRUE(Red(f.At(0.85f, 0.23f)));
    EXPECT_TRUE(Blue(f.At(0.85f, 0.37f)));
    // Alpha 0 and hidden elements are not drawn.
    EXPECT_TRUE(Black(f.At(0.6f, 0.7f)));
    EXPECT_TRUE(Black(f.At(0.85f, 0.7f)));
}

}  // namespace
