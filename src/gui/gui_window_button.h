#pragma once
// A button in the bar along the bottom edge of its window, whatever its own y.
// A click and Enter report the same event.

#include "gui/widget.h"

// Height of the bar window buttons sit in.
constexpr float kWindowButtonBar = 0.045f;

class GUI_WinButton : public Base_Widget {
public:
    GUI_Command* command = nullptr;

    void GetAbsolutePos(float* ax, float* ay) const override;
    bool CanTakeFocus() const override { return true; }
    void ApplySkin(const GUI_Skin& skin) override;
    void DrawSelf(const GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py, int flags) override;
    void OnLButtonUp(float px, float py, int flags) override;
    void OnKeys(IDirectInputDevice8* source, const DIDEVICEOBJECTDATA* items, DWORD count) override;

    virtual void SetCommand(GUI_Command* newCommand) { command = newCommand; }

private:
    void Report(int event) {
        if (command) command->OnEvent(this, event);
    }
};
