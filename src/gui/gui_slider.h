#pragma once
// A horizontal bar with a knob, set by pressing or dragging along it. A
// disabled slider ignores the mouse and draws no knob (a rating bar).

#include "gui/widget.h"

class GUI_Slider : public Base_Widget {
public:
    int max = 100;
    int min = 0;
    int value = 0;
    float knobW = 0, knobH = 0;  // piece 0 of skin element 7; 0 without it
    bool dragging = false;
    GUI_Command* command = nullptr;

    bool CanTakeFocus() const override { return false; }
    void ApplySkin(const GUI_Skin& skin) override;
    void DrawSelf(const GUI_Skin& skin) override;
    void OnMouseMove(float px, float py, int flags) override;
    void OnLButtonDown(float px, float py, int flags) override;
    void OnLButtonUp(float px, float py, int flags) override;

    virtual void SetCommand(GUI_Command* newCommand) { command = newCommand; }
    // Also sets the value to 0.
    virtual void SetMax(int newMax);
    virtual int GetMax() const { return max; }
    // Clamped to max first, then raised to min.
    virtual void SetValue(int newValue);
    virtual int GetValue() const { return value; }

    // The value a cursor at absolute x stands for; left of the track it is 0
    // whatever min is.
    int ValueAt(float px) const;
    // How far the fill reaches from the slider's left edge: the knob's centre.
    float FillWidth() const;

private:
    void Report(int event) {
        if (command) command->OnEvent(this, event);
    }
};
