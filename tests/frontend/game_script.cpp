/*
 * Runs the real game under a per-frame script and supplies the helpers that build it. Each helper
 * only appends steps through Add; Play then starts the game, and ScriptedGame::Frame runs the
 * front step before the normal frame. So anything a step injects reaches that same frame, and a
 * check made by the next step sees its result. When the script empties, or a step sets failure,
 * the window gets WM_CLOSE and the normal shutdown follows. FillGameFolder must run on the folder
 * before Play, and ReadSlot only after the game has written the slot.
 */
#include "game_script.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/frame_globals.h"
#include "data/profile.h"
#include "frontend/front_end.h"
#include "game_driver.h"
#include "gui/gui_manager.h"
#include "platform/dinput8.h"
#include "platform/system.h"

namespace fs = std::filesystem;

// Fixed 16 ms steps and seed 7 make the frames the same from run to run; frameLimit stops a script
// that never ends.
bool ScriptedGame::Play(long frameLimit) {
    RunOptions options;
    options.noDialogs = true;
    options.fixedDtMs = 16;
    options.frames = frameLimit;
    options.hasSeed = true;
    options.seed = 7;
    SetRunOptions(options);
    SetDialogsEnabled(false);
    if (!Create(nullptr)) return false;
    Run();
    return true;
}

void ScriptedGame::Frame() {
    if (!steps_.empty()) {
        // A step returning false stays at the front and is called again next frame.
        if (steps_.front()()) steps_.pop_front();
        // Any failure drops the rest of the script, so the game closes on this very frame.
        if (!failure.empty()) steps_.clear();
        // Only reached while steps remained at the start of this frame, so WM_CLOSE is posted
        // once.
        if (steps_.empty()) {
            finished = failure.empty();
            PostMessageA(gWindow, WM_CLOSE, 0, 0);
        }
    }
    C_App::Frame();
}

void ScriptedGame::RestoreDevice() {
    ++restores;
    C_App::RestoreDevice();
}

void FillGameFolder(const ScopedGameDir& dir) {
    const std::string& source = ContentFolder();
    ASSERT_FALSE(source.empty()) << "no content folder";
    fs::copy(source, dir.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The ".complete" marker from the content copy is not kept in the game folder.
    fs::remove(fs::path(dir.Path()) / ".complete");
    dir.WriteFile("video.ini",
                  "FullScreen=0\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\n"
                  "MultiSampleType=0\nBrightness=100\n");
}

void Do(ScriptedGame& game, std::function<void()> action) {
    game.Add([action] {
        action();
        return true;
    });
}

void WaitUntil(ScriptedGame& game, std::function<bool()> condition, const std::string& what,
               long frameLimit) {
    // The count lives behind a shared pointer so it survives between calls of the stored
    // std::function without a mutable lambda.
    auto waited = std::make_shared<long>(0);
    game.Add([&game, condition, what, frameLimit, waited] {
        // The condition is tested first, so a condition that already holds finishes on the first
        // frame.
        if (condition()) return true;
        // With the default limit of 600, the 601st failing frame sets failure, and Frame then ends
        // the script.
        if (++*waited > frameLimit)
            game.failure = "timed out waiting for " + what + " in screen state " +
                           std::to_string(gFrontEnd.screenState);
        return false;
    });
}

void WaitFrames(ScriptedGame& game, int frames) {
    auto left = std::make_shared<int>(frames);
    // Finishes on the frames-th call; 0 or less still takes one frame.
    game.Add([left] { return --*left <= 0; });
}

void PressKey(ScriptedGame& game, unsigned char key, bool shift) {
    // The key is held for exactly one frame: Shift down (if asked), key down, then both up, taking
    // two or three frames.
    if (shift) Do(game, [] { InjectKey(DIK_LSHIFT, true); });
    Do(game, [key] { InjectKey(key, true); });
    Do(game, [key, shift] {
        InjectKey(key, false);
        if (shift) InjectKey(DIK_LSHIFT, false);
    });
}

void TypeText(ScriptedGame& game, const std::string& text) {
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const char lower = static_cast<char>(std::tolower(byte));
        // 'T' becomes KeyOf('t') pressed with Shift.
        PressKey(game, static_cast<unsigned char>(KeyOf(lower)), std::isupper(byte) != 0);
    }
}

void Click(ScriptedGame& game, const char* control, int button) {
    // The name is copied because callers pass c_str() of a temporary that is gone when the step
    // runs.
    const std::string name = control;
    game.Add([&game, name, button] {
        const Base_Widget* widget = gGuiManager.FindWidget(name.c_str());
        if (!widget) {
            game.failure = "no control " + name;
            return false;
        }
        float ax = 0, ay = 0;
        widget->GetAbsolutePos(&ax, &ay);
        // Position and size are fractions of the screen: a widget at 0.4 with width 0.2 on an
        // 800-wide screen is clicked at x = 400.
        CursorPos = {(ax + widget->w * 0.5f) * ScreenSize.x,
                     (ay + widget->h * 0.5f) * ScreenSize.y};
        InjectMouseButton(button, true);
        return true;
    });
    // Press, release and one idle frame: three frames per click.
    Do(game, [button] { InjectMouseButton(button, false); });
    WaitFrames(game, 1);
}

void LeaveSplash(ScriptedGame& game) {
    WaitFrames(game, 3);
    PressKey(game, DIK_SPACE);
    WaitUntil(
        game, [] { return gGuiManager.IsVisible("IDD_Main"); }, "the main menu");
}

void CreatePlayer(ScriptedGame& game, int slot, const std::string& name) {
    Click(game, "IDM_Start");
    WaitUntil(
        game, [] { return gFrontEnd.screenState == kStatePlayerSelect; }, "player selection");
    Click(game, ("IDPS_PLSEL" + std::to_string(slot)).c_str());
    WaitUntil(
        game, [] { return gFrontEnd.nameEntry; }, "name entry");
    TypeText(game, name);
    // Confirmed by mouse, on the slot's OK button.
    Click(game, ("IDPS_OkPL" + std::to_string(slot)).c_str());
    WaitUntil(
        game, [] { return gFrontEnd.screenState == kStateGameSelect; }, "game selection");
}

void ReadSlot(int slot, Profile* profile) {
    ResetProfile(profile, "Player");
    const std::string path = std::string("Data/Profiles/Slot") + std::to_string(slot);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    // ASSERT_NE only returns from this function; callers see the fatal failure through the test.
    ASSERT_NE(in, nullptr) << path;
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    std::fclose(in);
    ParseProfile(text, path.c_str(), profile);
}
