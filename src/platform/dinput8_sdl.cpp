/*
 * Turns the window system's keyboard, mouse and focus events into DirectInput-8-shaped devices.
 * One listener, OnEvent, is registered once by DirectInput8Create and writes every event into the
 * single shared gInput. The Device objects only read and drain that state, so two devices of the
 * same kind share keys, events and motion. Events arrive only when the window system's queue is
 * pumped; the Inject functions push synthetic events through the same path. Buffered key events,
 * motion, wheel and clicks are gathered only while the matching device is acquired and the window
 * has focus, but key and button down flags are tracked either way.
 */
#include <SDL.h>

#include <cstring>

#include "platform/dinput8.h"
#include "platform/sdl_window.h"
#include "platform/system.h"

namespace {

struct KeyMapping {
    SDL_Scancode scancode;
    BYTE key;
};

// Searched linearly in both directions; backslash and the non-US hash key both give DIK_BACKSLASH,
// so going back yields the first, SDL_SCANCODE_BACKSLASH. Keys missing from the table are ignored.
const KeyMapping kKeyMap[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
};

// Returns 0 for an unmapped scancode, which OnEvent treats as "drop the event".
BYTE KeyOf(SDL_Scancode scancode) {
    for (const KeyMapping& mapping : kKeyMap) {
        if (mapping.scancode == scancode) return mapping.key;
    }
    return 0;
}

// An unmapped code gives SDL_SCANCODE_UNKNOWN, which KeyOf turns back into 0, so such an injected
// key never reaches gInput.
SDL_Scancode ScancodeOf(BYTE key) {
    for (const KeyMapping& mapping : kKeyMap) {
        if (mapping.key == key) return mapping.scancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}

// Capacity of the shared event queue and the largest buffer SetBufferSize accepts; events queue up
// to this count whatever size was requested.
constexpr DWORD kMaxBufferedEvents = 256;

// What the window system has told us, shared by every device object.
struct InputState {
    // Indexed by DIK code, 0x80 while held; this is the exact 256-byte block the keyboard's
    // GetDeviceState copies out.
    BYTE keys[256] = {};
    DIDEVICEOBJECTDATA events[kMaxBufferedEvents] = {};
    // Queued events sit at the front of events, oldest first; GetDeviceData shifts the rest down
    // after each read.
    DWORD eventCount = 0;
    DWORD bufferSize = 0;  // the keyboard's requested buffer; 0 = no keyboard
    // Pre-incremented, so the first event gets sequence 1.
    DWORD sequence = 0;
    bool keyboardAcquired = false;
    bool mouseAcquired = false;
    // While set, Acquire and every read return DIERR_INPUTLOST and nothing new is buffered.
    bool focusLost = false;
    // Seeded from the window system's modifier state when listening starts, then flipped on each
    // Caps Lock press.
    bool capsLock = false;
    bool listening = false;
    // Summed until the mouse's GetDeviceState reads and zeroes them; dz counts 120 per wheel
    // notch.
    LONG dx = 0, dy = 0, dz = 0;
    BYTE buttons[4] = {};
    // Went down since the last read: a click shorter than a frame is still
    // seen down once (and up on the read after).
    BYTE clicked[4] = {};
};

InputState gInput;

void OnEvent(const SDL_Event& event, void*) {
    InputState& in = gInput;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeats are skipped, so a held key queues one down and one up event.
            if (event.key.repeat) break;
            const BYTE key = KeyOf(event.key.keysym.scancode);
            if (key == 0) break;
            const bool down = event.type == SDL_KEYDOWN;
            // Toggled before the acquisition check so GetKeyState follows Caps Lock even with no
            // keyboard acquired.
            if (down && key == DIK_CAPITAL) in.capsLock = !in.capsLock;
            in.keys[key] = down ? 0x80 : 0x00;
            if (!in.keyboardAcquired || in.focusLost) break;
            // Events beyond what one read takes wait for the next read rather
            // than being lost: a quick typist at a low frame rate loses no letter.
            if (in.eventCount < kMaxBufferedEvents) {
                // For example, pressing A queues {0x1E, 0x80, now, sequence}; its release queues
                // the same with dwData 0.
                in.events[in.eventCount++] =
                    DIDEVICEOBJECTDATA{key, down ? 0x80u : 0u, timeGetTime(), ++in.sequence, 0};
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (in.mouseAcquired && !in.focusLost) {
                in.dx += event.motion.xrel;
                in.dy += event.motion.yrel;
            }
            break;
        case SDL_MOUSEWHEEL:
            // One notch up (y = 1) adds 120; two notches down add -240.
            if (in.mouseAcquired && !in.focusLost) in.dz += event.wheel.y * 120;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int index = -1;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT:
                    index = 0;
                    break;
                case SDL_BUTTON_RIGHT:
                    index = 1;
                    break;
                case SDL_BUTTON_MIDDLE:
                    index = 2;
                    break;
                case SDL_BUTTON_X1:
                    index = 3;
                    break;
                default:
                    break;
            }
            if (index < 0) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            in.buttons[index] = down ? 0x80 : 0;
            // A click pressed and released between two reads leaves buttons at 0 but clicked at
            // 0x80, so the next state read still shows it down.
            if (down && in.mouseAcquired && !in.focusLost) in.clicked[index] = 0x80;
            break;
        }
        case SDL_WINDOWEVENT:
            // Clearing keys and buttons on focus loss keeps them from staying stuck down; queued
            // key events and summed motion are kept.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                in.focusLost = true;
                std::memset(in.keys, 0, sizeof in.keys);
                std::memset(in.buttons, 0, sizeof in.buttons);
                std::memset(in.clicked, 0, sizeof in.clicked);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                in.focusLost = false;
            }
            break;
        default:
            break;
    }
}

// The listening flag ensures repeated DirectInput8Create calls register the listener only once.
void StartListening() {
    if (gInput.listening) return;
    AddSdlEventListener(OnEvent, nullptr);
    gInput.capsLock = (SDL_GetModState() & KMOD_CAPS) != 0;
    gInput.listening = true;
}

class Device final : public IDirectInputDevice8 {
public:
    explicit Device(InputDeviceKind kind) : kind_(kind) {}

    // Only the exclusive flag is kept; it decides whether Acquire and Unacquire switch relative
    // mouse mode, so it must be set before Acquire.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (!window) return DIERR_INVALIDPARAM;
        exclusive_ = (flags & DISCL_EXCLUSIVE) != 0;
        return DI_OK;
    }
    HRESULT SetDataFormat(InputDeviceKind format) override {
        return format == kind_ ? DI_OK : DIERR_INVALIDPARAM;
    }
    // Keyboard only, at most kMaxBufferedEvents; the size is cleared again when the keyboard is
    // released.
    HRESULT SetBufferSize(DWORD events) override {
        if (kind_ != InputDeviceKind::Keyboard || events > kMaxBufferedEvents)
            return DIERR_INVALIDPARAM;
        gInput.bufferSize = events;
        return DI_OK;
    }
    // Fails with DIERR_INPUTLOST while the window is unfocused; the caller must try again after
    // focus returns.
    HRESULT Acquire() override {
        if (gInput.focusLost) return DIERR_INPUTLOST;
        if (kind_ == InputDeviceKind::Keyboard) {
            gInput.keyboardAcquired = true;
        } else {
            gInput.mouseAcquired = true;
            // An exclusive mouse belongs to the game alone: hidden and unbounded.
            if (exclusive_) SDL_SetRelativeMouseMode(SDL_TRUE);
        }
        return DI_OK;
    }
    // Unacquiring the keyboard discards every queued event.
    HRESULT Unacquire() override {
        if (kind_ == InputDeviceKind::Keyboard) {
            gInput.keyboardAcquired = false;
            gInput.eventCount = 0;
        } else {
            gInput.mouseAcquired = false;
            if (exclusive_) SDL_SetRelativeMouseMode(SDL_FALSE);
        }
        return DI_OK;
    }
    // Record size and flags are ignored. A null data with a count drains that many events without
    // copying. Example: 5 queued and *count 3 copies the oldest 3, moves the other 2 to the front
    // and leaves eventCount 2.
    HRESULT GetDeviceData(DWORD, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD) override {
        if (kind_ != InputDeviceKind::Keyboard || !count) return DIERR_INVALIDPARAM;
        if (Lost()) {
            *count = 0;
            return gInput.focusLost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
        }
        const DWORD taken = *count < gInput.eventCount ? *count : gInput.eventCount;
        if (data) std::memcpy(data, gInput.events, taken * sizeof(DIDEVICEOBJECTDATA));
        std::memmove(gInput.events, gInput.events + taken,
                     (gInput.eventCount - taken) * sizeof(DIDEVICEOBJECTDATA));
        gInput.eventCount -= taken;
        *count = taken;
        return DI_OK;
    }
    // The keyboard needs a size of exactly 256 bytes. A mouse read consumes the clicks and summed
    // motion, so a second read in the same frame sees zero motion.
    HRESULT GetDeviceState(DWORD size, void* state) override {
        if (!state) return DIERR_INVALIDPARAM;
        if (Lost()) return gInput.focusLost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
        if (kind_ == InputDeviceKind::Keyboard) {
            if (size != sizeof gInput.keys) return DIERR_INVALIDPARAM;
            std::memcpy(state, gInput.keys, sizeof gInput.keys);
            return DI_OK;
        }
        if (size != sizeof(DIMOUSESTATE)) return DIERR_INVALIDPARAM;
        DIMOUSESTATE mouse = {gInput.dx, gInput.dy, gInput.dz, {}};
        // A button shows down if held now or pressed at any point since the last read.
        for (int b = 0; b < 4; ++b) mouse.rgbButtons[b] = gInput.buttons[b] | gInput.clicked[b];
        std::memset(gInput.clicked, 0, sizeof gInput.clicked);
        std::memcpy(state, &mouse, sizeof mouse);
        gInput.dx = gInput.dy = gInput.dz = 0;
        return DI_OK;
    }
    // Unacquires first so an exclusive mouse leaves relative mode; the object is deleted and its
    // pointer must not be used again.
    void Release() override {
        Unacquire();
        if (kind_ == InputDeviceKind::Keyboard) gInput.bufferSize = 0;
        delete this;
    }

private:
    // Acquisition is per kind in gInput, not per object, so any device of a kind can unacquire all
    // devices of that kind.
    bool Lost() const {
        const bool acquired =
            kind_ == InputDeviceKind::Keyboard ? gInput.keyboardAcquired : gInput.mouseAcquired;
        return !acquired || gInput.focusLost;
    }

    InputDeviceKind kind_;
    bool exclusive_ = false;
};

class DirectInput final : public IDirectInput8 {
public:
    // The caller owns the new device and frees it with its Release.
    HRESULT CreateDevice(InputDeviceKind kind, IDirectInputDevice8** device) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = new Device(kind);
        return DI_OK;
    }
    void Release() override { delete this; }
};

// Writes the window ID through the key member, which shares its leading fields with the motion,
// wheel and button events, so the event is addressed to the game window.
void Push(SDL_Event& event) {
    if (HWND window = GameWindow()) event.key.windowID = SDL_GetWindowID(SdlWindowOf(window));
    SDL_PushEvent(&event);
}

}  // namespace

// Versions below 0x0800 are refused, and a failed PlatformInit gives E_FAIL before any listener is
// registered.
HRESULT DirectInput8Create(HINSTANCE, DWORD version, IDirectInput8** input) {
    if (!input || version < 0x0800) return DIERR_INVALIDPARAM;
    if (!PlatformInit()) return E_FAIL;
    StartListening();
    *input = new DirectInput;
    return DI_OK;
}

// Only Caps Lock is answered: 1 while on; every other key gives 0.
short GetKeyState(int virtualKey) {
    if (virtualKey == VK_CAPITAL) return gInput.capsLock ? 1 : 0;
    return 0;
}

void InjectKey(BYTE keyCode, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = ScancodeOf(keyCode);
    Push(event);
}

void InjectMouseMotion(int dx, int dy) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    Push(event);
}

// xrel and yrel stay 0, so this moves no accumulated mouse motion; it carries the absolute
// position alone.
void InjectMousePosition(int x, int y) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

// Each notch becomes 120 in dz once OnEvent handles it.
void InjectMouseWheel(int notches) {
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    Push(event);
}

// Button 0 is left, 1 right, 2 middle and 3 X1, matching rgbButtons; any other index is ignored.
void InjectMouseButton(int button, bool down) {
    static const Uint8 kButtons[4] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE,
                                      SDL_BUTTON_X1};
    if (button < 0 || button > 3) return;
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = kButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    Push(event);
}

void PumpInputEvents() {
    MSG msg;
    // Pumping fills the queue; keep the window's messages for the loop.
    PeekMessageA(&msg, false);
}
