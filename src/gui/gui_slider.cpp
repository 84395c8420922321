/*
 * Draws a slider as three skin elements: track 5, fill 6 and knob 7. The fill is cut at FillWidth,
 * and the knob is centred on the fill's end. A press sets the value under the cursor, starts
 * dragging and captures the mouse. While dragging, each move recomputes the value and reports
 * kEventSlider to the command. Release ends the drag.
 */
#include "gui/gui_slider.h"

#include <cmath>

#include "gui/gui_skin.h"

void GUI_Slider::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    // Skinning resets the range to 0..100, the value, the drag state and the command.
    max = 100;
    min = 0;
    value = 0;
    dragging = false;
    command = nullptr;
    // Without a knob element the slider still works, with a zero-size knob.
    knobW = knobH = 0;
    if (const SkinElement* knob = skin.Element(7)) {
        knobW = knob->pieces[0].w;
        knobH = knob->pieces[0].h;
    }
}

void GUI_Slider::SetMax(int newMax) {
    max = newMax;
    value = 0;
}

void GUI_Slider::SetValue(int newValue) {
    value = newValue;
    if (value > max) value = max;
    if (value < min) value = min;
}

int GUI_Slider::ValueAt(float px) const {
    float ax = 0, ay = 0;
    GetAbsolutePos(&ax, &ay);
    const double d = double(px) - ax - knobW * 0.5;
    // The negated test also sends a NaN to 0.
    if (!(d >= 0)) return 0;
    const double track = double(w) - knobW * 0.5;
    double t = track > 0 ? d / track : 1.0;
    if (t > 1) t = 1;
    const double scaled = std::trunc(t * max + 0.5);
    return scaled >= max ? max : static_cast<int>(scaled);
}

float GUI_Slider::FillWidth() const {
    // Guards the division; max 0 leaves the knob at the left edge.
    if (max == 0) return knobW * 0.5f;
    // value 50 of 100, w 0.3, knobW 0.02: 0.01 + 0.28 * 0.5 = 0.15.
    return knobW * 0.5f + (w - knobW) * float(value) / float(max);
}

void GUI_Slider::DrawSelf(const GUI_Skin& skin) {
    float ax = 0, ay = 0;
    GetAbsolutePos(&ax, &ay);
    GuiRect clip;
    GetClipRect(&clip, false);
    const D3DCOLOR white = WidgetColour(alpha, 0xFFFFFF);
    skin.DrawElement(5, clip, ax, ay, w, h, white);
    const float fill = FillWidth();
    GuiRect fillClip = clip;
    // The fill element is drawn full size but clipped to the fill's width.
    fillClip.w = fill;
    skin.DrawElement(6, fillClip, ax, ay, w, h, white);
    if (enabled) skin.DrawElement(7, clip, ax + fill - knobW * 0.5f, ay, knobW, knobH, white);
}

void GUI_Slider::OnMouseMove(float px, float /*py*/, int /*flags*/) {
    if (!enabled || !dragging) return;
    value = ValueAt(px);
    Report(kEventSlider);
}

void GUI_Slider::OnLButtonDown(float px, float py, int flags) {
    if (!enabled) return;
    value = ValueAt(px);
    dragging = true;
    Report(kEventSlider);
    // Capture keeps the drag's moves arriving here even off the slider.
    CaptureMouse(this);
    Base_Widget::OnLButtonDown(px, py, flags);
}

void GUI_Slider::OnLButtonUp(float px, float py, int flags) {
    if (!enabled) return;
    dragging = false;
    ReleaseMouse();
    Base_Widget::OnLButtonUp(px, py, flags);
}
