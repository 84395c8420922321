#pragma once
// The real game run in-process on its own game folder, driven by a script of
// steps: before each frame the current step runs, and may inject keys and
// mouse buttons, move the cursor or check what the screens show; a step that
// returns true hands over to the next on the next frame. Injected input reaches
// the devices within the frame it was injected in. The game runs on the manual
// clock, every frame advancing it by the same length. When the script is done,
// or a step fails, the window is closed through the normal shutdown.

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_app.h"

class GameDriver : public TestApp {
public:
    using Step = std::function<bool()>;

    // A fresh game folder on the content folder, with an 800 x 600 window.
    GameDriver();

    // Runs the game until the script ends, a step fails or maxFrames pass; false
    // when the game could not start.
    bool Play(long frameMs = 16, long maxFrames = 30000);

    void Then(Step step) { steps_.push_back(std::move(step)); }
    void Do(std::function<void()> action);
    void Wait(int frames);
    // Waits until the condition holds (checked before each frame); after
    // frameLimit frames the test fails, naming what it waited for.
    void WaitUntil(std::function<bool()> condition, const std::string& what, long frameLimit = 600);
    // Down and up within one frame, as a quick tap between two frames reaches the game.
    void Key(int code);
    // Down for one frame and up on the next, so that polled keys see it too;
    // optionally with Shift held.
    void PressKey(int code, bool shift = false);
    // Letters, digits and blanks, one a frame; capitals with Shift held.
    void TypeText(const std::string& text);
    // Presses and releases a mouse button over the control's centre (two frames).
    void Click(const char* control, int button = 0);
    // Both within one frame, as a quick click between two frames reaches the game.
    void QuickClick(const char* control);

    // Down arrows (one a frame) until the control has the keyboard focus.
    void FocusWithArrows(const char* control);
    // From the next frame on, presented frames are kept for SaveFrame.
    void CaptureFrames();

    // From the splash to the main menu with a key.
    void LeaveSplash();
    // From the main menu to the game selection with a new player in the slot,
    // confirmed on the slot's OK button.
    void CreatePlayer(int slot, const std::string& name);

    // Every step ran and none failed.
    bool ScriptDone() const { return next_ >= steps_.size() && failure_.empty(); }
    // Device restarts so far.
    long Restores() const { return restores_; }
    const ScopedGameDir& Folder() const { return dir_; }
    // Writes the last presented frame as a PNG; false when there is none.
    bool SaveFrame(const std::string& path) const;

protected:
    void Frame() override;
    void RestoreDevice() override;

private:
    void Fail(const std::string& why);

    ScopedGameDir dir_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::string failure_;
    bool closing_ = false;
    long restores_ = 0;
};

// Widget queries by layout name (the first of that name).
bool Visible(const char* name);
// The focus widget is the control of that name.
bool Focused(const char* name);
std::string Text(const char* name);
float Alpha(const char* name);
// The DirectInput code of a typed character (lower-case letters, digits, blank).
int KeyOf(char c);
// Key events for the text (letters, digits and blanks) all at once, capitals
// with Shift held.
void InjectTyped(const std::string& text);
// Where the PNGs of the screens go: $DUNMARROW_TEST_TMP/frontend-shots/<video driver>.
std::string ShotFolder();
