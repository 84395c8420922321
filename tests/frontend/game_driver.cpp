/*
 * Runs the real game in a scratch folder with a fixed frame step, driven by a script of steps
 * queued before Play. Frame runs the current step once per frame and moves on only when that step
 * returns true, so every queued step takes at least one frame. Once the script is used up, Frame
 * closes the window. Wait, Do, Key, Click, QuickClick and TypeText all become such steps through
 * Then, and the free helpers read widgets by name for the tests' checks.
 */
#include "frontend/game_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/frame_globals.h"
#include "core/services.h"
#include "gui/gui_manager.h"
#include "platform/image_write.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

Base_Widget* Widget(const char* name) {
    return gGuiManager.FindWidget(name);
}

}  // namespace

GameDriver::GameDriver() {
    const fs::path content = ContentFolder();
    const fs::path here = dir_.Path();
    // Data is written to (profiles, Top Racers); the rest is only read.
    for (const auto& entry : fs::directory_iterator(content)) {
        const fs::path target = here / entry.path().filename();
        // Only Data is copied, because profiles and Top Racers are written there; every other
        // entry is linked, not copied.
        if (entry.path().filename() == "Data")
            fs::copy(entry.path(), target, fs::copy_options::recursive);
        else
            fs::create_directory_symlink(entry.path(), target);
    }
    dir_.WriteFile("video.ini",
                   "FullScreen=0\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\n"
                   "MultiSampleType=0\nBrightness=100\n");
    SetDialogsEnabled(false);
}

GameDriver::~GameDriver() {
    SetManualClock(false);
}

// The fixed step and seed are set before Create. Play returns false only when Create fails; a
// script left unfinished still gives true, so callers check ScriptDone too.
bool GameDriver::Play(long frameMs, long maxFrames) {
    RunOptions options;
    options.noDialogs = true;
    options.fixedDtMs = frameMs;
    options.frames = maxFrames;
    options.hasSeed = true;
    options.seed = 7;
    SetRunOptions(options);
    SetManualClock(true);
    if (!Create(nullptr)) return false;
    Run();
    return true;
}

void GameDriver::Frame() {
    if (!closing_) {
        if (next_ < steps_.size()) {
            if (steps_[next_]()) ++next_;
        } else {
            // closing_ stops WM_CLOSE from being posted again on the frames while the window shuts
            // down.
            closing_ = true;
            PostMessageA(gWindow, WM_CLOSE, 0, 0);
        }
    }
    // Injected input reaches the devices before this frame reads them.
    PumpInputEvents();
    C_App::Frame();
}

void GameDriver::Wait(int frames) {
    // The counter is shared, so every copy of the step counts down the same value. Wait(3) returns
    // false, false, then true over three frames, and Wait(0) still takes one frame.
    auto left = std::make_shared<int>(frames);
    Then([left] { return --*left <= 0; });
}

void GameDriver::Until(std::function<bool()> condition) {
    Then(std::move(condition));
}

void GameDriver::Do(std::function<void()> action) {
    Then([action] {
        action();
        return true;
    });
}

void GameDriver::Key(int code) {
    Do([code] {
        // Down and up in one step make the key a single-frame tap.
        InjectKey(static_cast<BYTE>(code), true);
        InjectKey(static_cast<BYTE>(code), false);
    });
}

void GameDriver::Click(const char* control, int button) {
    const std::string name = control;
    Do([name, button] {
        Base_Widget* widget = Widget(name.c_str());
        EXPECT_NE(widget, nullptr) << name;
        // A missing widget records a failure and skips the press, but the release step below is
        // still queued.
        if (!widget) return;
        float x = 0, y = 0;
        widget->GetAbsolutePos(&x, &y);
        // Widget positions and sizes are fractions of the screen, so the centre is scaled by
        // ScreenSize. For example, x 0.4 and w 0.2 on an 800-wide screen give 400.
        CursorPos = {(x + widget->w * 0.5f) * ScreenSize.x, (y + widget->h * 0.5f) * ScreenSize.y};
        InjectMouseButton(button, true);
    });
    Do([button] { InjectMouseButton(button, false); });
    // The release is reported on the frame after the button comes up.
    Wait(1);
}

void GameDriver::QuickClick(const char* control) {
    const std::string name = control;
    Do([name] {
        Base_Widget* widget = Widget(name.c_str());
        EXPECT_NE(widget, nullptr) << name;
        if (!widget) return;
        float x = 0, y = 0;
        widget->GetAbsolutePos(&x, &y);
        CursorPos = {(x + widget->w * 0.5f) * ScreenSize.x, (y + widget->h * 0.5f) * ScreenSize.y};
        // Unlike Click, the button goes down and up within the same step.
        InjectMouseButton(0, true);
        InjectMouseButton(0, false);
    });
    // Seen down in this frame, up in the next; reported on the one after.
    Wait(2);
}

void GameDriver::TypeText(const std::string& text) {
    for (char c : text) Key(KeyOf(c));
}

bool GameDriver::SaveFrame(const std::string& path) const {
    const BYTE* pixels = nullptr;
    UINT width = 0, height = 0;
    if (!gVideoSystem.device || !gVideoSystem.device->GetPresentedFrame(&pixels, &width, &height))
        return false;
    return WritePngFile(path, pixels, width, height);
}

bool Visible(const char* name) {
    return gGuiManager.IsVisible(name);
}

bool Focused(const char* name) {
    const Base_Widget* widget = Widget(name);
    // A missing widget reads as unfocused, even when nothing has focus.
    return widget && FocusWidget() == widget;
}

std::string Text(const char* name) {
    return gGuiManager.GetText(name);
}

float Alpha(const char* name) {
    const Base_Widget* widget = Widget(name);
    return widget ? widget->alpha : -1.0f;
}

int KeyOf(char c) {
    static const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
    if (c == ' ') return 0x39;
    for (int row = 0; row < 4; ++row) {
        const char* found = std::strchr(kRows[row], c);
        // strchr also finds the string's terminator, so the c test keeps the NUL character out. A
        // character's code is its row's first code plus its place in the row: 'e' gives 0x10 + 2 =
        // 0x12.
        if (found && c) return kFirst[row] + static_cast<int>(found - kRows[row]);
    }
    // Characters outside the rows, capitals included, fail the test and fall back to the code used
    // for space.
    ADD_FAILURE() << "no key for " << c;
    return 0x39;
}
