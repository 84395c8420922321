#pragma once
// A dialog: a framed panel with a centred caption; its controls sit in the
// client area inside skin element 1's margins.

#include "gui/widget.h"

class GUI_Window : public Base_Widget {
public:
    bool CanTakeFocus() const override { return false; }
    void ApplySkin(const GUI_Skin& skin) override;
    void DrawSelf(const GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py, int flags) override;
};
