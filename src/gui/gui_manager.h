#pragma once
// The root of the widget tree and the one object the application talks to:
// it builds every dialog from the layout file, names and numbers the widgets,
// routes mouse and keys into the tree, draws it, and records which control
// reported which event this frame. The application addresses widgets only by
// their layout names.

#include <string_view>

#include "gui/gui_skin.h"
#include "gui/widget.h"

// Registry entry kinds.
constexpr int kGuiWindow = 0;
constexpr int kGuiStatic = 1;
constexpr int kGuiButton = 4;
constexpr int kGuiSlider = 6;
constexpr int kGuiWinButton = 8;

// The layout file's dialogs and the pages the game builds itself beside them.
constexpr int kMaxGuiWidgets = 300;
constexpr int kGuiNameSize = 128;

struct GuiRegistryEntry {
    char name[kGuiNameSize];
    int id;
    int type;
    Base_Widget* widget;  // owned by the tree
};

// The application's cursor: position and screen size in back-buffer pixels,
// and the factor relative mouse motion is scaled by.
struct GuiCursor {
    float x, y;
    float width, height;
    float speed;
};

// The layout's windows widened by this much above and below still count as
// under the cursor, so a click near a dialog never reaches the scene.
constexpr float kWindowCatchMargin = 20.0f / 768.0f;

class GuiManager : public Base_Widget {
public:
    int lastId = 0;      // the control that reported this frame, 0 for none
    int lastEvent = 0;   // what it reported
    int mouseState = 0;  // 0 idle; 1, 2, 3 left pressed, held, released; 4, 5, 6 the same for right
    int nextId = 1;
    int count = 0;
    GuiRegistryEntry registry[kMaxGuiWidgets] = {};
    GUI_Skin skin;
    DWORD lastPressTime = 0;
    int clickCount = 1;

    GuiManager() = default;
    ~GuiManager() override;

    // Skin from "Data/Skin.txt", atlas "Texture/gui_skin.tga", the widget font.
    void InitGui(IDirect3DDevice8* device);
    // Forgets every dialog and becomes the manager the shared command reports to.
    void ClearGui();
    // Builds the dialogs of a layout file; nothing when it cannot be opened.
    void LoadLayout(const char* path);
    // The same from text in memory; source names it in warnings.
    void BuildLayout(std::string_view text, const char* source);
    // Control records in the layout's format, added to an existing window.
    void AddControls(const char* window, std::string_view text, const char* source);

    // buttons: byte 0 left, byte 1 right, bit 0x80 down. Clears the last
    // command first, so it runs before the frame's key and command handling.
    // Without dispatch (text entry) only the cursor moves.
    void RouteMouse(GuiCursor* cursor, int dx, int dy, int wheel, const BYTE* buttons,
                    bool dispatch, bool moveCursor);
    void RouteKeys(IDirectInputDevice8* source, const DIDEVICEOBJECTDATA* items, DWORD count);
    void DrawGui(IDirect3DDevice8* device);
    // Whether the control called name has the given id and reported event this frame.
    bool IsCommand(int id, const char* name, int event) const;

    // Operations by layout name: the first widget of that name. Unknown names
    // do nothing; queries then answer 0, false or "".
    using Base_Widget::FitToParent;
    using Base_Widget::FocusFirstChild;
    using Base_Widget::GetHeight;
    using Base_Widget::GetText;
    using Base_Widget::GetWidth;
    using Base_Widget::GetX;
    using Base_Widget::GetY;
    using Base_Widget::IsVisible;
    using Base_Widget::SetAlpha;
    using Base_Widget::SetEnabled;
    using Base_Widget::SetFocus;
    using Base_Widget::SetOnTop;
    using Base_Widget::SetText;
    using Base_Widget::SetX;
    using Base_Widget::SetY;
    void SetText(const char* name, const char* newText);
    const char* GetText(const char* name) const;
    void SetX(const char* name, float value);
    void SetY(const char* name, float value);
    float GetX(const char* name) const;
    float GetY(const char* name) const;
    float GetWidth(const char* name) const;
    float GetHeight(const char* name) const;
    void SetVisible(const char* name, bool show);
    bool IsVisible(const char* name) const;
    void SetOnTop(const char* name, bool top);
    void SetEnabled(const char* name, bool enable);
    void SetFocus(const char* name, bool focus);
    void SetAlpha(const char* name, float value);
    void FitToParent(const char* name, bool withFrame);
    void FocusFirstChild(const char* name);
    // Class-specific: nothing for a widget of another kind.
    void SetCentred(const char* name, bool centre);                // buttons and statics
    void SetStyle(const char* name, int style);                    // buttons
    void SetFramed(const char* name, bool frame);                  // statics
    void SetHighlight(const char* name, bool light);               // statics
    void SetHasPicture(const char* name, bool has);                // statics
    void SetPicture(const char* name, const TextureRef& picture);  // statics
    void SetMax(const char* name, int max);                        // sliders
    void SetValue(const char* name, int value);                    // sliders
    int GetValue(const char* name) const;                          // sliders

    // The first entry of that name, or null.
    const GuiRegistryEntry* Find(const char* name) const;
    Base_Widget* FindWidget(const char* name) const;

protected:
    // While a presented dialog (a visible window on top of the others) is up,
    // only that dialog: the windows behind it see no hover and no click.
    Base_Widget* ChildAt(float px, float py) const override;

private:
    // Registers a new widget under a name; false (warned) when the registry is full.
    bool Register(const char* name, int type, Base_Widget* widget);
    Base_Widget* FindOfType(const char* name, int type) const;
    void CatchWindowUnderCursor(float px, float py);
    friend class LayoutBuilder;
};

extern GuiManager gGuiManager;
// The manager the shared command reports to (set by InitGui and ClearGui).
GuiManager* ActiveGuiManager();
