#pragma once
// Game controllers (SDL's game controller API), plugged in and out at any
// time. The game sees one pad: the first one connected that is still there.

#include <cstdint>

#include "platform/win_types.h"

// Buttons in the standard controller layout (A bottom, B right, X left, Y top).
enum class PadButton : int {
    kA,
    kB,
    kX,
    kY,
    kBack,
    kGuide,
    kStart,
    kLeftStick,
    kRightStick,
    kLeftShoulder,
    kRightShoulder,
    kUp,
    kDown,
    kLeft,
    kRight,
};
constexpr int kPadButtonCount = 15;

constexpr DWORD PadBit(PadButton button) {
    return 1u << static_cast<int>(button);
}

struct GamepadState {
    bool connected = false;
    // Sticks -32768..32767 (y grows downward), triggers 0..32767.
    int16_t leftX = 0, leftY = 0;
    int16_t leftTrigger = 0, rightTrigger = 0;
    DWORD buttons = 0;  // PadBit set while held
    DWORD pressed = 0;  // went down since the last read, even when let go again
};

// Starts listening for controllers; false (with SDL's reason on stderr) when
// the system has no controller support: the game then simply has no pad.
bool GamepadInit();
void GamepadShutdown();
// The pad as the window system reported it up to the last pump of events.
// While the window is in the background the pad reads as released.
void ReadGamepad(GamepadState* state);
// Strength 0..65535 for each motor for the given time; nothing on a pad
// without motors or with no pad.
void RumbleGamepad(WORD lowFrequency, WORD highFrequency, DWORD milliseconds);

// Test hooks: a virtual controller plugged in and driven through the same
// event path a real one takes. Axes and buttons use the orders above (axes:
// left x, left y, right x, right y, left trigger, right trigger).
bool AttachVirtualGamepad();
void DetachVirtualGamepad();
void SetVirtualGamepadAxis(int axis, int16_t value);
void SetVirtualGamepadButton(PadButton button, bool down);
// Rumble requests the virtual pad received since attaching.
int VirtualGamepadRumbles();
