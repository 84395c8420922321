/*
 * Wraps DirectInput's keyboard and mouse. Init creates and acquires both. Then each frame
 * ReadKeyboard fills the buffered key records and the held-key snapshot, and ReadMouse fills the
 * mouse state. ReadGamepad, called after ReadKeyboard, reads the pad and in the menus appends
 * synthetic key records to the same buffer. The query methods only read this stored frame state.
 * Typed characters come from a key table, with Shift replayed record by record so several keys
 * typed in one frame each get the right case.
 */
#include "input/input_system.h"

#include <cstdlib>

#include "input/key_bindings.h"
#include "platform/system.h"

namespace {

struct CharacterKey {
    BYTE key;
    char plain;
    char shifted;
};

// 48 keys; letters and the semicolon also follow Caps Lock.
const CharacterKey kCharacters[] = {
    {DIK_0, '0', ')'},           {DIK_1, '1', '!'},          {DIK_2, '2', '"'},
    {DIK_3, '3', '#'},           {DIK_4, '4', '$'},          {DIK_5, '5', '%'},
    {DIK_6, '6', '^'},           {DIK_7, '7', '&'},          {DIK_8, '8', '*'},
    {DIK_9, '9', '('},           {DIK_MINUS, '-', '_'},      {DIK_EQUALS, '=', '+'},
    {DIK_A, 'a', 'A'},           {DIK_B, 'b', 'B'},          {DIK_C, 'c', 'C'},
    {DIK_D, 'd', 'D'},           {DIK_E, 'e', 'E'},          {DIK_F, 'f', 'F'},
    {DIK_G, 'g', 'G'},           {DIK_H, 'h', 'H'},          {DIK_I, 'i', 'I'},
    {DIK_J, 'j', 'J'},           {DIK_K, 'k', 'K'},          {DIK_L, 'l', 'L'},
    {DIK_M, 'm', 'M'},           {DIK_N, 'n', 'N'},          {DIK_O, 'o', 'O'},
    {DIK_P, 'p', 'P'},           {DIK_Q, 'q', 'Q'},          {DIK_R, 'r', 'R'},
    {DIK_S, 's', 'S'},           {DIK_T, 't', 'T'},          {DIK_U, 'u', 'U'},
    {DIK_V, 'v', 'V'},           {DIK_W, 'w', 'W'},          {DIK_X, 'x', 'X'},
    {DIK_Y, 'y', 'Y'},           {DIK_Z, 'z', 'Z'},          {DIK_SEMICOLON, ';', ':'},
    {DIK_APOSTROPHE, '\'', '"'}, {DIK_BACKSLASH, '\\', '|'}, {DIK_SLASH, '/', '?'},
    {DIK_SPACE, ' ', ' '},       {DIK_LBRACKET, '[', '{'},   {DIK_RBRACKET, ']', '}'},
    {DIK_COMMA, ',', '<'},       {DIK_PERIOD, '.', '>'},     {DIK_GRAVE, '`', '~'},
};

constexpr int kStickTravel = 32767;
// The stick moves the menu focus only when clearly pushed, whatever the dead zone.
constexpr int kMenuStickPercent = 50;
constexpr int kTriggerPercent = 30;
constexpr DWORD kCrashRumbleMs = 180;

bool Beyond(int value, int percent) {
    // With percent 50 the bound is 32767 * 50 = 1638350, so a value must reach 16384; the products
    // stay well inside int.
    return value * 100 > kStickTravel * percent;
}

bool FollowsCapsLock(const CharacterKey& entry) {
    return (entry.plain >= 'a' && entry.plain <= 'z') || entry.key == DIK_SEMICOLON;
}

}  // namespace

InputSystem::~InputSystem() {
    Release();
}

bool InputSystem::Fail(const char* step) {
    // Returns false so Init can return the call directly.
    MessageBoxA(nullptr, "DirectInput Error", step, MB_OK);
    return false;
}

bool InputSystem::Init(HWND window, bool fullScreen) {
    // Objects already created when a later step fails stay held until Release or the destructor.
    if (FAILED(DirectInput8Create(nullptr, 0x0800, &directInput))) {
        directInput = nullptr;
        return Fail("DirectInput Create error");
    }
    if (FAILED(directInput->CreateDevice(InputDeviceKind::Keyboard, &keyboard))) {
        keyboard = nullptr;
        return Fail("CreateDevice error");
    }
    if (FAILED(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
        return Fail("SetCooperativeLevel error");
    if (FAILED(keyboard->SetDataFormat(InputDeviceKind::Keyboard)))
        return Fail("SetDataFormat Error");
    // The buffer size is what lets GetDeviceData return per-event records.
    if (FAILED(keyboard->SetBufferSize(kKeyEventBufferSize))) return Fail("SetBufferSize Error");
    // Acquire results go unchecked; a read that finds the input lost acquires again then.
    keyboard->Acquire();

    if (FAILED(directInput->CreateDevice(InputDeviceKind::Mouse, &mouse))) {
        mouse = nullptr;
        return Fail("CreateDevice error");
    }
    // The mouse is exclusive in full screen and shared in a window.
    const DWORD mouseLevel =
        fullScreen ? DISCL_EXCLUSIVE | DISCL_FOREGROUND : DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
    if (FAILED(mouse->SetCooperativeLevel(window, mouseLevel)))
        return Fail("SetCooperativeLevel error");
    if (FAILED(mouse->SetDataFormat(InputDeviceKind::Mouse))) return Fail("SetDataFormat Error");
    mouse->Acquire();
    // A system without controller support simply has no pad.
    GamepadInit();
    return true;
}

void InputSystem::Release() {
    // Each device is unacquired before release, and each pointer is nulled, so a second Release,
    // such as the destructor's after an explicit one, does nothing.
    if (keyboard) {
        keyboard->Unacquire();
        keyboard->Release();
        keyboard = nullptr;
    }
    if (mouse) {
        mouse->Unacquire();
        mouse->Release();
        mouse = nullptr;
    }
    if (directInput) {
        directInput->Release();
        directInput = nullptr;
    }
}

void InputSystem::SetKeyboardAcquired(bool acquired) {
    if (!keyboard) return;
    if (acquired)
        keyboard->Acquire();
    else
        keyboard->Unacquire();
}

void InputSystem::SetMouseAcquired(bool acquired) {
    if (!mouse) return;
    if (acquired)
        mouse->Acquire();
    else
        mouse->Unacquire();
}

void InputSystem::ReadKeyboard() {
    if (!keyboard) return;
    // The count goes in as the array capacity and comes back as the number of records read; flags
    // 0 removes them from the device buffer.
    eventCount = kKeyEventBufferSize;
    HRESULT hr = keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &eventCount, 0);
    // A lost device is acquired again and read once more.
    if (hr == DIERR_INPUTLOST) {
        keyboard->Acquire();
        eventCount = kKeyEventBufferSize;
        hr = keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &eventCount, 0);
    }
    // A failed read reports no events rather than a stale count.
    if (FAILED(hr)) eventCount = 0;
    // The held-key snapshot is taken after the records, with the same single retry.
    if (keyboard->GetDeviceState(sizeof keys, keys) == DIERR_INPUTLOST) {
        keyboard->Acquire();
        keyboard->GetDeviceState(sizeof keys, keys);
    }
}

void InputSystem::ReadMouse() {
    if (!mouse) return;
    if (mouse->GetDeviceState(sizeof mouseState, &mouseState) == DIERR_INPUTLOST) {
        mouse->Acquire();
        mouse->GetDeviceState(sizeof mouseState, &mouseState);
    }
}

bool InputSystem::KeyDown(DWORD keyCode, int mode) const {
    if (!keyboard) return false;
    if (mode == 1) {
        // Only press records of this frame count, pad records included; a key pressed and released
        // within the frame still counts.
        for (DWORD i = 0; i < eventCount && i < kKeyEventBufferSize; ++i) {
            if (events[i].dwOfs == keyCode && (events[i].dwData & 0x80)) return true;
        }
        return false;
    }
    // Codes of 256 or more give false rather than reading past the snapshot.
    if (mode == 2) return keyCode < 256 && (keys[keyCode] & 0x80) != 0;
    return false;
}

bool InputSystem::AnyKeyPressed(int mode) const {
    if (!keyboard || mode != 1) return false;
    for (DWORD i = 0; i < eventCount && i < kKeyEventBufferSize; ++i) {
        // Records with offset 0 are skipped.
        if (events[i].dwOfs != 0 && (events[i].dwData & 0x80)) return true;
    }
    return false;
}

bool InputSystem::MouseButton(int button) const {
    // DIMOUSESTATE holds four buttons, 0 to 3.
    if (!mouse || button < 0 || button > 3) return false;
    return mouseState.rgbButtons[button] != 0;
}

int InputSystem::TypedChar() const {
    return TypedCharAt(0);
}

bool InputSystem::ShiftHeldAt(DWORD index) const {
    const DWORD count = eventCount < kKeyEventBufferSize ? eventCount : kKeyEventBufferSize;
    bool held = false;
    for (const BYTE shiftKey : {DIK_LSHIFT, DIK_RSHIFT}) {
        // Held at the start of the frame: the opposite of its first event this
        // frame, or the state now when it has none.
        bool down = (keys[shiftKey] & 0x80) != 0;
        for (DWORD i = 0; i < count; ++i) {
            if (events[i].dwOfs != shiftKey) continue;
            down = !(events[i].dwData & 0x80);
            break;
        }
        // Example: Shift up at the start, then records Left Shift down, A down, Left Shift up, B
        // down. The snapshot says up, but the first Shift record is a press, so Shift began up;
        // replaying record 0 before index 1 gives A, and records 0 and 2 before index 3 give b.
        for (DWORD i = 0; i < index && i < count; ++i) {
            if (events[i].dwOfs == shiftKey) down = (events[i].dwData & 0x80) != 0;
        }
        held = held || down;
    }
    return held;
}

int InputSystem::TypedCharAt(DWORD index) const {
    if (!keyboard || index >= eventCount || index >= kKeyEventBufferSize) return -1;
    const DIDEVICEOBJECTDATA& event = events[index];
    if (!(event.dwData & 0x80)) return -1;
    for (const CharacterKey& entry : kCharacters) {
        if (entry.key != event.dwOfs) continue;
        const bool shift = ShiftHeldAt(index);
        if (FollowsCapsLock(entry)) {
            // Any nonzero Caps Lock state counts as on, and it inverts Shift for these keys: with
            // it on, Shift gives the plain character.
            const bool caps = GetKeyState(VK_CAPITAL) != 0;
            // The cast through unsigned char keeps the result non-negative, apart from -1.
            return static_cast<unsigned char>(caps != shift ? entry.shifted : entry.plain);
        }
        return static_cast<unsigned char>(shift ? entry.shifted : entry.plain);
    }
    return -1;
}

void InputSystem::ReadGamepad(bool menus) {
    ::ReadGamepad(&gamepad);
    // With gamepads switched off the state is emptied, so every pad query reads nothing.
    if (!gKeyBindings.gamepad) gamepad = GamepadState{};
    if (!menus) {
        // Cleared outside the menus, so a stick already pushed when they open still gives one key.
        stickDirection_ = 0;
        return;
    }
    int direction = 0;
    const int x = gamepad.leftX, y = gamepad.leftY;
    // Later tests override earlier ones and vertical ties win: x 20000 with y 20000 gives Down,
    // since Right needs x strictly greater than |y|.
    if (Beyond(-y, kMenuStickPercent) && -y >= std::abs(x)) direction = DIK_UP;
    if (Beyond(y, kMenuStickPercent) && y >= std::abs(x)) direction = DIK_DOWN;
    if (Beyond(-x, kMenuStickPercent) && -x > std::abs(y)) direction = DIK_LEFT;
    if (Beyond(x, kMenuStickPercent) && x > std::abs(y)) direction = DIK_RIGHT;
    // Only a change of direction adds a key, so a stick held one way gives one key per push, not
    // one per frame.
    if (direction != 0 && direction != stickDirection_) AddMenuKey(static_cast<BYTE>(direction));
    stickDirection_ = direction;
    const struct {
        PadButton button;
        BYTE key;
    } kMenuButtons[] = {{PadButton::kUp, DIK_UP},     {PadButton::kDown, DIK_DOWN},
                        {PadButton::kLeft, DIK_LEFT}, {PadButton::kRight, DIK_RIGHT},
                        {PadButton::kA, DIK_RETURN},  {PadButton::kB, DIK_ESCAPE}};
    for (const auto& entry : kMenuButtons)
        if (PadPressed(entry.button)) AddMenuKey(entry.key);
}

void InputSystem::AddMenuKey(BYTE key) {
    if (!keyboard) return;
    // With the buffer full the key is dropped; with one slot left only the press record fits.
    if (eventCount >= kKeyEventBufferSize) return;
    // Down and up in one frame, as a quick tap reaches the menus.
    events[eventCount++] = DIDEVICEOBJECTDATA{key, 0x80, timeGetTime(), 0, 0};
    if (eventCount < kKeyEventBufferSize)
        events[eventCount++] = DIDEVICEOBJECTDATA{key, 0x00, timeGetTime(), 0, 0};
}

int InputSystem::PadSteer() const {
    const int x = gamepad.leftX;
    const int zone = gKeyBindings.deadZone;
    // Left is tested first, so left and right together steer left; the dead zone is a percentage
    // of kStickTravel.
    if (PadHeld(PadButton::kLeft) || Beyond(-x, zone)) return -1;
    if (PadHeld(PadButton::kRight) || Beyond(x, zone)) return 1;
    return 0;
}

bool InputSystem::PadThrottle() const {
    // The trigger must exceed 30 percent of 32767, that is reach 9831.
    return PadHeld(PadButton::kA) || Beyond(gamepad.rightTrigger, kTriggerPercent);
}

bool InputSystem::PadBrake() const {
    return PadHeld(PadButton::kX) || Beyond(gamepad.leftTrigger, kTriggerPercent);
}

void InputSystem::RumbleCrash() {
    if (!gamepad.connected || !gKeyBindings.gamepad) return;
    const DWORD now = timeGetTime();
    // Unsigned subtraction stays correct across the timer's wraparound; a stored 0 means no shake
    // yet.
    if (lastRumble_ != 0 && now - lastRumble_ < kCrashRumbleMs) return;
    lastRumble_ = now;
    RumbleGamepad(0x9000, 0x6000, kCrashRumbleMs);
}
