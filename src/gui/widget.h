#pragma once
// The menus' widget tree. Positions and sizes are normalised screen units
// (0..1 of the width or height, origin top left); x and y are relative to the
// client origin of the parent. The tree owns its children; widgets are made
// only by the GuiManager from the layout file and live until it is cleared.

#include <vector>

#include "platform/d3d8.h"
#include "platform/dinput8.h"

class GUI_Skin;

// A rectangle in normalised units: corner and size.
struct GuiRect {
    float x, y, w, h;
};

// Event codes a control reports through its command.
constexpr int kEventLeftDown = 1;
constexpr int kEventLeftUp = 2;  // also Enter on a window button
constexpr int kEventRightDown = 3;
constexpr int kEventRightUp = 4;
constexpr int kEventEnter = 5;
constexpr int kEventLeftArrow = 6;
constexpr int kEventRightArrow = 7;
constexpr int kEventSlider = 10;

// Text size of every widget text.
constexpr float kWidgetTextSize = 0.03f;

class Base_Widget;

// How an activated control reports; the program has one (CCommand).
class GUI_Command {
public:
    virtual ~GUI_Command() = default;
    virtual void OnEvent(Base_Widget* sender, int event) = 0;
};

// The widget holding the keyboard focus and the one holding the mouse, or null.
Base_Widget* FocusWidget();
Base_Widget* CaptureWidget();
// Forgets both, for a tree that is being thrown away.
void ResetFocusAndCapture();

// An ARGB draw colour: the alpha field truncated to its low byte over rgb.
D3DCOLOR WidgetColour(float alpha, D3DCOLOR rgb);

class Base_Widget {
public:
    char text[256] = {};
    bool visible = false;
    bool focused = false;
    bool enabled = true;  // only the slider consults it
    bool onTop = false;
    bool hover = false;
    float x = 0, y = 0, w = 0, h = 0;
    float marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    float alpha = 255.0f;
    Base_Widget* parent = nullptr;       // not owning
    std::vector<Base_Widget*> children;  // owned; the last is drawn on top

    Base_Widget() = default;
    virtual ~Base_Widget();
    Base_Widget(const Base_Widget&) = delete;
    Base_Widget& operator=(const Base_Widget&) = delete;

    virtual bool IsOnTop() const { return onTop; }
    virtual bool IsVisible() const { return visible; }
    virtual bool HasFocus() const { return focused; }
    virtual bool IsEnabled() const { return enabled; }
    virtual float GetWidth() const { return w; }
    virtual float GetHeight() const { return h; }
    virtual float GetX() const { return x; }
    virtual float GetY() const { return y; }
    // Outputs untouched without a parent.
    virtual void GetParentPos(float* px, float* py) const;
    virtual void GetAbsolutePos(float* ax, float* ay) const;
    // The widget's screen rectangle (inset by its margins when clientOnly)
    // cut to the client areas of its ancestors.
    virtual void GetClipRect(GuiRect* rect, bool clientOnly) const;
    virtual void GetParentClipRect(GuiRect* rect) const;
    virtual const char* GetText() const { return text; }
    virtual float GetAlpha() const { return alpha; }
    virtual Base_Widget* GetParent() const { return parent; }
    virtual int GetChildCount() const { return static_cast<int>(children.size()); }
    virtual bool CanTakeFocus() const { return false; }
    // Strictly inside the absolute rectangle.
    virtual bool HitTest(float px, float py) const;
    virtual void ApplySkin(const GUI_Skin& skin);
    virtual void SetOnTop(bool top);
    virtual void SetFocus(bool focus);
    virtual void SetEnabled(bool enable) { enabled = enable; }
    virtual void Show() { visible = true; }
    virtual void Hide();
    virtual void FitToParent(bool withFrame);
    // Longer texts are cut to 255 characters.
    virtual void SetText(const char* newText);
    virtual void SetWidth(float newW) { w = newW; }
    virtual void SetHeight(float newH) { h = newH; }
    virtual void SetSize(float newW, float newH) { w = newW, h = newH; }
    virtual void SetX(float newX) { x = newX; }
    virtual void SetY(float newY) { y = newY; }
    virtual void SetPos(float newX, float newY) { x = newX, y = newY; }
    virtual void SetParent(Base_Widget* widget) { parent = widget; }
    virtual void AddChild(Base_Widget* child);
    // Destroys the child's children and unlinks the child without deleting it.
    virtual void RemoveChild(Base_Widget* child);
    virtual void DestroyChildren();
    virtual void FocusFirstChild();
    virtual void FocusNextChild();
    virtual void FocusPrevChild();
    virtual int IndexOfChild(const Base_Widget* child) const;
    virtual void SetAlpha(float newAlpha) { alpha = newAlpha; }
    // Swaps with the topmost sibling above that is not on top, then takes the focus.
    virtual void BringToFront();
    virtual void CaptureMouse(Base_Widget* widget);
    virtual void ReleaseMouse();
    virtual void Draw(const GUI_Skin& skin);
    virtual void DrawSelf(const GUI_Skin& skin) { (void)skin; }
    // Mouse positions are absolute normalised units; flags is always 0.
    virtual void OnMouseMove(float px, float py, int flags);
    virtual void OnLButtonDown(float px, float py, int flags);
    virtual void OnLButtonUp(float px, float py, int flags);
    virtual void OnRButtonDown(float px, float py, int flags);
    virtual void OnRButtonUp(float px, float py, int flags);
    virtual void OnLButtonDoubleClick(float px, float py, int flags);
    virtual void OnLButtonTripleClick(float px, float py, int flags);
    virtual void OnMouseWheel(int delta, int flags) { (void)delta, (void)flags; }
    // Buffered keyboard records of this frame (bit 0x80 of dwData: pressed).
    virtual void OnKeys(IDirectInputDevice8* source, const DIDEVICEOBJECTDATA* items, DWORD count);
    // Always leaves no focus widget.
    virtual void KillFocus();
    virtual void TakeFocus(Base_Widget* widget);

protected:
    // The topmost visible child under the point, or null.
    virtual Base_Widget* ChildAt(float px, float py) const;
    // The capture widget when another widget holds the mouse, else null.
    static Base_Widget* CapturedElsewhere(const Base_Widget* self);
    // Press and release dispatch shared by both buttons.
    void PressDispatch(float px, float py, int flags, bool left);
    void ReleaseDispatch(float px, float py, int flags, bool left);
};
