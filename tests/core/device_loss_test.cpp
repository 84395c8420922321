// Device loss for real: the OpenGL device in a real window, minimised and
// restored through the window system, with the frame noticing both.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/frame_globals.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace {

class LossRecordingApp : public TestApp {
public:
    std::vector<std::string> calls;

    void Frame() override {
        if (FramesRun() == 3) MinimizeGameWindow(gWindow);
        if (FramesRun() == 6) RestoreGameWindow(gWindow);
        TestApp::Frame();
    }
    void ProcessMouse() override { calls.push_back("ProcessMouse"); }
    void Update(float) override { calls.push_back("Update"); }
    void OnDeviceLost() override { calls.push_back("OnDeviceLost"); }
    void RestoreDevice() override {
        calls.push_back("RestoreDevice");
        TestApp::RestoreDevice();
    }
    void OnDeviceRestored() override { calls.push_back("OnDeviceRestored"); }
};

TEST(DeviceLoss, MinimisingLosesTheDeviceAndRestoringResetsIt) {
    ScopedGameDir dir;
    // Windowed, so the test does not take over a real desktop.
    dir.WriteVideoIni();
    LossRecordingApp app;
    RunOptions options;
    options.frames = 12;
    options.fixedDtMs = 10;
    EXPECT_EQ(app.RunWith(options), 0);

    const auto count = [&](const char* name) {
        return std::count(app.calls.begin(), app.calls.end(), name);
    };
    EXPECT_GE(count("OnDeviceLost"), 1);
    EXPECT_EQ(count("RestoreDevice"), 1);
    EXPECT_EQ(count("OnDeviceRestored"), 1);
    EXPECT_EQ(count("ProcessMouse"), 12);  // the handlers run while lost, too
    EXPECT_EQ(count("Update"), 12 - count("OnDeviceLost") - 1);

    const std::string log = dir.ReadFile("Log.txt");
    EXPECT_NE(log.find("\nRestoring device.\nRestore state to complete.\n\n\nLog finished\n"),
              std::string::npos)
        << log;
    EXPECT_FLOAT_EQ(ScreenSize.x, 800.0f);
}

}  // namespace
