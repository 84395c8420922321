#pragma once
// The keyboard and mouse as the game asks about them: read once a frame,
// then queried for held keys, keys pressed this frame, buttons and typed text.

#include "platform/dinput8.h"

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

private:
    bool ShiftHeldAt(DWORD index) const;
    bool Fail(const char* step);
};

// The one input system (defined by the frame).
extern InputSystem gInputSystem;
