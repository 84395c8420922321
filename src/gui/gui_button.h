#pragma once
// A push button. Style 0 is a text button that takes the focus and answers
// the arrows and Enter; styles 1 and 2 are picture buttons without text.

#include "gui/widget.h"

class GUI_Button : public Base_Widget {
public:
    bool pressed = false;
    bool centred = false;
    int style = 0;
    GUI_Command* command = nullptr;

    bool CanTakeFocus() const override { return style == 0; }
    void ApplySkin(const GUI_Skin& skin) override;
    void DrawSelf(const GUI_Skin& skin) override;
    // The press captures the mouse, so the release comes back here wherever it happens.
    void OnLButtonDown(float px, float py, int flags) override;
    void OnLButtonUp(float px, float py, int flags) override;
    void OnRButtonDown(float px, float py, int flags) override;
    void OnRButtonUp(float px, float py, int flags) override;
    void OnKeys(IDirectInputDevice8* source, const DIDEVICEOBJECTDATA* items, DWORD count) override;

    virtual void SetCentred(bool centre) { centred = centre; }
    virtual bool IsCentred() const { return centred; }
    virtual void SetStyle(int newStyle) { style = newStyle; }
    virtual int GetStyle() const { return style; }
    virtual void SetCommand(GUI_Command* newCommand) { command = newCommand; }

private:
    void Report(int event) {
        if (command) command->OnEvent(this, event);
    }
};
