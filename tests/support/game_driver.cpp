/*
 * Runs the real game in-process on a private copy of the content folder and drives it from a queue
 * of steps. The constructor builds that copy: folders the game writes into and the top-level files
 * are copied, and everything else is linked. Play then starts the game with a fixed frame length
 * and seed. Each overridden Frame runs at most one step, moves on when that step returns true, and
 * posts WM_CLOSE once the queue is used up or Fail has recorded a reason. The script builders only
 * append steps, and the free helpers look up widgets by name in the GUI manager.
 */
#include "support/game_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/frame_globals.h"
#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "platform/dinput8.h"
#include "platform/image_write.h"
#include "platform/system.h"
#include "support/content_folder.h"
#include "video/video_system.h"

namespace fs = std::filesystem;

namespace {

// Folders the game writes into (profiles and Top Racers, baked shadow
// pictures) are copied; the rest is only read and is linked, which is quicker.
constexpr const char* kWrittenFolders[] = {"Data", "Texture/TerraLayers"};

// Matches a path exactly. "Data" matches, while "Data/Profiles" never reaches this check, because
// the whole of "Data" is copied recursively.
bool IsWritten(const fs::path& relative) {
    return std::any_of(std::begin(kWrittenFolders), std::end(kWrittenFolders),
                       [&](const char* folder) { return relative == folder; });
}

// True when a written folder lies below this path. For "Texture" the prefix "Texture/" starts
// "Texture/TerraLayers", so Texture becomes a real folder that is recursed into, not one link. Its
// TerraLayers child can then be copied while its siblings stay linked.
bool HoldsWritten(const fs::path& relative) {
    const std::string prefix = relative.string() + "/";
    return std::any_of(
        std::begin(kWrittenFolders), std::end(kWrittenFolders),
        [&](const char* folder) { return std::string(folder).rfind(prefix, 0) == 0; });
}

// relative is where from sits inside the content folder, and it is empty at the top. copy_file and
// the symlink calls throw filesystem_error when the target already exists, so to must start empty.
void MirrorFolder(const fs::path& from, const fs::path& to, const fs::path& relative) {
    for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path name = entry.path().filename();
        const fs::path inside = relative / name;
        const fs::path target = to / name;
        if (entry.is_directory()) {
            if (IsWritten(inside)) {
                fs::copy(entry.path(), target, fs::copy_options::recursive);
            } else if (HoldsWritten(inside)) {
                fs::create_directory(target);
                MirrorFolder(entry.path(), target, inside);
            } else {
                // A purely read-only subtree is shared through a single link rather than one entry
                // per file.
                fs::create_directory_symlink(entry.path(), target);
            }
        } else if (relative.empty()) {
            // The game rewrites its settings files in place.
            fs::copy_file(entry.path(), target);
        } else {
            // Files in a folder that was only recursed into, because it holds a written folder,
            // are linked one by one.
            fs::create_symlink(entry.path(), target);
        }
    }
}

// The first widget of that name, or null when there is none.
Base_Widget* Widget(const char* name) {
    return gGuiManager.FindWidget(name);
}

// The cursor over the middle of the widget.
void PointAt(const Base_Widget& widget) {
    float x = 0, y = 0;
    widget.GetAbsolutePos(&x, &y);
    // The menus' frame: a 4:3 part in the middle of a wider screen.
    const GuiCursor frame = FrontEnd::MenuCursor();
    const float left = CursorPos.x - frame.x;
    // The widget's centre, in its own units, is scaled by the frame's width and height.
    CursorPos = {left + (x + widget.w * 0.5f) * frame.width, (y + widget.h * 0.5f) * frame.height};
}

}  // namespace

GameDriver::GameDriver() {
    // dir_ is a member, so it already exists here and mirroring fills it.
    MirrorFolder(ContentFolder(), dir_.Path(), fs::path());
    dir_.WriteVideoIni();
    // With dialogs off, message boxes cannot stop a run that has no one to answer them.
    SetDialogsEnabled(false);
}

// The fixed seed makes runs repeatable. Only a game that never started returns false; a script
// that failed or timed out still returns true, so tests check ScriptDone as well.
bool GameDriver::Play(long frameMs, long maxFrames) {
    RunOptions options;
    options.noDialogs = true;
    options.fixedDtMs = frameMs;
    options.frames = maxFrames;
    options.hasSeed = true;
    options.seed = 7;
    return RunWith(options) != kNotStarted;
}

void GameDriver::Frame() {
    // closing_ makes sure WM_CLOSE is posted only once, even though the game goes on calling Frame
    // while it shuts down.
    if (!closing_) {
        // The index moves only when the step returns true, so a false step runs again next frame.
        // A recorded failure stops all further steps.
        if (next_ < steps_.size() && failure_.empty() && steps_[next_]()) ++next_;
        if (next_ >= steps_.size() || !failure_.empty()) {
            closing_ = true;
            PostMessageA(gWindow, WM_CLOSE, 0, 0);
        }
    }
    // Injected input reaches the devices before this frame reads them.
    PumpInputEvents();
    TestApp::Frame();
}

void GameDriver::RestoreDevice() {
    // Counted for Restores() before the base class does the work.
    ++restores_;
    TestApp::RestoreDevice();
}

// Keeps only the latest reason; Frame sees it and closes the window. ADD_FAILURE does not abort,
// so the shutdown still runs.
void GameDriver::Fail(const std::string& why) {
    failure_ = why;
    ADD_FAILURE() << why << " (frame " << FramesRun() << ")";
}

// A step that takes exactly one frame.
void GameDriver::Do(std::function<void()> action) {
    Then([action] {
        action();
        return true;
    });
}

void GameDriver::Wait(int frames) {
    // The lambda's operator() is const, so the counter lives behind a shared_ptr. Wait(2) counts
    // 2→1 (false), then 1→0 (true), which is two frames. Wait(0) or any smaller value finishes on
    // its first frame.
    auto left = std::make_shared<int>(frames);
    Then([left] { return --*left <= 0; });
}

void GameDriver::WaitUntil(std::function<bool()> condition, const std::string& what,
                           long frameLimit) {
    auto waited = std::make_shared<long>(0);
    Then([this, condition, what, frameLimit, waited] {
        // The condition is checked before counting, so a condition that already holds costs no
        // frames. With the default limit of 600, the 601st failing check calls Fail.
        if (condition()) return true;
        if (++*waited > frameLimit)
            Fail("timed out waiting for " + what + " in screen state " +
                 std::to_string(gFrontEnd.screenState));
        return false;
    });
}

// Down and up in the same frame, within a single step.
void GameDriver::Key(int code) {
    Do([code] {
        InjectKey(static_cast<BYTE>(code), true);
        InjectKey(static_cast<BYTE>(code), false);
    });
}

// Two steps: Shift goes down before the key, and the key goes up before Shift on the following
// frame.
void GameDriver::PressKey(int code, bool shift) {
    const BYTE key = static_cast<BYTE>(code);
    Do([key, shift] {
        if (shift) InjectKey(DIK_LSHIFT, true);
        InjectKey(key, true);
    });
    Do([key, shift] {
        InjectKey(key, false);
        if (shift) InjectKey(DIK_LSHIFT, false);
    });
}

void GameDriver::TypeText(const std::string& text) {
    // One step per character, so text of length n takes n frames.
    for (char c : text) Do([c] { InjectTyped(std::string(1, c)); });
}

// The three steps are press over the widget, release on the next frame, then one more frame. A
// missing control calls Fail and returns false, which ends the script.
void GameDriver::Click(const char* control, int button) {
    const std::string name = control;
    Then([this, name, button] {
        const Base_Widget* widget = Widget(name.c_str());
        if (!widget) {
            Fail("no control " + name);
            return false;
        }
        PointAt(*widget);
        InjectMouseButton(button, true);
        return true;
    });
    Do([button] { InjectMouseButton(button, false); });
    // The release is reported on the frame after the button comes up.
    Wait(1);
}

// Always the left button.
void GameDriver::QuickClick(const char* control) {
    const std::string name = control;
    Then([this, name] {
        const Base_Widget* widget = Widget(name.c_str());
        if (!widget) {
            Fail("no control " + name);
            return false;
        }
        PointAt(*widget);
        InjectMouseButton(0, true);
        InjectMouseButton(0, false);
        return true;
    });
    // Seen down in this frame, up in the next; reported on the one after.
    Wait(2);
}

void GameDriver::FocusWithArrows(const char* control) {
    const std::string name = control;
    auto presses = std::make_shared<int>(0);
    // Focus is checked before each press, so every arrow gets a frame to act. After 20 presses
    // without focus, the next check fails.
    Then([this, name, presses] {
        if (Focused(name.c_str())) return true;
        if (++*presses > 20) {
            Fail("no focus on " + name);
            return false;
        }
        InjectKey(DIK_DOWN, true);
        InjectKey(DIK_DOWN, false);
        return false;
    });
}

void GameDriver::CaptureFrames() {
    // Runs as a step, so capture starts from that point in the script, not when the script is
    // built.
    Do([] { gVideoSystem.device->CapturePresentedFrames(true); });
}

void GameDriver::LeaveSplash() {
    Wait(2);
    Key(DIK_SPACE);
    WaitUntil([] { return gGuiManager.IsVisible("IDD_Main"); }, "the main menu");
}

// Click copies the control name, so the temporaries from c_str() are fine. Slot 2 gives
// "IDPS_PLSEL2" and "IDPS_OkPL2".
void GameDriver::CreatePlayer(int slot, const std::string& name) {
    Click("IDM_Start");
    WaitUntil([] { return gFrontEnd.screenState == kStatePlayerSelect; }, "player selection");
    Click(("IDPS_PLSEL" + std::to_string(slot)).c_str());
    WaitUntil([] { return gFrontEnd.nameEntry; }, "name entry");
    TypeText(name);
    Click(("IDPS_OkPL" + std::to_string(slot)).c_str());
    WaitUntil([] { return gFrontEnd.screenState == kStateGameSelect; }, "game selection");
}

// False with no device or no frame presented; the pixels stay owned by the device.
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
    return widget && FocusWidget() == widget;
}

std::string Text(const char* name) {
    return gGuiManager.GetText(name);
}

float Alpha(const char* name) {
    const Base_Widget* widget = Widget(name);
    // -1 marks a missing widget, since a real alpha is never negative.
    return widget ? widget->alpha : -1.0f;
}

int KeyOf(char c) {
    // Relies on each keyboard row's DirectInput codes being consecutive. 'e' sits at index 2 of
    // "qwertyuiop", giving DIK_Q + 2. The c check rules out '\0', which strchr would find as the
    // terminator.
    static const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const BYTE kFirst[] = {DIK_1, DIK_Q, DIK_A, DIK_Z};
    if (c == ' ') return DIK_SPACE;
    for (int row = 0; row < 4; ++row) {
        const char* found = std::strchr(kRows[row], c);
        if (found && c) return kFirst[row] + static_cast<int>(found - kRows[row]);
    }
    // A character with no key is a test failure but still yields Space, so typing can go on.
    ADD_FAILURE() << "no key for " << c;
    return DIK_SPACE;
}

void InjectTyped(const std::string& text) {
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Letters are looked up in lower case, and isupper decides Shift. Shifted symbols such as
        // '!' have no entry and fail.
        const BYTE key = static_cast<BYTE>(KeyOf(static_cast<char>(std::tolower(byte))));
        const bool shift = std::isupper(byte) != 0;
        if (shift) InjectKey(DIK_LSHIFT, true);
        InjectKey(key, true);
        InjectKey(key, false);
        if (shift) InjectKey(DIK_LSHIFT, false);
    }
}

std::string ShotFolder() {
    // Falls back to /tmp and a "default" folder; create_directories leaves folders that already
    // exist untouched.
    const char* base = std::getenv("DUNMARROW_TEST_TMP");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const fs::path folder =
        fs::path(base ? base : "/tmp") / "frontend-shots" / (driver ? driver : "default");
    fs::create_directories(folder);
    return folder.string();
}
