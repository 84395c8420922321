/*
 * Runs the root of the GUI. A fixed registry maps names to widgets and ids, and RouteMouse turns
 * raw deltas and button bytes into cursor moves and widget events. RouteKeys hands keys to the
 * focused widget, and DrawGui sets render state around drawing the tree. Widgets report through
 * gCommand into lastId and lastEvent, which RouteMouse clears at the start of each call and
 * IsCommand checks. ClearGui makes this manager the active one; the name-based setters do nothing,
 * and the getters return a default, when no widget of that name or type exists.
 */
#include "gui/gui_manager.h"

#include <algorithm>
#include <cstring>

#include "data/data_warning.h"
#include "gui/gui_button.h"
#include "gui/gui_slider.h"
#include "gui/gui_static.h"
#include "platform/system.h"

GuiManager gGuiManager;

namespace {

// Set by ClearGui and cleared by this manager's destructor; gCommand reports to whichever manager
// it points to.
GuiManager* gActiveManager = nullptr;

// The left/right button state machine; while the left button is down the
// right one is ignored. A press that lasts a single frame still ends in a
// release: without it the pressed button would keep the mouse captured and
// take the next click made anywhere else.
int NextMouseState(int state, bool left, bool right) {
    switch (state) {
        case 0:
            return left ? 1 : right ? 4 : 0;
        case 1:
        case 2:
            return left ? 2 : 3;
        case 4:
        case 5:
            return right ? 5 : 6;
        default:
            return 0;
    }
}

}  // namespace

GuiManager* ActiveGuiManager() {
    return gActiveManager;
}

GuiManager::~GuiManager() {
    if (gActiveManager == this) gActiveManager = nullptr;
    // Each widget forgets the focus and capture it holds as it goes.
    DestroyChildren();
}

// Empties the GUI and takes the active slot. Ids restart at 1, so an id kept from before the clear
// can name a new widget.
void GuiManager::ClearGui() {
    gActiveManager = this;
    Base_Widget::ApplySkin(skin);
    DestroyChildren();
    ResetFocusAndCapture();
    std::memset(registry, 0, sizeof registry);
    nextId = 1;
    count = 0;
    lastId = lastEvent = 0;
    mouseState = 0;
}

// The ClearGui it starts with destroys any layout built before this call.
void GuiManager::InitGui(IDirect3DDevice8* device) {
    ClearGui();
    skin.device = device;
    skin.elements.clear();
    skin.LoadSkin("Data/Skin.txt");
    skin.texture = gTextureCache.Load("gui_skin.tga", "Texture/", false);
    skin.font.Setup(128, 32, 32, 512, 256, 0.95f, "Font.tga", 0.8f, "Data//GUI//FontWidth.ini");
    skin.font.CreateResources(device, false);
}

// Copies the name, cut to fit the entry with a terminator, and hands out the next id. Duplicate
// names are accepted, and Find returns the first of them.
bool GuiManager::Register(const char* name, int type, Base_Widget* widget) {
    // When the registry is full, nothing is stored and the widget stays with the caller.
    if (count >= kMaxGuiWidgets) return false;
    GuiRegistryEntry& entry = registry[count];
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.name[sizeof entry.name - 1] = '\0';
    entry.id = nextId++;
    entry.type = type;
    entry.widget = widget;
    ++count;
    return true;
}

const GuiRegistryEntry* GuiManager::Find(const char* name) const {
    // A null name finds nothing; otherwise the first exact, case-sensitive match wins.
    if (!name) return nullptr;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(registry[i].name, name) == 0) return &registry[i];
    }
    return nullptr;
}

Base_Widget* GuiManager::FindWidget(const char* name) const {
    const GuiRegistryEntry* entry = Find(name);
    return entry ? entry->widget : nullptr;
}

// Only the first entry of that name is checked, so a later entry of the wanted type under the same
// name is never found.
Base_Widget* GuiManager::FindOfType(const char* name, int type) const {
    const GuiRegistryEntry* entry = Find(name);
    return entry && entry->type == type ? entry->widget : nullptr;
}

void GuiManager::RouteMouse(GuiCursor* cursor, int dx, int dy, int wheel, const BYTE* buttons,
                            bool dispatch, bool moveCursor) {
    // A button counts as down when the high bit of its byte is set, as DirectInput mouse state
    // reports it.
    const bool left = buttons && (buttons[0] & 0x80);
    const bool right = buttons && (buttons[1] & 0x80);
    // The button state advances and the last event is cleared on every call, even with no cursor,
    // so an event stays visible only until the next call.
    mouseState = NextMouseState(mouseState, left, right);
    lastId = 0;
    lastEvent = 0;
    if (!cursor) return;
    if (moveCursor) {
        // Example: with speed 1 and width 1024, a delta of 10 moves the cursor 10 * 1 * 1024 *
        // 0.001 = 10.24; it is then clamped to the range 0 to width.
        cursor->x += float(dx) * cursor->speed * cursor->width * 0.001f;
        cursor->x = std::min(cursor->x, cursor->width);
        if (cursor->x < 0) cursor->x = 0;
        cursor->y += float(dy) * cursor->speed * cursor->height * 0.001f;
        cursor->y = std::min(cursor->y, cursor->height);
        if (cursor->y < 0) cursor->y = 0;
    }
    if (!dispatch) return;
    // The normalised position the widgets use; a screen of zero size gives 0.
    const float px = cursor->width > 0 ? cursor->x / cursor->width : 0.0f;
    const float py = cursor->height > 0 ? cursor->y / cursor->height : 0.0f;
    // The move lights up only what lies under the cursor now: a control in a
    // window the move no longer reaches (behind a dialog) must not stay lit.
    // A held button keeps the mouse, and its hover, until it is let go.
    if (!CaptureWidget())
        for (int i = 0; i < count; ++i) registry[i].widget->hover = false;
    OnMouseMove(px, py, 0);
    // A visible window under the cursor, or within kWindowCatchMargin above or below it, becomes
    // lastId with event 0. Press and release events dispatched below replace it.
    CatchWindowUnderCursor(px, py);
    if (mouseState == 1) {
        const DWORD now = timeGetTime();
        // Presses within the system double-click time count 1, 2, 3 and then start again at 1, so
        // four quick presses give down, double, triple, down.
        if (now - lastPressTime <= GetDoubleClickTime()) {
            if (++clickCount > 3) clickCount = 1;
        } else {
            clickCount = 1;
        }
        if (clickCount == 2) {
            OnLButtonDoubleClick(px, py, 0);
        } else if (clickCount == 3) {
            OnLButtonTripleClick(px, py, 0);
        } else {
            OnLButtonDown(px, py, 0);
        }
        lastPressTime = now;
    }
    // mouseState holds one value, so each call dispatches at most one button event; the wheel is
    // handled separately.
    if (mouseState == 3) OnLButtonUp(px, py, 0);
    if (mouseState == 4) OnRButtonDown(px, py, 0);
    if (mouseState == 6) OnRButtonUp(px, py, 0);
    if (wheel != 0) OnMouseWheel(wheel, 0);
}

Base_Widget* GuiManager::ChildAt(float px, float py) const {
    // Only the last visible child is examined: if it is on top, the mouse reaches that child or
    // nothing. Otherwise the usual search over all children runs.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Base_Widget* window = *it;
        if (!window->visible) continue;
        // A dialog is presented on top; a filled screen (main menu, game
        // selection) is not, and lets the mouse through as usual.
        if (window->onTop) return window->HitTest(px, py) ? *it : nullptr;
        break;
    }
    return Base_Widget::ChildAt(px, py);
}

void GuiManager::CatchWindowUnderCursor(float px, float py) {
    // Every visible window is checked in registry order, and when several qualify the last one
    // wins. The margin widens the hit band vertically only.
    for (int i = 0; i < count; ++i) {
        const GuiRegistryEntry& entry = registry[i];
        if (entry.type != kGuiWindow || !entry.widget->visible) continue;
        float ax = 0, ay = 0;
        entry.widget->GetAbsolutePos(&ax, &ay);
        if (px >= ax && px <= ax + entry.widget->w && py >= ay - kWindowCatchMargin &&
            py <= ay + entry.widget->h + kWindowCatchMargin) {
            lastId = entry.id;
            lastEvent = 0;
        }
    }
}

void GuiManager::RouteKeys(IDirectInputDevice8* source, const DIDEVICEOBJECTDATA* items,
                           DWORD itemCount) {
    // Keys go only to the focused widget; with no focus they are dropped.
    if (Base_Widget* focus = FocusWidget()) focus->OnKeys(source, items, itemCount);
}

void GuiManager::DrawGui(IDirect3DDevice8* device) {
    if (!device) return;
    skin.device = device;
    // An alpha test with reference 0 discards fully transparent pixels. Afterwards the state is
    // set to fixed values (additive blending, depth on), not restored.
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    Draw(skin);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

bool GuiManager::IsCommand(int id, const char* name, int event) const {
    // Matches only the event of the latest call. The id must belong to an entry with that name;
    // with duplicate names, any of them can match.
    if (event != lastEvent || !name) return false;
    for (int i = 0; i < count; ++i) {
        if (registry[i].id == id && std::strcmp(registry[i].name, name) == 0) return true;
    }
    return false;
}

// The name-based accessors below share one pattern: setters ignore a missing name, and getters
// return an empty text, 0 or false.
void GuiManager::SetText(const char* name, const char* newText) {
    if (Base_Widget* widget = FindWidget(name)) widget->SetText(newText);
}
const char* GuiManager::GetText(const char* name) const {
    const Base_Widget* widget = FindWidget(name);
    return widget ? widget->GetText() : "";
}
void GuiManager::SetX(const char* name, float value) {
    if (Base_Widget* widget = FindWidget(name)) widget->SetX(value);
}
void GuiManager::SetY(const char* name, float value) {
    if (Base_Widget* widget = FindWidget(name)) widget->SetY(value);
}
float GuiManager::GetX(const char* name) const {
    const Base_Widget* widget = FindWidget(name);
    return widget ? widget->GetX() : 0.0f;
}
float GuiManager::GetY(const char* name) const {
    const Base_Widget* widget = FindWidget(name);
    return widget ? widget->GetY() : 0.0f;
}
float GuiManager::GetWidth(const char* name) const {
    const Base_Widget* widget = FindWidget(name);
    return widget ? widget->GetWidth() : 0.0f;
}
float GuiManager::GetHeight(const char* name) const {
    const Base_Widget* widget = FindWidget(name);
    return widget ? widget->GetHeight() : 0.0f;
}
void GuiManager::SetVisible(const char* name, bool show) {
    if (Base_Widget* widget = FindWidget(name)) show ? widget->Show() : widget->Hide();
}
bool GuiManager::IsVisible(const char* name) const {
    const Base_Widget* widget = FindWidget(name);
    return widget && widget->IsVisible();
}
void GuiManager::SetOnTop(const char* name, bool top) {
    if (Base_Widget* widget = FindWidget(name)) widget->SetOnTop(top);
}
void GuiManager::SetEnabled(const char* name, bool enable) {
    if (Base_Widget* widget = FindWidget(name)) widget->SetEnabled(enable);
}
void GuiManager::SetFocus(const char* name, bool focus) {
    if (Base_Widget* widget = FindWidget(name)) widget->SetFocus(focus);
}
void GuiManager::SetAlpha(const char* name, float value) {
    if (Base_Widget* widget = FindWidget(name)) widget->SetAlpha(value);
}
void GuiManager::FitToParent(const char* name, bool withFrame) {
    if (Base_Widget* widget = FindWidget(name)) widget->FitToParent(withFrame);
}
void GuiManager::FocusFirstChild(const char* name) {
    if (Base_Widget* widget = FindWidget(name)) widget->FocusFirstChild();
}

// Acts on the first entry of the name when it is a button or a label; entries of other types are
// ignored.
void GuiManager::SetCentred(const char* name, bool centre) {
    if (Base_Widget* button = FindOfType(name, kGuiButton)) {
        static_cast<GUI_Button*>(button)->SetCentred(centre);
    } else if (Base_Widget* label = FindOfType(name, kGuiStatic)) {
        static_cast<GUI_Static*>(label)->SetCentred(centre);
    }
}
void GuiManager::SetStyle(const char* name, int style) {
    if (Base_Widget* button = FindOfType(name, kGuiButton)) {
        static_cast<GUI_Button*>(button)->SetStyle(style);
    }
}
void GuiManager::SetFramed(const char* name, bool frame) {
    if (Base_Widget* label = FindOfType(name, kGuiStatic)) {
        static_cast<GUI_Static*>(label)->SetFramed(frame);
    }
}
void GuiManager::SetHighlight(const char* name, bool light) {
    if (Base_Widget* label = FindOfType(name, kGuiStatic)) {
        static_cast<GUI_Static*>(label)->SetHighlight(light);
    }
}
void GuiManager::SetHasPicture(const char* name, bool has) {
    if (Base_Widget* label = FindOfType(name, kGuiStatic)) {
        static_cast<GUI_Static*>(label)->SetHasPicture(has);
    }
}
void GuiManager::SetPicture(const char* name, const TextureRef& picture) {
    if (Base_Widget* label = FindOfType(name, kGuiStatic)) {
        static_cast<GUI_Static*>(label)->SetPicture(picture);
    }
}
// Slider calls ignore names registered as any other type.
void GuiManager::SetMax(const char* name, int max) {
    if (Base_Widget* slider = FindOfType(name, kGuiSlider)) {
        static_cast<GUI_Slider*>(slider)->SetMax(max);
    }
}
void GuiManager::SetValue(const char* name, int value) {
    if (Base_Widget* slider = FindOfType(name, kGuiSlider)) {
        static_cast<GUI_Slider*>(slider)->SetValue(value);
    }
}
// Returns 0 when the name is not a slider, which looks the same as a slider set to 0.
int GuiManager::GetValue(const char* name) const {
    const Base_Widget* slider = FindOfType(name, kGuiSlider);
    return slider ? static_cast<const GUI_Slider*>(slider)->GetValue() : 0;
}
