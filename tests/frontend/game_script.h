#pragma once
// The real game in process on a copy of the content folder, driven by a
// script of steps run one per frame before the frame: keys and mouse
// buttons injected as window-system events, the clock advanced 16 ms a
// frame, checks made between frames. The game ends when the script is done.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "core/app.h"
#include "support/temp_dir.h"

class ScriptedGame : public C_App {
public:
    // A step returns true when it is done; the next one runs on the next frame.
    using Step = std::function<bool()>;

    long restores = 0;
    bool finished = false;  // every step ran
    std::string failure;    // the step that timed out

    void Add(Step step) { steps_.push_back(std::move(step)); }
    // Runs the game to the end of the script (or the frame limit). False when
    // the game could not start.
    bool Play(long frameLimit = 30000);

    void Frame() override;
    void RestoreDevice() override;

private:
    std::deque<Step> steps_;
    long waited_ = 0;
};

// A fresh game folder: the content tool's files (the test command's folder
// when it has one), video settings for an 800 x 600 window.
void FillGameFolder(const ScopedGameDir& dir);

// Script helpers. Each adds the steps it needs.
void Do(ScriptedGame& game, std::function<void()> action);
// Waits (up to a limit of frames) until the condition holds.
void WaitUntil(ScriptedGame& game, std::function<bool()> condition, const std::string& what,
               long frameLimit = 600);
void WaitFrames(ScriptedGame& game, int frames);
// A key pressed and released (DirectInput code), optionally with Shift held.
void PressKey(ScriptedGame& game, unsigned char key, bool shift = false);
// Letters, digits and blanks typed on the keyboard.
void TypeText(ScriptedGame& game, const std::string& text);
// The cursor over the middle of the control, the button pressed and released.
void Click(ScriptedGame& game, const char* control, int button = 0);
// Leaves the splash with a key and waits for the main menu.
void LeaveSplash(ScriptedGame& game);
// From the main menu to the game selection with a new profile in the slot.
void CreatePlayer(ScriptedGame& game, int slot, const std::string& name);

// The profile file of a slot read back through the game's reader.
struct Profile;
void ReadSlot(int slot, Profile* profile);
