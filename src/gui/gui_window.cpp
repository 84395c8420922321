/*
 * Draws a window and takes its client margins from skin element 1.
 */
#include "gui/gui_window.h"

#include "gui/gui_skin.h"

void GUI_Window::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    // Without element 1, the margins keep their previous values.
    if (const SkinElement* client = skin.Element(1)) {
        marginLeft = client->marginLeft;
        marginTop = client->marginTop;
        marginRight = client->marginRight;
        marginBottom = client->marginBottom;
    }
}

void GUI_Window::DrawSelf(const GUI_Skin& skin) {
    float ax = 0, ay = 0;
    GetAbsolutePos(&ax, &ay);
    GuiRect clip;
    GetClipRect(&clip, false);
    const D3DCOLOR white = WidgetColour(alpha, 0xFFFFFF);
    // Client panel and body first, the frame over them.
    for (int element : {1, 2, 0}) skin.DrawElement(element, clip, ax, ay, w, h, white);
    // The title is centred in a band 0.045 high, starting 0.0125 below the window's top.
    skin.DrawTextCentred(text, clip, ax, ay + 0.0125f, w, 0.045f, kWidgetTextSize, white);
}

// Only forwards to the base handler.
void GUI_Window::OnLButtonDown(float px, float py, int flags) {
    Base_Widget::OnLButtonDown(px, py, flags);
}
