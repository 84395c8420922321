/*
 * Follows one SDL game controller through the window's event stream and turns it into
 * GamepadState. OnEvent, registered once as an SDL event listener, opens a controller that is
 * added while none is open. When the open one is removed it moves to the first remaining
 * controller, and it also records button presses as bits and tracks window focus. ReadGamepad then
 * polls the open controller's axes and buttons, and hands over and clears the press bits gathered
 * since the previous read. All state lives in gPad; events are ignored until GamepadInit has run,
 * and the virtual test controller arrives through the same events as a real one.
 */
#include <SDL.h>

#include <cstdio>

#include "platform/gamepad.h"
#include "platform/sdl_window.h"

namespace {

struct PadState {
    bool initialised = false;
    // Stays true across shutdown, so a later GamepadInit does not register the listener twice.
    bool listening = false;
    // While set, ReadGamepad reports only connected and OnEvent records no presses.
    bool focusLost = false;
    SDL_GameController* pad = nullptr;
    // Instance id of the open pad, compared with event ids; -1 when no pad is open.
    SDL_JoystickID padId = -1;
    // One bit per kButtons index, gathered since the last ReadGamepad.
    DWORD pressed = 0;
    // The test pad: its device index while attached, and its own handle for setting values.
    int virtualIndex = -1;
    SDL_Joystick* virtualJoystick = nullptr;
    int virtualRumbles = 0;
};

PadState gPad;

// Indexed by PadButton, so this order must match the enum; bit b of every button mask stands for
// kButtons[b].
const SDL_GameControllerButton kButtons[kPadButtonCount] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};

void ClosePad() {
    if (gPad.pad) SDL_GameControllerClose(gPad.pad);
    gPad.pad = nullptr;
    gPad.padId = -1;
    // Clearing pressed keeps the old pad's presses from showing up on the pad that replaces it.
    gPad.pressed = 0;
}

void OpenPad(int deviceIndex) {
    // Only one pad is held: a device added while one is open is ignored until that one goes away.
    // Joysticks with no controller mapping are skipped.
    if (gPad.pad || !SDL_IsGameController(deviceIndex)) return;
    gPad.pad = SDL_GameControllerOpen(deviceIndex);
    if (!gPad.pad) return;
    gPad.padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gPad.pad));
    gPad.pressed = 0;
}

void OpenFirstPad() {
    // Stops at the first device that opens.
    for (int i = 0; i < SDL_NumJoysticks() && !gPad.pad; ++i) OpenPad(i);
}

void OnEvent(const SDL_Event& event, void*) {
    if (!gPad.initialised) return;
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For this event, which holds a device index; for the removed and button events it
            // holds an instance id.
            OpenPad(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (event.cdevice.which == gPad.padId) {
                ClosePad();
                OpenFirstPad();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            // Presses are latched from events, so a press already released before the next
            // ReadGamepad still shows in pressed.
            if (event.cbutton.which != gPad.padId || gPad.focusLost) break;
            for (int b = 0; b < kPadButtonCount; ++b)
                if (kButtons[b] == event.cbutton.button) gPad.pressed |= 1u << b;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                gPad.focusLost = true;
                // Presses gathered before focus was lost are discarded.
                gPad.pressed = 0;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                gPad.focusLost = false;
            }
            break;
        default:
            break;
    }
}

int CountVirtualRumble(void*, Uint16, Uint16) {
    ++gPad.virtualRumbles;
    // Returning 0 tells SDL the rumble succeeded.
    return 0;
}

}  // namespace

bool GamepadInit() {
    // Repeat calls do nothing.
    if (gPad.initialised) return true;
    // The window's focus decides below whether the pad counts; SDL must not
    // drop the events of a window the system never focused (offscreen, tests).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "dunmarrow: no gamepad support: %s\n", SDL_GetError());
        return false;
    }
    if (!gPad.listening) {
        AddSdlEventListener(OnEvent, nullptr);
        gPad.listening = true;
    }
    gPad.initialised = true;
    gPad.focusLost = false;
    // Picks up a pad that is already plugged in, without waiting for an added event.
    OpenFirstPad();
    return true;
}

void GamepadShutdown() {
    if (!gPad.initialised) return;
    // The virtual pad is detached first, while the subsystem is still running.
    DetachVirtualGamepad();
    ClosePad();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // listening stays true: the listener remains registered and OnEvent ignores events until the
    // next GamepadInit.
    gPad.initialised = false;
}

void ReadGamepad(GamepadState* state) {
    *state = GamepadState{};
    if (!gPad.pad) return;
    state->connected = true;
    // In the background connected stays true, and gPad.pressed was already emptied when focus was
    // lost.
    if (gPad.focusLost) return;
    state->leftX = SDL_GameControllerGetAxis(gPad.pad, SDL_CONTROLLER_AXIS_LEFTX);
    state->leftY = SDL_GameControllerGetAxis(gPad.pad, SDL_CONTROLLER_AXIS_LEFTY);
    state->leftTrigger = SDL_GameControllerGetAxis(gPad.pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state->rightTrigger = SDL_GameControllerGetAxis(gPad.pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    for (int b = 0; b < kPadButtonCount; ++b)
        if (SDL_GameControllerGetButton(gPad.pad, kButtons[b])) state->buttons |= 1u << b;
    state->pressed = gPad.pressed;
    // Each press is reported by one read only.
    gPad.pressed = 0;
}

void RumbleGamepad(WORD lowFrequency, WORD highFrequency, DWORD milliseconds) {
    if (gPad.pad) SDL_GameControllerRumble(gPad.pad, lowFrequency, highFrequency, milliseconds);
}

bool AttachVirtualGamepad() {
    // Only one virtual pad at a time. Attaching raises an added event, and OnEvent opens the pad
    // like a real one if no other pad is open.
    if (!GamepadInit() || gPad.virtualIndex >= 0) return false;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Dunmarrow Test Pad";
    desc.Rumble = CountVirtualRumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    gPad.virtualIndex = index;
    // A separate joystick handle, used only to set values; the pad the game reads is opened by
    // OpenPad.
    gPad.virtualJoystick = SDL_JoystickOpen(index);
    gPad.virtualRumbles = 0;
    return gPad.virtualJoystick != nullptr;
}

void DetachVirtualGamepad() {
    if (gPad.virtualIndex < 0) return;
    if (gPad.virtualJoystick) SDL_JoystickClose(gPad.virtualJoystick);
    gPad.virtualJoystick = nullptr;
    // Detaching makes SDL report the device as removed, and OnEvent handles that like an unplugged
    // pad.
    SDL_JoystickDetachVirtual(gPad.virtualIndex);
    gPad.virtualIndex = -1;
}

void SetVirtualGamepadAxis(int axis, int16_t value) {
    // axis is an SDL joystick axis index and is passed to SDL unchecked.
    if (gPad.virtualJoystick) SDL_JoystickSetVirtualAxis(gPad.virtualJoystick, axis, value);
}

void SetVirtualGamepadButton(PadButton button, bool down) {
    if (gPad.virtualJoystick)
        SDL_JoystickSetVirtualButton(gPad.virtualJoystick, kButtons[static_cast<int>(button)],
                                     down ? SDL_PRESSED : SDL_RELEASED);
}

int VirtualGamepadRumbles() {
    return gPad.virtualRumbles;
}
