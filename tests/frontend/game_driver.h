#pragma once
// The real game run in-process on a copy of the content folder, driven frame
// by frame: each frame first runs the current step of a script, which may
// inject keys and mouse buttons, move the cursor or check what the screens
// show; a step that returns true hands over to the next. When the script is
// done the window is closed through the normal shutdown.

#include <functional>
#include <string>
#include <vector>

#include "core/app.h"
#include "support/content_folder.h"
#include "support/temp_dir.h"

class GameDriver : public C_App {
public:
    using Step = std::function<bool()>;

    // A fresh game folder (a copy of the content) with an 800 x 600 window.
    GameDriver();
    ~GameDriver() override;

    // Runs the game until the script ends or maxFrames pass; false when the game
    // could not start. Frames advance the manual clock by frameMs each.
    bool Play(long frameMs, long maxFrames = 20000);

    // Script building.
    void Then(Step step) { steps_.push_back(std::move(step)); }
    void Wait(int frames);
    // Runs until the condition holds (checked before each frame).
    void Until(std::function<bool()> condition);
    void Do(std::function<void()> action);
    // Down and up in one frame: the key counts as pressed this frame.
    void Key(int code);
    // Presses and releases a mouse button over the control's centre (two frames).
    void Click(const char* control, int button = 0);
    // Both within one frame, as a quick click between two frames reaches the game.
    void QuickClick(const char* control);
    // Names the slot's new player: chooses the "New Player" slot and types.
    void TypeText(const std::string& text);

    bool ScriptDone() const { return next_ >= steps_.size(); }
    const ScopedGameDir& Folder() const { return dir_; }
    // Writes the last presented frame as a PNG; false when there is none.
    bool SaveFrame(const std::string& path) const;

protected:
    void Frame() override;

private:
    ScopedGameDir dir_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool closing_ = false;
};

// Widget queries by layout name (the first of that name).
bool Visible(const char* name);
// The focus widget is the control of that name.
bool Focused(const char* name);
std::string Text(const char* name);
float Alpha(const char* name);
// The DirectInput code of a typed character (letters, digits, blank).
int KeyOf(char c);
