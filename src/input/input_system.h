#pragma once
// The keyboard and mouse as the game asks about them: read once a frame,
// then queried for held keys, keys pressed this frame, buttons and typed text.

#include "platform/dinput8.h"
#include "platform/gamepad.h"

constexpr DWORD kKeyEventBufferSize = 16;

class InputSystem {
public:
    IDirectInput8* directInput = nullptr;
    IDirectInputDevice8* keyboard = nullptr;
    IDirectInputDevice8* mouse = nullptr;
    BYTE keys[256] = {};
    DWORD eventCount = kKeyEventBufferSize;
    DIDEVICEOBJECTDATA events[kKeyEventBufferSize] = {};
    DIMOUSESTATE mouseState = {};
    // The pad of this frame; empty while gamepads are switched off.
    GamepadState gamepad = {};

    InputSystem() = default;
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Creates and acquires both devices; false after the failing step's error box.
    bool Init(HWND window, bool fullScreen);
    void Release();
    void SetKeyboardAcquired(bool acquired);
    void SetMouseAcquired(bool acquired);
    void ReadKeyboard();
    void ReadMouse();
    // mode 1: went down this frame; mode 2: held. Any other mode: false.
    bool KeyDown(DWORD keyCode, int mode) const;
    bool AnyKeyPressed(int mode) const;
    bool MouseButton(int button) const;
    // The character of the frame's first key event, or -1.
    int TypedChar() const;
    // The character typed by the frame's key event at index, or -1, with
    // Shift as it was held at that event: a quick typist presses several keys
    // (and lets go of Shift) within one frame.
    int TypedCharAt(DWORD index) const;

    // Once a frame after ReadKeyboard. In the menus the pad's d-pad and left
    // stick, A and B become Up/Down/Left/Right, Enter and Esc key records of
    // this frame, so the menus need nothing of their own for it.
    void ReadGamepad(bool menus);
    // The stick's steering beyond the dead zone: -1 left, 1 right, 0 none.
    int PadSteer() const;
    // Right trigger or A; left trigger or X.
    bool PadThrottle() const;
    bool PadBrake() const;
    bool PadHeld(PadButton button) const { return (gamepad.buttons & PadBit(button)) != 0; }
    bool PadPressed(PadButton button) const { return (gamepad.pressed & PadBit(button)) != 0; }
    // A short shake for a crash; repeated contacts within one shake add nothing.
    void RumbleCrash();

private:
    void AddMenuKey(BYTE key);
    int stickDirection_ = 0;  // the menu arrow the stick points at, 0 centred
    DWORD lastRumble_ = 0;
    bool ShiftHeldAt(DWORD index) const;
    bool Fail(const char* step);
};

// The one input system (defined by the frame).
extern InputSystem gInputSystem;
