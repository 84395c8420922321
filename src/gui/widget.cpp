/*
 * Keeps the tree's shared keyboard focus and mouse capture as two file-level pointers, and does
 * layout, clipping, drawing and event routing by recursion over parents and children. Positions
 * resolve upward through the parents. Drawing and hit testing walk the children in the same order,
 * so the last child paints last and is hit first. Mouse events enter at a root and go straight to
 * the capture widget when another widget holds it, otherwise down to the topmost visible child
 * under the point.
 */
#include "gui/widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

Base_Widget* gFocus = nullptr;
Base_Widget* gCapture = nullptr;

}  // namespace

Base_Widget* FocusWidget() {
    return gFocus;
}
Base_Widget* CaptureWidget() {
    return gCapture;
}

void ResetFocusAndCapture() {
    gFocus = nullptr;
    gCapture = nullptr;
}

D3DCOLOR WidgetColour(float alpha, D3DCOLOR rgb) {
    // The application may set any float; only in-range values truncate safely.
    long whole = 0;
    // NaN, infinities and values beyond the long range give 0; otherwise the fraction is dropped
    // and the low byte kept, so 255.0 gives 0xFF, 300.0 gives 0x2C and -1.0 gives 0xFF.
    if (std::isfinite(alpha) && std::fabs(alpha) < 2147483647.0f) whole = static_cast<long>(alpha);
    return (static_cast<D3DCOLOR>(whole & 0xFF) << 24) | (rgb & 0x00FFFFFFu);
}

Base_Widget::~Base_Widget() {
    DestroyChildren();
    // Cleared so neither global is left pointing at a deleted widget.
    if (gFocus == this) gFocus = nullptr;
    if (gCapture == this) gCapture = nullptr;
}

void Base_Widget::GetParentPos(float* px, float* py) const {
    if (!parent) return;
    *px = parent->x;
    *py = parent->y;
}

void Base_Widget::GetAbsolutePos(float* ax, float* ay) const {
    if (!parent) {
        *ax = x;
        *ay = y;
        return;
    }
    float parentX = 0, parentY = 0;
    // Each ancestor adds its client margins: a root at (0.1, 0.2) with left and top margins 0.02
    // and 0.05 puts a child at (0.1, 0.1) at (0.22, 0.35).
    parent->GetAbsolutePos(&parentX, &parentY);
    *ax = parentX + parent->marginLeft + x;
    *ay = parentY + parent->marginTop + y;
}

void Base_Widget::GetClipRect(GuiRect* rect, bool clientOnly) const {
    float ax = 0, ay = 0;
    GetAbsolutePos(&ax, &ay);
    GuiRect r = {ax, ay, w, h};
    if (clientOnly) {
        r.x += marginLeft;
        r.y += marginTop;
        r.w -= marginLeft + marginRight;
        r.h -= marginTop + marginBottom;
    }
    // The parent's client clip is itself cut by its own ancestors, so the result is the
    // intersection up to the root, and disjoint rectangles give zero width or height; x 0.2 width
    // 0.4 inside a client area from 0 to 0.5 becomes x 0.2 width 0.3.
    if (parent) {
        GuiRect outer;
        parent->GetClipRect(&outer, true);
        const float left = std::max(r.x, outer.x);
        const float top = std::max(r.y, outer.y);
        const float right = std::min(r.x + r.w, outer.x + outer.w);
        const float bottom = std::min(r.y + r.h, outer.y + outer.h);
        r = {left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
    }
    *rect = r;
}

void Base_Widget::GetParentClipRect(GuiRect* rect) const {
    // A root's parent area is the whole screen.
    if (parent) {
        parent->GetClipRect(rect, true);
    } else {
        *rect = {0, 0, 1, 1};
    }
}

bool Base_Widget::HitTest(float px, float py) const {
    float ax = 0, ay = 0;
    GetAbsolutePos(&ax, &ay);
    return ax < px && px < ax + w && ay < py && py < ay + h;
}

void Base_Widget::ApplySkin(const GUI_Skin& /*skin*/) {
    w = h = 1.0f;
}

void Base_Widget::SetOnTop(bool top) {
    onTop = top;
    if (top) BringToFront();
}

void Base_Widget::SetFocus(bool focus) {
    focused = focus;
    if (focus) {
        TakeFocus(this);
    } else {
        KillFocus();
    }
}

void Base_Widget::Hide() {
    visible = false;
    // Only a direct child holding the focus loses it; a deeper descendant keeps it.
    if (gFocus && gFocus->parent == this) gFocus->SetFocus(false);
}

void Base_Widget::FitToParent(bool withFrame) {
    if (!parent) {
        x = y = 0;
        w = h = 1;
    } else if (withFrame) {
        // Negative offsets move it from the parent's client origin back to the frame corner.
        x = -parent->marginLeft;
        y = -parent->marginTop;
        w = parent->w + parent->marginLeft + parent->marginRight;
        h = parent->h + parent->marginTop + parent->marginBottom;
    } else {
        x = y = 0;
        w = parent->w;
        h = parent->h;
    }
}

void Base_Widget::SetText(const char* newText) {
    if (!newText) newText = "";
    // Setting the buffer to itself returns early, since strncpy onto the same memory would
    // overlap.
    if (newText == text) return;
    std::strncpy(text, newText, sizeof text - 1);
    text[sizeof text - 1] = '\0';
}

void Base_Widget::AddChild(Base_Widget* child) {
    if (!child) return;
    child->parent = this;
    children.push_back(child);
}

void Base_Widget::RemoveChild(Base_Widget* child) {
    const int index = IndexOfChild(child);
    if (index < 0) return;
    // The child's descendants are deleted, but the child itself is left to the caller with its
    // parent pointer as it was.
    child->DestroyChildren();
    children.erase(children.begin() + index);
}

void Base_Widget::DestroyChildren() {
    // Taken out first: a child's destructor must not see itself still listed.
    std::vector<Base_Widget*> doomed;
    doomed.swap(children);
    for (Base_Widget* child : doomed) {
        // By the time delete runs this child's list is already empty, so its destructor's own
        // DestroyChildren finds nothing.
        child->DestroyChildren();
        delete child;
    }
}

void Base_Widget::FocusFirstChild() {
    // The first focusable child in list order wins; with none the focus stays as it was.
    for (Base_Widget* child : children) {
        if (child->CanTakeFocus()) {
            child->SetFocus(true);
            return;
        }
    }
}

void Base_Widget::FocusNextChild() {
    if (!gFocus || !gFocus->parent) return;
    const int start = IndexOfChild(gFocus);
    // A focus widget that is not a child of this one leaves the focus alone.
    if (start < 0) return;
    const int n = static_cast<int>(children.size());
    // The scan starts after the focus widget and wraps, stopping before it again: with four
    // children and the focus at 2 it tries 3, 0, 1, and with one child nothing changes.
    for (int i = (start + 1) % n; i != start; i = (i + 1) % n) {
        if (children[size_t(i)]->CanTakeFocus()) {
            children[size_t(i)]->SetFocus(true);
            return;
        }
    }
}

void Base_Widget::FocusPrevChild() {
    if (!gFocus || !gFocus->parent) return;
    const int start = IndexOfChild(gFocus);
    if (start < 0) return;
    const int n = static_cast<int>(children.size());
    // The same scan backwards: the focus at 2 of four tries 1, 0, 3.
    for (int i = (start + n - 1) % n; i != start; i = (i + n - 1) % n) {
        if (children[size_t(i)]->CanTakeFocus()) {
            children[size_t(i)]->SetFocus(true);
            return;
        }
    }
}

int Base_Widget::IndexOfChild(const Base_Widget* child) const {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] == child) return static_cast<int>(i);
    }
    return -1;
}

void Base_Widget::BringToFront() {
    if (!parent) return;
    std::vector<Base_Widget*>& siblings = parent->children;
    const int index = parent->IndexOfChild(this);
    if (index < 0) return;
    // A swap, not a move: the sibling that was above drops to this one's place.
    for (int i = static_cast<int>(siblings.size()) - 1; i > index; --i) {
        if (!siblings[size_t(i)]->onTop) {
            std::swap(siblings[size_t(i)], siblings[size_t(index)]);
            break;
        }
    }
    // Every sibling, this one included, drops its focus before this one takes it; each
    // SetFocus(false) also clears the global focus.
    for (Base_Widget* sibling : siblings) sibling->SetFocus(false);
    SetFocus(true);
}

void Base_Widget::CaptureMouse(Base_Widget* widget) {
    gCapture = widget;
}

void Base_Widget::ReleaseMouse() {
    gCapture = nullptr;
}

void Base_Widget::Draw(const GUI_Skin& skin) {
    // The widget paints itself before its children and draws only visible children, so a hidden
    // widget hides its whole subtree; its own visible flag is not checked here.
    DrawSelf(skin);
    for (Base_Widget* child : children) {
        if (child->visible) child->Draw(skin);
    }
}

Base_Widget* Base_Widget::ChildAt(float px, float py) const {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->visible && (*it)->HitTest(px, py)) return *it;
    }
    return nullptr;
}

Base_Widget* Base_Widget::CapturedElsewhere(const Base_Widget* self) {
    return gCapture && gCapture != self ? gCapture : nullptr;
}

void Base_Widget::OnMouseMove(float px, float py, int flags) {
    if (Base_Widget* capture = CapturedElsewhere(this)) {
        capture->OnMouseMove(px, py, flags);
        return;
    }
    // Every child loses its hover flag, then only the child under the point gets it and this
    // widget drops its own, so the flag ends on the deepest visible widget under the cursor.
    for (Base_Widget* child : children) child->hover = false;
    if (Base_Widget* child = ChildAt(px, py)) {
        child->hover = true;
        hover = false;
        child->OnMouseMove(px, py, flags);
    }
}

void Base_Widget::PressDispatch(float px, float py, int flags, bool left) {
    if (Base_Widget* capture = CapturedElsewhere(this)) {
        left ? capture->OnLButtonDown(px, py, flags) : capture->OnRButtonDown(px, py, flags);
        return;
    }
    // A focusable widget takes the focus on any press, before the press passes on to the child
    // under the point.
    if (CanTakeFocus()) {
        if (gFocus) gFocus->KillFocus();
        SetFocus(true);
    }
    if (Base_Widget* child = ChildAt(px, py)) {
        left ? child->OnLButtonDown(px, py, flags) : child->OnRButtonDown(px, py, flags);
    }
}

void Base_Widget::ReleaseDispatch(float px, float py, int flags, bool left) {
    if (Base_Widget* capture = CapturedElsewhere(this)) {
        left ? capture->OnLButtonUp(px, py, flags) : capture->OnRButtonUp(px, py, flags);
        return;
    }
    if (Base_Widget* child = ChildAt(px, py)) {
        left ? child->OnLButtonUp(px, py, flags) : child->OnRButtonUp(px, py, flags);
    }
}

void Base_Widget::OnLButtonDown(float px, float py, int flags) {
    PressDispatch(px, py, flags, true);
}
void Base_Widget::OnLButtonUp(float px, float py, int flags) {
    ReleaseDispatch(px, py, flags, true);
}
void Base_Widget::OnRButtonDown(float px, float py, int flags) {
    PressDispatch(px, py, flags, false);
}
void Base_Widget::OnRButtonUp(float px, float py, int flags) {
    ReleaseDispatch(px, py, flags, false);
}
void Base_Widget::OnLButtonDoubleClick(float px, float py, int flags) {
    OnLButtonDown(px, py, flags);
}
void Base_Widget::OnLButtonTripleClick(float px, float py, int flags) {
    OnLButtonDown(px, py, flags);
}

void Base_Widget::OnKeys(IDirectInputDevice8* /*source*/, const DIDEVICEOBJECTDATA* /*items*/,
                         DWORD /*count*/) {}

void Base_Widget::KillFocus() {
    if (gFocus) {
        // When this widget is the focus it just clears the global; otherwise the focus widget
        // clears it by the same call; either way this widget's flag drops too.
        if (gFocus == this) {
            gFocus = nullptr;
        } else {
            gFocus->KillFocus();
        }
    }
    focused = false;
}

void Base_Widget::TakeFocus(Base_Widget* widget) {
    if (gFocus && gFocus != this) gFocus->KillFocus();
    // Only this widget's flag is set, even when widget is another one.
    gFocus = widget;
    focused = true;
}
