/*
 * Draws a static either as a frame or picture with a caption, or as a bare label, optionally
 * highlighted or centred.
 */
#include "gui/gui_static.h"

#include "gui/gui_skin.h"

void GUI_Static::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    // Skinning clears every style flag and the picture.
    framed = hasPicture = centred = highlight = false;
    picture = TextureRef{};
}

void GUI_Static::DrawSelf(const GUI_Skin& skin) {
    float ax = 0, ay = 0;
    GetAbsolutePos(&ax, &ay);
    GuiRect clip;
    GetClipRect(&clip, false);
    const D3DCOLOR white = WidgetColour(alpha, 0xFFFFFF);
    if (framed || hasPicture) {
        // When both flags are set, the frame is drawn and the picture is not.
        if (framed) {
            skin.DrawElement(3, clip, ax, ay, w, h, white);
        } else {
            skin.DrawPicture(clip, ax, ay, w, h, white, picture);
        }
        if (centred) {
            skin.DrawTextCentred(text, clip, ax, ay, w, h, kWidgetTextSize, white);
        } else {
            float tx = ax, ty = ay;
            // An uncentred caption is still centred vertically; only its x is fixed, 0.0075 in
            // from the left.
            skin.CentreText(text, &tx, &ty, w, h, kWidgetTextSize);
            skin.DrawText(text, clip, ax + 0.0075f, ty, kWidgetTextSize, white);
        }
        return;
    }
    // The highlight colour applies only to bare labels, never to captions.
    const D3DCOLOR ink = highlight ? WidgetColour(alpha, 0x37FFFF) : white;
    if (centred) {
        skin.DrawTextCentred(text, clip, ax, ay, w, h, kWidgetTextSize, ink);
    } else {
        skin.DrawText(text, clip, ax, ay, kWidgetTextSize, ink);
    }
}
