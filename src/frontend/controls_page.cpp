// The controls page, opened from the options: every driving action with its
// key and second key, the gamepad switch and the way back to the defaults.
// A key button waits for the next key; a key bound elsewhere swaps places, or
// is refused when the swap cannot be made, and the line under the table says
// which. Every change is saved to controls.ini at once.

#include <cstdio>
#include <string>

#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "input/input_system.h"
#include "input/key_bindings.h"

namespace {

// Vertical position at which the controls dialog is presented.
constexpr float kControlsY = 0.5f;

// Built here, not read from the layout file: the game's layout files keep
// their format, and one made before this page still gets it.
constexpr const char* kControlsLayout = R"(Window IDD_Controls 132 124 760 520 "Controls"
begin
    Static IDCN_KeyHead 250 2 220 30 1 0 0 "Key"
    Static IDCN_SecondHead 480 2 220 30 1 0 0 "Second Key"
    Static IDCN_Name0 10 36 230 32 0 0 0 ""
    Button IDCN_Key0_0 250 36 220 32 1 0 ""
    Button IDCN_Key0_1 480 36 220 32 1 0 ""
    Static IDCN_Name1 10 74 230 32 0 0 0 ""
    Button IDCN_Key1_0 250 74 220 32 1 0 ""
    Button IDCN_Key1_1 480 74 220 32 1 0 ""
    Static IDCN_Name2 10 112 230 32 0 0 0 ""
    Button IDCN_Key2_0 250 112 220 32 1 0 ""
    Button IDCN_Key2_1 480 112 220 32 1 0 ""
    Static IDCN_Name3 10 150 230 32 0 0 0 ""
    Button IDCN_Key3_0 250 150 220 32 1 0 ""
    Button IDCN_Key3_1 480 150 220 32 1 0 ""
    Static IDCN_Name4 10 188 230 32 0 0 0 ""
    Button IDCN_Key4_0 250 188 220 32 1 0 ""
    Button IDCN_Key4_1 480 188 220 32 1 0 ""
    Static IDCN_Name5 10 226 230 32 0 0 0 ""
    Button IDCN_Key5_0 250 226 220 32 1 0 ""
    Button IDCN_Key5_1 480 226 220 32 1 0 ""
    Static IDCN_Name6 10 264 230 32 0 0 0 ""
    Button IDCN_Key6_0 250 264 220 32 1 0 ""
    Button IDCN_Key6_1 480 264 220 32 1 0 ""
    Static IDCN_Name7 10 302 230 32 0 0 0 ""
    Button IDCN_Key7_0 250 302 220 32 1 0 ""
    Button IDCN_Key7_1 480 302 220 32 1 0 ""
    Button IDCN_Gamepad 10 344 690 32 0 0 ""
    Static IDCN_Status 0 386 720 30 1 0 0 ""
    WinButton IDCN_Defaults 20 0 200 34 "Defaults"
    WinButton IDCN_Back 600 0 130 34 "Back"
end
)";

// Added to the options dialog only when that dialog exists and lacks the button.
constexpr const char* kOptionsButton = R"(WinButton IDO_Controls 20 0 160 34 "Controls")";

// e.g. (3, 1) gives "IDCN_Key3_1", matching the layout's rows 0..7 and key columns 0..1.
std::string KeyControl(int action, int slot) {
    return "IDCN_Key" + std::to_string(action) + "_" + std::to_string(slot);
}

// True when the GUI's last command was this event on this control.
bool On(const char* control, int event) {
    return gGuiManager.IsCommand(gGuiManager.lastId, control, event);
}

// A click counts on mouse release or Enter.
bool Clicked(const char* control) {
    return On(control, kEventLeftUp) || On(control, kEventEnter);
}

// Writes every binding, not only the changed one.
void SaveControls() {
    SaveKeyBindings(kControlsFile, gKeyBindings);
}

}  // namespace

// Can run more than once: the page and the options button are built only when missing, and the
// action names are filled on each call.
void FrontEnd::BuildControlsPage() {
    if (!gGuiManager.Find("IDD_Controls"))
        gGuiManager.BuildLayout(kControlsLayout, "controls page");
    if (!gGuiManager.Find("IDO_Controls") && gGuiManager.Find("IDD_Options"))
        gGuiManager.AddControls("IDD_Options", kOptionsButton, "options");
    for (int a = 0; a < kDriveActionCount; ++a)
        gGuiManager.SetText(("IDCN_Name" + std::to_string(a)).c_str(),
                            ActionName(static_cast<DriveAction>(a)));
}

// Clears any key wait left over from an earlier visit.
void FrontEnd::OpenControls() {
    gGuiManager.SetVisible("IDD_Options", false);
    Present("IDD_Controls", kControlsY, Anchor::kCentred);
    controlsWaitAction = -1;
    SetControlsStatus("Choose a key to change it");
    screenState = kStateControls;
}

void FrontEnd::CloseControls() {
    controlsWaitAction = -1;
    gGuiManager.SetVisible("IDD_Controls", false);
    gGuiManager.SetVisible("IDD_Options", true);
    FocusBack("IDD_Options");
    screenState = kStateOptions;
}

// The text is cut to fit controlsStatus.
void FrontEnd::SetControlsStatus(const char* text) {
    std::snprintf(controlsStatus, sizeof controlsStatus, "%s", text);
}

// Returns false when no key is awaited, leaving the keys to the caller. While waiting, the whole
// batch is taken: only a press (bit 0x80 of dwData) counts, dwOfs is the DirectInput key code, and
// the first press settles the wait.
bool FrontEnd::ControlsKeys(const DIDEVICEOBJECTDATA* items, DWORD count) {
    if (screenState != kStateControls || controlsWaitAction < 0) return false;
    for (DWORD i = 0; i < count; ++i) {
        if (!(items[i].dwData & 0x80)) continue;
        const BYTE key = static_cast<BYTE>(items[i].dwOfs);
        const auto action = static_cast<DriveAction>(controlsWaitAction);
        const int slot = controlsWaitSlot;
        // Cleared before the key is judged, so every outcome below ends the wait.
        controlsWaitAction = -1;
        // Esc only cancels, unless it is the pause's own key being chosen.
        if (key == DIK_ESCAPE && action != DriveAction::kPause) {
            SetControlsStatus("Unchanged");
            return true;
        }
        // Backspace and Delete clear only the second key; the first must always hold one.
        if (key == DIK_BACK || key == DIK_DELETE) {
            if (slot == 0) {
                SetControlsStatus("The first key cannot be left empty");
                return true;
            }
            gKeyBindings.Bind(action, slot, kNoKey);
            SaveControls();
            SetControlsStatus("Second key cleared");
            return true;
        }
        ApplyBinding(action, slot, key);
        return true;
    }
    return true;
}

// KeyName returns null for a key that cannot be bound. Find runs before Bind so the key's previous
// owner is still known for the swap and refusal messages; after a swap, Key(other, otherSlot)
// gives what that action holds now.
void FrontEnd::ApplyBinding(DriveAction action, int slot, BYTE key) {
    const char* name = KeyName(key);
    if (!name) {
        SetControlsStatus("That key cannot be used");
        return;
    }
    DriveAction other = action;
    int otherSlot = 0;
    const bool elsewhere = gKeyBindings.Find(key, &other, &otherSlot);
    char text[sizeof controlsStatus];
    switch (gKeyBindings.Bind(action, slot, key)) {
        case BindResult::kBound:
            std::snprintf(text, sizeof text, "%s: %s", ActionName(action), name);
            break;
        case BindResult::kUnchanged:
            std::snprintf(text, sizeof text, "%s already has %s", ActionName(action), name);
            break;
        case BindResult::kSwapped:
            std::snprintf(text, sizeof text, "%s was on %s; %s now has %s", name, ActionName(other),
                          ActionName(other), KeyName(gKeyBindings.Key(other, otherSlot)));
            break;
        // A refused binding changes nothing, so nothing is saved.
        case BindResult::kRefused:
            if (key == DIK_ESCAPE)
                std::snprintf(text, sizeof text, "Esc is kept for the pause");
            else if (elsewhere)
                std::snprintf(text, sizeof text, "%s is needed by %s; choose another key", name,
                              ActionName(other));
            else
                std::snprintf(text, sizeof text, "%s cannot be used here", name);
            SetControlsStatus(text);
            return;
    }
    SetControlsStatus(text);
    SaveControls();
}

// A key button starts the wait for its action and column; only the second column's prompt offers
// Delete.
void FrontEnd::ControlsCommands() {
    for (int a = 0; a < kDriveActionCount; ++a) {
        for (int s = 0; s < kKeysPerAction; ++s) {
            if (!Clicked(KeyControl(a, s).c_str())) continue;
            controlsWaitAction = a;
            controlsWaitSlot = s;
            char text[sizeof controlsStatus];
            std::snprintf(text, sizeof text, "Press a key for %s (Esc: keep%s)",
                          ActionName(static_cast<DriveAction>(a)), s == 1 ? ", Delete: none" : "");
            SetControlsStatus(text);
            return;
        }
    }
    // Anything else clicked while a key was awaited ends the wait.
    const int event = gGuiManager.lastEvent;
    // Gamepad toggling accepts click, Enter, right click and both arrows; Esc closes the page like
    // Back.
    if (event == kEventLeftUp || event == kEventRightUp || event == kEventEnter)
        controlsWaitAction = -1;
    if (On("IDCN_Gamepad", kEventLeftUp) || On("IDCN_Gamepad", kEventEnter) ||
        On("IDCN_Gamepad", kEventRightUp) || On("IDCN_Gamepad", kEventLeftArrow) ||
        On("IDCN_Gamepad", kEventRightArrow)) {
        gKeyBindings.gamepad = !gKeyBindings.gamepad;
        SaveControls();
        SetControlsStatus(gKeyBindings.gamepad ? "Gamepads on" : "Gamepads off");
    } else if (On("IDCN_Defaults", kEventLeftUp)) {
        gKeyBindings = KeyBindings::Defaults();
        SaveControls();
        SetControlsStatus("Default controls restored");
    } else if (On("IDCN_Back", kEventLeftUp) || escapePressed_) {
        CloseControls();
    }
}

// Redrawn from the bindings on each call: the awaited button shows "...", a key without a name
// shows "?", and "(connected)" appears only while gamepads are on and one is connected.
void FrontEnd::ControlsTexts() {
    for (int a = 0; a < kDriveActionCount; ++a) {
        for (int s = 0; s < kKeysPerAction; ++s) {
            const bool waiting = controlsWaitAction == a && controlsWaitSlot == s;
            const char* name = KeyName(gKeyBindings.Key(static_cast<DriveAction>(a), s));
            gGuiManager.SetText(KeyControl(a, s).c_str(), waiting ? "..." : (name ? name : "?"));
        }
    }
    char pad[96];
    std::snprintf(pad, sizeof pad, "Gamepad       %s%s", gKeyBindings.gamepad ? "On" : "Off",
                  gKeyBindings.gamepad && gInputSystem.gamepad.connected ? " (connected)" : "");
    gGuiManager.SetText("IDCN_Gamepad", pad);
    gGuiManager.SetText("IDCN_Status", controlsStatus);
}
