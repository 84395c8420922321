// A dialog through the real program: the content tool's skin, font and
// layout drawn by the OpenGL device, the mouse injected as window-system
// events, and the button's hover and press read back from the frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/frame_globals.h"
#include "formats/bmp_tga.h"
#include "generator.h"
#include "gui/gui.h"
#include "gui/gui_manager.h"
#include "input/input_system.h"
#include "support/captured_frame.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "video/video_system.h"

namespace {

using Shot = CapturedFrame;

Rgb PixelAt(const Shot& shot, float fx, float fy) {
    return shot.At(fx, fy);
}

// The widget's rectangle in fractions of the screen.
GuiRect RectOf(const char* name) {
    const Base_Widget* widget = gGuiManager.FindWidget(name);
    GuiRect r = {0, 0, 0, 0};
    if (!widget) return r;
    widget->GetAbsolutePos(&r.x, &r.y);
    r.w = widget->w;
    r.h = widget->h;
    return r;
}

// A point of the button's face left of its caption.
Rgb Face(const Shot& shot, const GuiRect& r) {
    return PixelAt(shot, r.x + r.w * 0.15f, r.y + r.h * 0.3f);
}

// The brightest blue over the button's caption row: only the text is bluish white.
int TextBlue(const Shot& shot, const GuiRect& r) {
    int best = 0;
    for (float fx = r.x + r.w * 0.2f; fx < r.x + r.w * 0.8f; fx += 0.5f / float(shot.width)) {
        for (float fy = r.y + r.h * 0.35f; fy < r.y + r.h * 0.65f;
             fy += 0.5f / float(shot.height)) {
            best = std::max(best, PixelAt(shot, fx, fy).b);
        }
    }
    return best;
}

// Shows the quit dialog, moves onto "IDQM_Yes" in frame 0, presses in frame
// 1 and releases in frame 2; keeps every frame and every report.
class GuiApp : public TestApp {
public:
    std::vector<Shot> shots;
    std::vector<std::pair<int, int>> reports;
    std::vector<bool> yesReported;  // IsCommand for "IDQM_Yes" with the frame's event
    GuiRect yes = {}, no = {};
    int yesId = 0;

    // The GUI alone, without the menus' start-up.
    void InitGame() override {
        RegisterNodeTypes();
        gGuiManager.InitGui(gVideoSystem.device);
        CreateGuiQuad();
        gGuiManager.LoadLayout("Data\\GUI\\GUI.txt");
        const char* dialog = "IDD_QuitMenu";
        gGuiManager.SetX(dialog, 0.5f - gGuiManager.GetWidth(dialog) * 0.5f);
        gGuiManager.SetY(dialog, 0.52f - gGuiManager.GetHeight(dialog) * 0.5f);
        gGuiManager.SetOnTop(dialog, true);
        gGuiManager.SetVisible(dialog, true);
        gVideoSystem.device->CapturePresentedFrames(true);
        yes = RectOf("IDQM_Yes");
        no = RectOf("IDQM_No");
        yesId = gGuiManager.Find("IDQM_Yes") ? gGuiManager.Find("IDQM_Yes")->id : -1;
    }
    void ProcessMouse() override {
        gInputSystem.ReadMouse();
        const DIMOUSESTATE& mouse = gInputSystem.mouseState;
        GuiCursor cursor = {CursorPos.x, CursorPos.y, ScreenSize.x, ScreenSize.y, 1.0f};
        gGuiManager.RouteMouse(&cursor, mouse.lX, mouse.lY, mouse.lZ, mouse.rgbButtons, true, true);
        CursorPos = {cursor.x, cursor.y};
        reports.emplace_back(gGuiManager.lastId, gGuiManager.lastEvent);
        yesReported.push_back(
            gGuiManager.IsCommand(gGuiManager.lastId, "IDQM_Yes", gGuiManager.lastEvent));
        const long frame = FramesRun();
        if (frame == 0) {
            // One count of motion moves the cursor by a thousandth of the screen.
            float ax = 0, ay = 0;
            const Base_Widget* yes = gGuiManager.FindWidget("IDQM_Yes");
            yes->GetAbsolutePos(&ax, &ay);
            const float tx = (ax + yes->w * 0.5f) * ScreenSize.x;
            const float ty = (ay + yes->h * 0.25f) * ScreenSize.y;
            InjectMouseMotion(int(std::lround((tx - CursorPos.x) / (ScreenSize.x * 0.001f))),
                              int(std::lround((ty - CursorPos.y) / (ScreenSize.y * 0.001f))));
        } else if (frame == 1) {
            InjectMouseButton(0, true);
        } else if (frame == 2) {
            InjectMouseButton(0, false);
        }
    }
    void Render() override {
        IDirect3DDevice8* device = gVideoSystem.device;
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        gGuiManager.DrawGui(device);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        Shot shot;
        shot.Grab(device);
        shots.push_back(std::move(shot));
    }
    void SaveOnExit() override {
        gGuiManager.ClearGui();
        ReleaseGuiQuad();
        gGuiManager.skin.font.ReleaseResources();
        TestApp::SaveOnExit();
    }
};

TEST(GuiRender, HoverPressAndReleaseOfAButtonShowAndReport) {
    ScopedGameDir dir;
    dir.WriteVideoIni(800, 600, true);
    content::ContentOutput out(dir.Path());
    content::GenerateGui(content::ContentOptions{}, out);
    // The dialogs' pictures come from elsewhere in the content tool; any picture will do.
    for (const formats::LayoutWindow& window : content::BuildLayout()) {
        for (const formats::LayoutControl& control : window.controls) {
            if (control.hasPicture) {
                out.Write("Texture/" + control.picture, formats::WriteTga(formats::Image(4, 4)));
            }
        }
    }
    MessageBoxCapture boxes;

    GuiApp app;
    RunOptions options;
    options.frames = 5;
    options.fixedDtMs = 20;
    EXPECT_EQ(app.RunWith(options), 0);
    boxes.ExpectNone();
    ASSERT_EQ(app.shots.size(), 5u);
    ASSERT_GT(app.yes.w, 0.0f);

    // Frame 2 reads the press, frame 3 the release; nothing else reports an event.
    const std::vector<bool> yesReported = {false, false, true, true, false};
    EXPECT_EQ(app.yesReported, yesReported);
    EXPECT_EQ(app.reports[2], std::make_pair(app.yesId, 1));
    EXPECT_EQ(app.reports[3], std::make_pair(app.yesId, 2));
    for (size_t i : {0u, 1u, 4u}) EXPECT_EQ(app.reports[i].second, 0) << "frame " << i;

    const Shot& before = app.shots[0];
    const Shot& hovered = app.shots[1];
    const Shot& pressed = app.shots[2];
    const Shot& released = app.shots[3];
    // Both buttons start with the plain face (element 3).
    const Rgb plainYes = Face(before, app.yes), plainNo = Face(before, app.no);
    EXPECT_NEAR(plainYes.r, plainNo.r, 6);
    EXPECT_NEAR(plainYes.g, plainNo.g, 6);
    // Hovered, "Yes" shows the lit face (element 4); "No" stays plain.
    const Rgb lit = Face(hovered, app.yes);
    EXPECT_GT(lit.r, plainYes.r + 40);
    EXPECT_NEAR(Face(hovered, app.no).r, plainNo.r, 6);
    // Pressed, it keeps the lit face, now tinted 0x7D as the focused button.
    for (const Shot* shot : {&pressed, &released}) {
        const Rgb face = Face(*shot, app.yes);
        EXPECT_NEAR(face.r, lit.r * 0x7D / 255, 8);
        EXPECT_NEAR(face.g, lit.g * 0x7D / 255, 8);
    }
    // Captions: white whether lit or not, and 0xE1 grey while pressed.
    const int white = TextBlue(hovered, app.yes);
    EXPECT_GE(white, 220);
    EXPECT_NEAR(TextBlue(before, app.yes), white, 6);
    EXPECT_GE(TextBlue(hovered, app.no), 220);
    EXPECT_NEAR(TextBlue(pressed, app.yes), white * 0xE1 / 255, 6);
    EXPECT_NEAR(TextBlue(released, app.yes), white, 6);
}

}  // namespace
