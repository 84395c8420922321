// On a 16:9 screen the race keeps the 4:3 picture's height of view and sees
// more to the sides, and the overlay keeps its shapes, anchored to the edge
// it sits nearest; extras.ini's Widescreen=0 brings back the stretched 4:3.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/extras.h"
#include "hud_fixtures.h"
#include "platform/image_write.h"
#include "platform/system.h"
#include "race/hud.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/content_folder.h"
#include "support/game_driver.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "video/video_system.h"

namespace {

using hud_fixtures::WriteTga;

// SDL's offscreen driver keeps the drawing surface of the window's first size
// (800 x 600) whatever size the window takes after; a real X window follows.
bool WindowCanTakeTheSize() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !driver || std::string(driver) != "offscreen";
}

// Three squares of 0.1 x 0.1333 (square on a 4:3 screen): red at the left,
// green in the middle and red at the right.
void WriteWideHudScene(const ScopedGameDir& dir, bool widescreen) {
    hud_fixtures::WriteWindowAndFont(dir);
    hud_fixtures::WriteLoadingPictures(dir);
    dir.WriteVideoIni(1024, 576);
    dir.WriteFile(kExtrasFile, widescreen ? "Widescreen=1\n" : "Widescreen=0\n");
    WriteTga(dir, "Texture/HUD/red.tga", formats::Image(16, 16, 0xFFFF0000u));
    WriteTga(dir, "Texture/HUD/green.tga", formats::Image(16, 16, 0xFF00FF00u));
    dir.WriteFile("Data/Scenes/hud.txt",
                  "1\n"
                  "SceneObjects Begin End\n"
                  "SceneControllers Begin End\n"
                  "PostEffects Begin\n"
                  " HUD HUD Begin 3\n"
                  "  \"left\" 0.1 0.5 0.1 0.13333 0 0 1 1 0 255 \"red.tga\"\n"
                  "  \"middle\" 0.5 0.5 0.1 0.13333 0 0 1 1 0 255 \"green.tga\"\n"
                  "  \"right\" 0.9 0.5 0.1 0.13333 0 0 1 1 0 255 \"red.tga\"\n"

                  " End\n"
                  "End\n");
}

// The first and last pixel of the row in [from, to) whose colour passes the test.
template <typename Test>
void Span(const CapturedFrame& f, UINT y, UINT from, UINT to, Test test, int* first, int* last) {
    *first = *last = -1;
    for (UINT x = from; x < to && x < f.width; ++x) {
        if (!test(f.Pixel(x, y))) continue;
        if (*first < 0) *first = int(x);
        *last = int(x);
    }
}

TEST(Widescreen, HudElementsKeepTheirShapeAtTheirEdgeAndStretchWhenSwitchedOff) {
    if (!WindowCanTakeTheSize()) GTEST_SKIP() << "run under Xvfb: race.WidescreenUnderXvfb";
    struct Case {
        bool widescreen;
        // Left edges in pixels of the left, middle and right squares, and their width.
        float left[3];
        float width;
    };
    // 16:9 at 1024 x 576: the 4:3 frames are 768 wide, at 0, 128 and 256.
    const Case cases[] = {{true, {38.4f, 473.6f, 908.8f}, 76.8f},
                          {false, {51.2f, 460.8f, 870.4f}, 102.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widescreen ? "widescreen" : "stretched");
        ScopedGameDir dir;
        WriteWideHudScene(dir, c.widescreen);
        MessageBoxCapture boxes;
        hud_fixtures::HudSceneApp app;
        RunOptions options;
        options.frames = 2;
        options.fixedDtMs = 16;
        EXPECT_EQ(app.RunWith(options), 0);
        boxes.ExpectNone();
        const CapturedFrame& f = app.lastFrame;
        ASSERT_EQ(f.width, 1024u);
        ASSERT_EQ(f.height, 576u);
        WritePngFile(ShotFolder() + (c.widescreen ? "/hud_16x9.png" : "/hud_16x9_stretched.png"),
                     f.rgba.data(), f.width, f.height);
        const auto red = [](Rgb p) { return p.r > 200 && p.g < 50 && p.b < 50; };
        const auto green = [](Rgb p) { return p.g > 200 && p.r < 50 && p.b < 50; };
        int first = 0, last = 0;
        Span(f, 288, 0, 300, red, &first, &last);
        EXPECT_NEAR(first, c.left[0], 1.5f);
        EXPECT_NEAR(last + 1 - first, c.width, 1.5f);
        Span(f, 288, 300, 724, green, &first, &last);
        EXPECT_NEAR(first, c.left[1], 1.5f);
        EXPECT_NEAR(last + 1 - first, c.width, 1.5f);
        Span(f, 288, 724, 1024, red, &first, &last);
        EXPECT_NEAR(first, c.left[2], 1.5f);
        EXPECT_NEAR(last + 1 - first, c.width, 1.5f);
        // 0.1333 of 576 high whichever way: square only when widescreen.
        int top = -1, bottom = -1;
        for (UINT y = 0; y < f.height; ++y) {
            if (!red(f.Pixel(UINT(c.left[0] + 4), y))) continue;
            if (top < 0) top = int(y);
            bottom = int(y);
        }
        EXPECT_NEAR(bottom + 1 - top, 76.8f, 1.5f);
    }
}

TEST(Widescreen, FullScreenOnAServerThatCannotChangeModeFillsTheScreen) {
    if (!WindowCanTakeTheSize()) GTEST_SKIP() << "run under Xvfb: race.WidescreenUnderXvfb";
    ScopedGameDir dir;
    WriteWideHudScene(dir, true);
    // 800 x 600 full screen on a larger desktop: the picture is scaled to fill
    // it, kept 4:3 with bars where the desktop's shape differs.
    dir.WriteVideoIni(800, 600, true);
    MessageBoxCapture boxes;
    hud_fixtures::HudSceneApp app;
    RunOptions options;
    options.frames = 2;
    options.fixedDtMs = 16;
    EXPECT_EQ(app.RunWith(options), 0);
    boxes.ExpectNone();
    const CapturedFrame& f = app.lastFrame;
    int desktopWidth = 0, desktopHeight = 0;
    GetDesktopSize(&desktopWidth, &desktopHeight);
    ASSERT_EQ(int(f.width), desktopWidth);
    ASSERT_EQ(int(f.height), desktopHeight);
    const float scale = std::fmin(float(f.width) / 800.0f, float(f.height) / 600.0f);
    const float x0 = (float(f.width) - 800.0f * scale) / 2.0f;
    const float y0 = (float(f.height) - 600.0f * scale) / 2.0f;
    // The right square (0.9, 0.5 of the picture) where the scaled picture puts it.
    const Rgb right = f.Pixel(UINT(x0 + 0.9f * 800.0f * scale), UINT(y0 + 0.5f * 600.0f * scale));
    EXPECT_TRUE(right.r > 200 && right.g < 50 && right.b < 50)
        << right.r << " " << right.g << " " << right.b;
    const Rgb middle = f.Pixel(UINT(x0 + 0.5f * 800.0f * scale), UINT(y0 + 0.5f * 600.0f * scale));
    EXPECT_TRUE(middle.g > 200 && middle.r < 50 && middle.b < 50)
        << middle.r << " " << middle.g << " " << middle.b;
}

// A race frame at 1024 x 576 with its projection read back from the device.
class WideRaceApp : public TestApp {
public:
    D3DMATRIX projection = {};
    void Render() override {
        TestApp::Render();
        if (gVideoSystem.device) gVideoSystem.device->GetTransform(D3DTS_PROJECTION, &projection);
    }
};

TEST(Widescreen, ARaceAtSixteenByNineKeepsTheHeightOfViewAndSeesWider) {
    if (!WindowCanTakeTheSize()) GTEST_SKIP() << "run under Xvfb: race.WidescreenUnderXvfb";
    ScopedGameDir dir;
    ASSERT_NO_FATAL_FAILURE(CopyContentInto(dir));
    dir.WriteVideoIni(1024, 576);
    RunOptions options = AutopilotRace(1, 3, 1);
    // Half a second after the start: the cars under way, the readout counting.
    options.fixedDtMs = 50;
    options.frames = 110;
    const std::string shot = ShotFolder() + "/race_16x9.png";
    options.screenshot = shot;
    WideRaceApp app;
    ASSERT_EQ(app.RunWith(options), 0);
    ASSERT_EQ(app.lastFrame.width, 1024u);
    ASSERT_EQ(app.lastFrame.height, 576u);
    // The height of view is the 4:3 picture's 44 degrees; the width grows
    // with the screen (54 degrees at 4:3).
    EXPECT_NEAR(app.projection._22, 1.0f / std::tan(0.7679449f / 2.0f), 1e-5f);
    EXPECT_NEAR(app.projection._11, 1.0f / std::tan(0.94247776f / 2.0f) * 0.75f, 1e-5f);
}

}  // namespace
