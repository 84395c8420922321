/*
 * Places a button in the bar along its parent's bottom edge, draws it clipped to the parent's full
 * frame, and reports presses, releases and Enter through its optional command. A press captures
 * the mouse, so while the button holds it the tree's dispatch forwards the release to it wherever
 * the cursor is.
 */
#include "gui/gui_window_button.h"

#include "gui/gui_skin.h"

void GUI_WinButton::GetAbsolutePos(float* ax, float* ay) const {
    if (!parent) {
        Base_Widget::GetAbsolutePos(ax, ay);
        return;
    }
    float parentX = 0, parentY = 0;
    // Example: a parent at y 0.3 with height 0.5 puts the button at 0.3 + 0.5 - 0.045 = 0.755.
    parent->GetAbsolutePos(&parentX, &parentY);
    // Neither the parent's margins nor the widget's own y count.
    *ax = parentX + x;
    *ay = parentY + parent->h - kWindowButtonBar;
}

void GUI_WinButton::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    // Dropping the command here means SetCommand must come after ApplySkin.
    command = nullptr;
}

void GUI_WinButton::DrawSelf(const GUI_Skin& skin) {
    float ax = 0, ay = 0;
    GetAbsolutePos(&ax, &ay);
    // Clipped by the window, frame included: the bar lies outside its client area.
    GuiRect clip;
    if (parent) {
        parent->GetClipRect(&clip, false);
    } else {
        GetClipRect(&clip, false);
    }
    const D3DCOLOR white = WidgetColour(alpha, 0xFFFFFF);
    // Element 9 while hovered, otherwise 3; a focused button is tinted grey.
    skin.DrawElement(hover ? 9 : 3, clip, ax, ay, w, h,
                     focused ? WidgetColour(alpha, 0x7D7D7D) : white);
    float tx = ax, ty = ay;
    skin.CentreText(text, &tx, &ty, w, h, kWidgetTextSize);
    skin.DrawText(text, clip, tx, ty, kWidgetTextSize, white);
}

void GUI_WinButton::OnLButtonDown(float px, float py, int flags) {
    Report(kEventLeftDown);
    CaptureMouse(this);
    Base_Widget::OnLButtonDown(px, py, flags);
}

void GUI_WinButton::OnLButtonUp(float px, float py, int flags) {
    Report(kEventLeftUp);
    ReleaseMouse();
    Base_Widget::OnLButtonUp(px, py, flags);
}

void GUI_WinButton::OnKeys(IDirectInputDevice8* /*source*/, const DIDEVICEOBJECTDATA* items,
                           DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        // Release records are skipped.
        if (!(items[i].dwData & 0x80)) continue;
        switch (items[i].dwOfs) {
            case DIK_DOWN:
            case DIK_RIGHT:
                // The focus moves from the current focus widget among the parent's children,
                // wrapping round.
                if (parent) parent->FocusNextChild();
                break;
            case DIK_UP:
            case DIK_LEFT:
                if (parent) parent->FocusPrevChild();
                break;
            case DIK_RETURN:
                Report(kEventLeftUp);
                break;
            default:
                break;
        }
    }
}
