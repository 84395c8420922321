// The frame driven for real: an SDL window (offscreen driver), the message
// loop, and a scripted device whose cooperative level the test chooses.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_globals.h"
#include "core/log_file.h"
#include "support/scripted_direct3d.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "video/video_system.h"

namespace {

// Logs the name of every overridden hook into calls, in call order, and forwards to TestApp where
// the base does work, so tests compare whole call sequences; Update also keeps its milliseconds
// argument in updates.
class RecordingApp : public TestApp {
public:
    std::vector<std::string> calls;
    std::vector<float> updates;
    // Called at the start of each Frame, before the "Frame" marker is logged, so a test can change
    // globals or the clock just before a chosen frame, keyed on FramesRun().
    std::function<void(RecordingApp&)> beforeFrame;

    void InitDevice() override {
        calls.push_back("InitDevice");
        TestApp::InitDevice();
    }
    void DetectDetailLevel() override {
        calls.push_back("DetectDetailLevel");
        TestApp::DetectDetailLevel();
    }
    void LoadSettings(FILE* in) override {
        calls.push_back("LoadSettings");
        TestApp::LoadSettings(in);
    }
    void SaveSettings(FILE* out) override {
        calls.push_back("SaveSettings");
        TestApp::SaveSettings(out);
    }
    void SetupRenderStates() override {
        calls.push_back("SetupRenderStates");
        TestApp::SetupRenderStates();
    }
    void InitGame() override { calls.push_back("InitGame"); }
    void Frame() override {
        if (beforeFrame) beforeFrame(*this);
        calls.push_back("Frame");
        TestApp::Frame();
    }
    void ProcessMouse() override { calls.push_back("ProcessMouse"); }
    void ProcessKeyboard() override { calls.push_back("ProcessKeyboard"); }
    void ProcessCommands() override { calls.push_back("ProcessCommands"); }
    void AnimateScreens() override { calls.push_back("AnimateScreens"); }
    void Update(float ms) override {
        calls.push_back("Update");
        updates.push_back(ms);
    }
    void Render() override {
        calls.push_back("Render");
        TestApp::Render();
    }
    void OnDeviceLost() override { calls.push_back("OnDeviceLost"); }
    void RestoreDevice() override {
        calls.push_back("RestoreDevice");
        TestApp::RestoreDevice();
    }
    void OnDeviceRestored() override { calls.push_back("OnDeviceRestored"); }
    void SaveOnExit() override {
        // The marker differs by whether the log file is still open, so the order of closing the
        // log against the exit save shows up in calls.
        calls.push_back(gLogFile.IsOpen() ? "SaveOnExit (log open)" : "SaveOnExit");
    }
    void ReleaseDevice() override {
        calls.push_back("ReleaseDevice");
        TestApp::ReleaseDevice();
    }

    // The calls between the first and the last occurrence markers, for one frame.
    std::vector<std::string> FrameCalls(size_t frame) const {
        // Every "Frame" marker bumps seen and is skipped; calls are kept only while seen equals
        // frame + 1, so frame 0 gathers what follows the first marker up to the second.
        std::vector<std::string> out;
        size_t seen = 0;
        for (const std::string& call : calls) {
            if (call == "Frame") {
                ++seen;
                continue;
            }
            if (seen == frame + 1) {
                // Shutdown starts with SaveSettings, so breaking there keeps the last frame's list
                // free of the exit calls.
                if (call == "SaveSettings" || call == "SaveOnExit") break;
                out.push_back(call);
            }
        }
        return out;
    }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test here runs with dialogs off, the manual clock on and a scripted device
        // offering one standard adapter; TearDown puts the wall clock back.
        SetDialogsEnabled(false);
        SetManualClock(true);
        ScriptedScript script;
        script.adapters.push_back(StandardAdapter());
        scripted_ = std::make_unique<ScopedScriptedDirect3D>(script);
    }
    void TearDown() override { SetManualClock(false); }

    int RunFrames(RecordingApp& app, long frames) {
        RunOptions options;
        options.frames = frames;
        // Each frame is 16 ms long, so Update gets 16 unless a test moves the clock or
        // LastFrameTime.
        options.fixedDtMs = 16;
        return app.RunWith(options);
    }

    ScopedGameDir dir_;
    std::unique_ptr<ScopedScriptedDirect3D> scripted_;
};

TEST_F(FrameTest, StartsRunsAndShutsDownInTheFixedOrder) {
    RecordingApp app;
    ASSERT_EQ(RunFrames(app, 3), 0);

    // The first five calls are start-up; with no game.ini yet, SaveSettings stands where
    // LoadSettings would be.
    const std::vector<std::string> startUp(app.calls.begin(), app.calls.begin() + 5);
    // No game.ini yet: it is written with the defaults instead of read.
    EXPECT_EQ(startUp, (std::vector<std::string>{"InitDevice", "DetectDetailLevel", "SaveSettings",
                                                 "SetupRenderStates", "InitGame"}));
    EXPECT_EQ(app.FrameCalls(0),
              (std::vector<std::string>{"ProcessMouse", "ProcessKeyboard", "ProcessCommands",
                                        "AnimateScreens", "Update", "Render"}));
    // The last three calls are shutdown, in this order.
    const std::vector<std::string> shutdown(app.calls.end() - 3, app.calls.end());
    EXPECT_EQ(shutdown, (std::vector<std::string>{"SaveSettings", "SaveOnExit", "ReleaseDevice"}));
    // One present for each of the three frames run.
    EXPECT_EQ(scripted_->Record().presents, 3);
    EXPECT_TRUE(scripted_->Record().deviceReleased);
    EXPECT_EQ(app.updates, (std::vector<float>{16.0f, 16.0f, 16.0f}));

    EXPECT_EQ(dir_.ReadFile("Log.txt"),
              "Log started\n\n\xD1reate D3D complete\nEnumerate Device List complete\n"
              "Creating D3DDevice successfull\n\n\nLog finished\n");
    // 64 MB of texture memory: level 5.
    EXPECT_EQ(dir_.ReadFile("game.ini"), "100\n100\n5\n");
    // The video settings written out when none existed.
    EXPECT_EQ(dir_.ReadFile("video.ini"),
              "FullScreen=1\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\n"
              "MultiSampleType=0\nBrightness=100\n");
}

TEST_F(FrameTest, ReadsGameIniOnTheNextStart) {
    dir_.WriteFile("game.ini", "40\n70\n2\n");
    RecordingApp app;
    ASSERT_EQ(RunFrames(app, 1), 0);
    // With game.ini present, index 2 of the start-up sequence is LoadSettings, and the values read
    // land in the globals.
    EXPECT_EQ(app.calls[2], "LoadSettings");
    EXPECT_EQ(SoundVolume, 40);
    EXPECT_EQ(MusicVolume, 70);
    EXPECT_EQ(DetailLevel, 2);
    // The exit save writes the same three values back, so the file is unchanged.
    EXPECT_EQ(dir_.ReadFile("game.ini"), "40\n70\n2\n");
}

TEST_F(FrameTest, LostDeviceSkipsUpdateThenRestores) {
    // One level is taken per frame here: frame 0 normal, frames 1 and 2 lost, frame 3 not reset,
    // frame 4 normal again.
    scripted_->Script().cooperativeLevels = {D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICELOST,
                                             D3DERR_DEVICENOTRESET, D3D_OK};
    RecordingApp app;
    ASSERT_EQ(RunFrames(app, 5), 0);
    const std::vector<std::string> handlers = {"ProcessMouse", "ProcessKeyboard", "ProcessCommands",
                                               "AnimateScreens"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = handlers;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // While lost, the input and screen handlers still run but OnDeviceLost replaces Update and
    // Render.
    EXPECT_EQ(app.FrameCalls(1), with({"OnDeviceLost"}));
    EXPECT_EQ(app.FrameCalls(2), with({"OnDeviceLost"}));
    // The not-reset frame restores the device, reapplies render states and notifies, again without
    // Update or Render.
    EXPECT_EQ(app.FrameCalls(3), with({"RestoreDevice", "SetupRenderStates", "OnDeviceRestored"}));
    EXPECT_EQ(app.FrameCalls(4), with({"Update", "Render"}));
    // Exactly one device reset for the whole run.
    EXPECT_EQ(scripted_->Record().resetParams.size(), 1u);

    const std::string log = dir_.ReadFile("Log.txt");
    EXPECT_NE(log.find("Creating D3DDevice successfull\n\nRestoring device.\n"
                       "Restore state to complete.\n\n"),
              std::string::npos)
        << log;
    // The frame after the restore gets a small dt, not the time spent lost.
    EXPECT_EQ(app.updates.back(), 16.0f);
}

TEST_F(FrameTest, RestoreRescalesTheCursorToTheNewBackBuffer) {
    // Frame 1 sees the device needing a reset.
    scripted_->Script().cooperativeLevels = {D3D_OK, D3DERR_DEVICENOTRESET};
    RecordingApp app;
    // Before frame 1 the cursor sits at the centre of the 800 x 600 back buffer and the settings
    // ask for 1024 x 768; the restore scales it, 400 * 1024 / 800 = 512 and 300 * 768 / 600 = 384.
    app.beforeFrame = [](RecordingApp& self) {
        if (self.FramesRun() == 1) {
            CursorPos = {400.0f, 300.0f};
            gVideoSystem.settings.width = 1024;
            gVideoSystem.settings.height = 768;
        }
    };
    ASSERT_EQ(RunFrames(app, 2), 0);
    EXPECT_FLOAT_EQ(CursorPos.x, 512.0f);
    EXPECT_FLOAT_EQ(CursorPos.y, 384.0f);
    EXPECT_FLOAT_EQ(ScreenSize.x, 1024.0f);
}

TEST_F(FrameTest, ANegativeFrameTimeReachesUpdateAsZero) {
    RecordingApp app;
    app.beforeFrame = [](RecordingApp& self) {
        // Pushing LastFrameTime 5000 ms past now makes frame 1's elapsed time negative; only that
        // frame's Update gets 0, and frame 2 is back to 16.
        if (self.FramesRun() == 1) LastFrameTime = static_cast<float>(timeGetTime()) + 5000.0f;
    };
    ASSERT_EQ(RunFrames(app, 3), 0);
    EXPECT_EQ(app.updates, (std::vector<float>{16.0f, 0.0f, 16.0f}));
}

// The game caps frames while it races (the race tests drive that); the core applies the cap.
class CappedApp : public RecordingApp {
public:
    // A cap of 1000 / 15, about 66.67 ms.
    float MaxFrameMilliseconds() const override { return 1000.0f / 15.0f; }
};

TEST_F(FrameTest, ALongFrameAdvancesTheGameByNoMoreThanTheGamesCap) {
    CappedApp app;
    // 16 ms, then a stall of a third of a second, then exactly the cap's worth.
    app.beforeFrame = [](RecordingApp& self) {
        // Frame 1: 16 ms plus 317 ms of stall is 333 ms, cut down to the cap; frame 2: moving
        // LastFrameTime back by cap minus 16 makes the elapsed time exactly the cap, which passes
        // unchanged.
        if (self.FramesRun() == 1) AdvanceClock(317);
        if (self.FramesRun() == 2) LastFrameTime -= 1000.0f / 15.0f - 16.0f;
    };
    ASSERT_EQ(RunFrames(app, 4), 0);
    ASSERT_EQ(app.updates.size(), 4u);
    EXPECT_FLOAT_EQ(app.updates[0], 16.0f);
    EXPECT_FLOAT_EQ(app.updates[1], 1000.0f / 15.0f);
    EXPECT_FLOAT_EQ(app.updates[2], 1000.0f / 15.0f);
    EXPECT_FLOAT_EQ(app.updates[3], 16.0f);
}

TEST_F(FrameTest, MouseMovesTheCursorOnlyInAWindow) {
    // Calls HandleMessage directly on a created window, without the frame loop, so active and
    // ready are set by hand.
    RecordingApp app;
    RunOptions options;
    app.SetRunOptions(options);
    ASSERT_TRUE(app.Create(nullptr));
    app.active = app.ready = true;
    ScreenSize = {800.0f, 600.0f};  // the back buffer of the 800 x 600 window
    for (int windowed : {1, 0}) {
        gVideoSystem.settings.windowed = windowed;
        CursorPos = {1.0f, 2.0f};
        // Windowed, the cursor takes the message's coordinates; full screen, it keeps 1, 2.
        app.HandleMessage(gWindow, WM_MOUSEMOVE, 0, MAKELPARAM(123, 45));
        EXPECT_FLOAT_EQ(CursorPos.x, windowed ? 123.0f : 1.0f);
        EXPECT_FLOAT_EQ(CursorPos.y, windowed ? 45.0f : 2.0f);
    }
    // A back buffer twice the window's size is shown shrunk into it: the
    // pointer lands on what it is over in the picture.
    gVideoSystem.settings.windowed = 1;
    // Back buffer twice the window on each axis: 123 * 2 = 246, 45 * 2 = 90.
    ScreenSize = {1600.0f, 1200.0f};
    app.HandleMessage(gWindow, WM_MOUSEMOVE, 0, MAKELPARAM(123, 45));
    EXPECT_FLOAT_EQ(CursorPos.x, 246.0f);
    EXPECT_FLOAT_EQ(CursorPos.y, 90.0f);
    app.frameCount = 37.0f;
    // The timer message moves frameCount into fps and zeroes the count.
    app.HandleMessage(gWindow, WM_TIMER, 7, 0);
    EXPECT_FLOAT_EQ(app.fps, 37.0f);
    EXPECT_FLOAT_EQ(app.frameCount, 0.0f);
    // Deactivation leaves the game running.
    app.HandleMessage(gWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(app.active);
    // Destroying the window and draining its pending messages keeps them from reaching the next
    // test.
    DestroyWindow(gWindow);
    MSG msg;
    while (PeekMessageA(&msg, true)) {
    }
}

TEST_F(FrameTest, NoDeviceShowsTheErrorAndEndsCleanly) {
    // Device creation fails twice; the run then returns 1 and ExitStatus agrees, with no frame
    // ever started.
    scripted_->Script().createFailures = 2;
    RecordingApp app;
    EXPECT_EQ(RunFrames(app, 5), 1);
    EXPECT_EQ(app.ExitStatus(), 1);
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "Frame"), 0);
    const std::string log = dir_.ReadFile("Log.txt");
    EXPECT_NE(log.find("Cant create any HAL D3D_Device!\nCreating D3DDevice successfull\n\n"
                       "Could not find any compatible Direct3D\ndevices.\n\nLog finished\n"),
              std::string::npos)
        << log;
    MSG msg;
    while (PeekMessageA(&msg, true)) {
    }
}

// A fixed frame length puts the game on the manual clock wherever the options
// are set, and only for as long as they ask for it.
TEST(FrameClock, AFixedFrameLengthStopsTheWallClockUntilTheCoreIsGone) {
    // Sleeps 20 ms of real time and reports whether timeGetTime moved; false means the manual
    // clock is in force.
    const auto advancesWhileSleeping = [] {
        const DWORD before = timeGetTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return timeGetTime() != before;
    };
    RunOptions fixed;
    fixed.fixedDtMs = 16;
    {
        ICore core;
        // Setting default options brings the wall clock back, setting the fixed length stops it
        // again, and destroying the core at the end of the scope restores it for good.
        core.SetRunOptions(fixed);
        EXPECT_FALSE(advancesWhileSleeping());
        core.SetRunOptions(RunOptions{});
        EXPECT_TRUE(advancesWhileSleeping());
        core.SetRunOptions(fixed);
        EXPECT_FALSE(advancesWhileSleeping());
    }
    EXPECT_TRUE(advancesWhileSleeping());
}

}  // namespace
