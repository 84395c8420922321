#pragma once
// The player's driving keys and gamepad setting, kept in "controls.ini" beside
// game.ini. Every action has a key and an optional second key; the defaults
// are the game's own keys, so an untouched file drives as the game always did.

#include <string_view>

#include "platform/dinput8.h"

enum class DriveAction : int {
    kSteerLeft,
    kSteerRight,
    kThrottle,
    kBrake,      // brakes (reverses) only while the throttle is not held
    kFullBrake,  // brakes whatever the throttle says
    kReset,
    kCamera,
    kPause,
};
constexpr int kDriveActionCount = 8;
constexpr int kKeysPerAction = 2;
constexpr BYTE kNoKey = 0;

constexpr const char* kControlsFile = "controls.ini";
constexpr int kDefaultDeadZone = 25;  // percent of the stick's travel
constexpr int kMinDeadZone = 5;
constexpr int kMaxDeadZone = 90;

// What Bind did: the key taken from another action when it was bound there.
enum class BindResult { kBound, kUnchanged, kSwapped, kRefused };

struct KeyBindings {
    BYTE keys[kDriveActionCount][kKeysPerAction] = {};
    bool gamepad = true;
    int deadZone = kDefaultDeadZone;

    static KeyBindings Defaults();

    BYTE Key(DriveAction action, int slot) const;
    bool Held(const BYTE* keyStates, DriveAction action) const;
    // Some record of the frame pressed one of the action's keys.
    bool Pressed(const DIDEVICEOBJECTDATA* events, DWORD count, DriveAction action) const;
    // Whether the key drives some action; where, when the outputs are given.
    bool Find(BYTE key, DriveAction* action = nullptr, int* slot = nullptr) const;
    // Puts key on the action's slot. A key bound elsewhere swaps places with
    // the slot's old key; refused when that would leave an action without a
    // first key, or for a key no action may take (Esc belongs to the pause).
    BindResult Bind(DriveAction action, int slot, BYTE key);
    bool operator==(const KeyBindings& other) const;
};

// Escape is every menu's way back, so only the pause may have it.
bool KeyAllowedFor(DriveAction action, BYTE key);
const char* ActionName(DriveAction action);
// The action's name in the file ("SteerLeft").
const char* ActionKey(DriveAction action);
// A readable key name ("Left", "Space", "A", "Num 4"); "None" for kNoKey and
// null for a code the game does not know.
const char* KeyName(BYTE key);
// The code of a name as KeyName writes it (any case); false when unknown.
bool KeyFromName(std::string_view name, BYTE* key);

// Reads the file; a missing file gives the defaults quietly. A broken line is
// warned about (log and stderr) and its entry keeps the default; a file whose
// keys clash gives the defaults altogether. False when anything was wrong.
bool LoadKeyBindings(const char* path, KeyBindings* bindings);
// Atomically; false (reported) when the file could not be written.
bool SaveKeyBindings(const char* path, const KeyBindings& bindings);

// The bindings the game drives with.
extern KeyBindings gKeyBindings;
