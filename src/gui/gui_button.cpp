/*
 * Draws a button from skin elements and turns mouse and key presses into events reported to its
 * command. A mouse press sets pressed and captures the mouse until the matching release. The key
 * handler moves focus among the parent's children with Up and Down, and reports Enter and the side
 * arrows.
 */
#include "gui/gui_button.h"

#include "gui/gui_skin.h"

// This also drops any command, so the button reports nothing until SetCommand is called again; the
// layout builder calls it afterwards in setUp.
void GUI_Button::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    pressed = false;
    centred = false;
    style = 0;
    command = nullptr;
}

void GUI_Button::DrawSelf(const GUI_Skin& skin) {
    float ax = 0, ay = 0;
    GetAbsolutePos(&ax, &ay);
    GuiRect clip;
    GetClipRect(&clip, false);
    const D3DCOLOR white = WidgetColour(alpha, 0xFFFFFF);
    if (style == 1 || style == 2) {
        // Picture styles use skin element 10 or 13 when idle, one more on hover and two more when
        // pressed; for example, style 2 pressed draws element 15.
        const int normal = style == 1 ? 10 : 13;
        skin.DrawElement(pressed ? normal + 2
                         : hover ? normal + 1
                                 : normal,
                         clip, ax, ay, w, h, white);
        return;
    }
    // Styles other than 0, 1 and 2 draw nothing.
    if (style != 0) return;
    // A focused text button gets a grey tint instead of white, and pressed and hover both use
    // element 4.
    const D3DCOLOR back = focused ? WidgetColour(alpha, 0x7D7D7D) : white;
    skin.DrawElement(pressed || hover ? 4 : 3, clip, ax, ay, w, h, back);
    const D3DCOLOR ink = pressed ? WidgetColour(alpha, 0xE1E1E1) : white;
    if (centred) {
        skin.DrawTextCentred(text, clip, ax, ay, w, h, kWidgetTextSize, ink);
    } else {
        float tx = ax, ty = ay;
        // Only the vertical position from CentreText is used; the text starts a fixed 0.0075 in
        // from the left edge.
        skin.CentreText(text, &tx, &ty, w, h, kWidgetTextSize);
        skin.DrawText(text, clip, ax + 0.0075f, ty, kWidgetTextSize, ink);
    }
}

void GUI_Button::OnLButtonDown(float px, float py, int flags) {
    pressed = true;
    Report(kEventLeftDown);
    CaptureMouse(this);
    Base_Widget::OnLButtonDown(px, py, flags);
}

void GUI_Button::OnLButtonUp(float px, float py, int flags) {
    pressed = false;
    Report(kEventLeftUp);
    ReleaseMouse();
    Base_Widget::OnLButtonUp(px, py, flags);
}

void GUI_Button::OnRButtonDown(float px, float py, int flags) {
    pressed = true;
    Report(kEventRightDown);
    CaptureMouse(this);
    Base_Widget::OnRButtonDown(px, py, flags);
}

void GUI_Button::OnRButtonUp(float px, float py, int flags) {
    pressed = false;
    Report(kEventRightUp);
    ReleaseMouse();
    Base_Widget::OnRButtonUp(px, py, flags);
}

void GUI_Button::OnKeys(IDirectInputDevice8* /*source*/, const DIDEVICEOBJECTDATA* items,
                        DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        // Only key-down records count: DirectInput sets the high bit of dwData when a key is
        // pressed.
        if (!(items[i].dwData & 0x80)) continue;
        switch (items[i].dwOfs) {
            case DIK_DOWN:
                if (parent) parent->FocusNextChild();
                break;
            case DIK_UP:
                if (parent) parent->FocusPrevChild();
                break;
            case DIK_RETURN:
                Report(kEventEnter);
                break;
            case DIK_LEFT:
                Report(kEventLeftArrow);
                break;
            case DIK_RIGHT:
                Report(kEventRightArrow);
                break;
            default:
                break;
        }
    }
}
