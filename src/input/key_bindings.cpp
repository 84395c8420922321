/*
 * Holds the player's driving controls: two key slots per drive action, plus a gamepad switch and a
 * dead zone, read from and written to a Name=Value text file. kActions gives each action its file
 * name, display name and default keys, and kKeyNames maps DirectInput key codes to the names that
 * the file and the screens use. LoadKeyBindings starts from the defaults and applies each line
 * through ApplyLine. It falls back to the defaults as a whole when two slots end up sharing a key.
 * Bind keeps that no-shared-key rule during play by swapping keys between places.
 */
#include "input/key_bindings.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/log_file.h"
#include "data/data_file.h"
#include "data/data_warning.h"
#include "platform/files.h"

// Set to the defaults at static start-up, so input works before any controls file is loaded.
KeyBindings gKeyBindings = KeyBindings::Defaults();

namespace {

// Nothing a player writes by hand comes near this; a larger file is no controls file.
constexpr size_t kMaxControlsFileBytes = 64 * 1024;

struct ActionInfo {
    const char* fileKey;
    const char* shownName;
    BYTE defaults[kKeysPerAction];
};

// Indexed by Index(action), so the rows must stay in DriveAction order and number
// kDriveActionCount.
const ActionInfo kActions[kDriveActionCount] = {
    {"SteerLeft", "Steer Left", {DIK_LEFT, kNoKey}},
    {"SteerRight", "Steer Right", {DIK_RIGHT, kNoKey}},
    {"Throttle", "Accelerate", {DIK_UP, kNoKey}},
    {"Brake", "Brake", {DIK_DOWN, kNoKey}},
    {"FullBrake", "Full Brake", {DIK_SPACE, kNoKey}},
    {"Reset", "Back on Road", {DIK_R, kNoKey}},
    {"Camera", "Camera", {DIK_C, kNoKey}},
    {"Pause", "Pause", {DIK_ESCAPE, kNoKey}},
};

struct KeyNameEntry {
    BYTE key;
    const char* name;
};

// KeyName returns the first entry with a matching code, and KeyFromName the first with a matching
// name. A code not listed here gets a null name, so KeyAllowedFor refuses it and it cannot be
// bound.
const KeyNameEntry kKeyNames[] = {
    {DIK_ESCAPE, "Esc"},
    {DIK_1, "1"},
    {DIK_2, "2"},
    {DIK_3, "3"},
    {DIK_4, "4"},
    {DIK_5, "5"},
    {DIK_6, "6"},
    {DIK_7, "7"},
    {DIK_8, "8"},
    {DIK_9, "9"},
    {DIK_0, "0"},
    {DIK_MINUS, "-"},
    {DIK_EQUALS, "="},
    {DIK_BACK, "Backspace"},
    {DIK_TAB, "Tab"},
    {DIK_Q, "Q"},
    {DIK_W, "W"},
    {DIK_E, "E"},
    {DIK_R, "R"},
    {DIK_T, "T"},
    {DIK_Y, "Y"},
    {DIK_U, "U"},
    {DIK_I, "I"},
    {DIK_O, "O"},
    {DIK_P, "P"},
    {DIK_LBRACKET, "["},
    {DIK_RBRACKET, "]"},
    {DIK_RETURN, "Enter"},
    {DIK_LCONTROL, "Left Ctrl"},
    {DIK_A, "A"},
    {DIK_S, "S"},
    {DIK_D, "D"},
    {DIK_F, "F"},
    {DIK_G, "G"},
    {DIK_H, "H"},
    {DIK_J, "J"},
    {DIK_K, "K"},
    {DIK_L, "L"},
    {DIK_SEMICOLON, ";"},
    {DIK_APOSTROPHE, "'"},
    {DIK_GRAVE, "`"},
    {DIK_LSHIFT, "Left Shift"},
    {DIK_BACKSLASH, "\\"},
    {DIK_Z, "Z"},
    {DIK_X, "X"},
    {DIK_C, "C"},
    {DIK_V, "V"},
    {DIK_B, "B"},
    {DIK_N, "N"},
    {DIK_M, "M"},
    {DIK_COMMA, ","},
    {DIK_PERIOD, "."},
    {DIK_SLASH, "/"},
    {DIK_RSHIFT, "Right Shift"},
    {DIK_MULTIPLY, "Num *"},
    {DIK_LMENU, "Left Alt"},
    {DIK_SPACE, "Space"},
    {DIK_CAPITAL, "Caps Lock"},
    {DIK_F1, "F1"},
    {DIK_F2, "F2"},
    {DIK_F3, "F3"},
    {DIK_F4, "F4"},
    {DIK_F5, "F5"},
    {DIK_F6, "F6"},
    {DIK_F7, "F7"},
    {DIK_F8, "F8"},
    {DIK_F9, "F9"},
    {DIK_F10, "F10"},
    {DIK_NUMLOCK, "Num Lock"},
    {DIK_SCROLL, "Scroll Lock"},
    {DIK_NUMPAD7, "Num 7"},
    {DIK_NUMPAD8, "Num 8"},
    {DIK_NUMPAD9, "Num 9"},
    {DIK_SUBTRACT, "Num -"},
    {DIK_NUMPAD4, "Num 4"},
    {DIK_NUMPAD5, "Num 5"},
    {DIK_NUMPAD6, "Num 6"},
    {DIK_ADD, "Num +"},
    {DIK_NUMPAD1, "Num 1"},
    {DIK_NUMPAD2, "Num 2"},
    {DIK_NUMPAD3, "Num 3"},
    {DIK_NUMPAD0, "Num 0"},
    {DIK_DECIMAL, "Num ."},
    {DIK_OEM_102, "<"},
    {DIK_F11, "F11"},
    {DIK_F12, "F12"},
    {DIK_NUMPADENTER, "Num Enter"},
    {DIK_RCONTROL, "Right Ctrl"},
    {DIK_DIVIDE, "Num /"},
    {DIK_SYSRQ, "Print Screen"},
    {DIK_RMENU, "Right Alt"},
    {DIK_PAUSE, "Pause Key"},
    {DIK_HOME, "Home"},
    {DIK_UP, "Up"},
    {DIK_PRIOR, "Page Up"},
    {DIK_LEFT, "Left"},
    {DIK_RIGHT, "Right"},
    {DIK_END, "End"},
    {DIK_DOWN, "Down"},
    {DIK_NEXT, "Page Down"},
    {DIK_INSERT, "Insert"},
    {DIK_DELETE, "Delete"},
    {DIK_LWIN, "Left Super"},
    {DIK_RWIN, "Right Super"},
    {DIK_APPS, "Menu"},
};

int Index(DriveAction action) {
    return static_cast<int>(action);
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kKeysPerAction;
}

void Warn(const char* path, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats the message once, cut at 383 characters. It reports the message through DataWarning and,
// when the log file is open, also writes it there prefixed with the file's path.
void Warn(const char* path, const char* format, ...) {
    char detail[384];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    DataWarning(path, "%s", detail);
    if (gLogFile.IsOpen()) {
        char line[512];
        std::snprintf(line, sizeof line, "%s: %s", path, detail);
        gLogFile.Write(line);
    }
}

// Case-insensitive equality for ASCII letters; the unsigned char casts keep tolower defined for
// bytes above 127. Views of different lengths are never equal, while two empty views are.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Drops leading and trailing whitespace, including a CR left by CRLF line ends; an all-space view
// becomes empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// "Throttle" is the first key of the throttle, "Throttle2" its second.
bool FindEntry(std::string_view name, int* action, int* slot) {
    // For each action the exact name is tried before the suffixed one. For "throttle2" (size 9)
    // only the second test matches: the size is 8 + 1, the last char is '2', and the prefix
    // "throttle" equals "Throttle" ignoring case, giving slot 1.
    for (int a = 0; a < kDriveActionCount; ++a) {
        const std::string_view key = kActions[a].fileKey;
        if (SameText(name, key)) {
            *action = a, *slot = 0;
            return true;
        }
        if (name.size() == key.size() + 1 && name.back() == '2' &&
            SameText(name.substr(0, key.size()), key)) {
            *action = a, *slot = 1;
            return true;
        }
    }
    return false;
}

// Takes only plain digits, with no sign or spaces, and at most six of them, so the result stays
// below 1000000 and cannot overflow int. "07" reads as 7; an out-of-range value leaves *value
// untouched.
bool ReadWhole(std::string_view text, int low, int high, int* value) {
    if (text.empty() || text.size() > 6) return false;
    int result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
    }
    if (result < low || result > high) return false;
    *value = result;
    return true;
}

// The line's value applied to the bindings; false with a warning when it is no good.
bool ApplyLine(const char* path, int line, std::string_view name, std::string_view value,
               KeyBindings* bindings) {
    int action = 0, slot = 0;
    if (FindEntry(name, &action, &slot)) {
        BYTE key = kNoKey;
        const std::string shownName(PrintableToken(name));
        // "None" parses to kNoKey here, so an empty second slot is accepted while the next check
        // refuses it for a first slot.
        if (!KeyFromName(value, &key)) {
            Warn(path, "line %d: %s has the unknown key \"%s\"; it keeps its default", line,
                 shownName.c_str(), PrintableToken(value));
            return false;
        }
        if (slot == 0 && key == kNoKey) {
            Warn(path, "line %d: %s needs a key; it keeps its default", line, shownName.c_str());
            return false;
        }
        // Refuses Esc for any action but the pause. Clashes between lines are not checked here;
        // HasClash looks at the whole result after the last line, and a later line for the same
        // entry overwrites an earlier one.
        if (!KeyAllowedFor(static_cast<DriveAction>(action), key)) {
            Warn(path, "line %d: %s cannot take %s; it keeps its default", line, shownName.c_str(),
                 KeyName(key));
            return false;
        }
        bindings->keys[action][slot] = key;
        return true;
    }
    if (SameText(name, "Gamepad")) {
        int on = 0;
        if (!ReadWhole(value, 0, 1, &on)) {
            Warn(path, "line %d: Gamepad should be 0 or 1, not \"%s\"", line,
                 PrintableToken(value));
            return false;
        }
        bindings->gamepad = on == 1;
        return true;
    }
    if (SameText(name, "DeadZone")) {
        // ReadWhole writes deadZone only on success, so a bad value leaves the earlier one in
        // place.
        if (!ReadWhole(value, kMinDeadZone, kMaxDeadZone, &bindings->deadZone)) {
            Warn(path, "line %d: DeadZone should be %d to %d, not \"%s\"", line, kMinDeadZone,
                 kMaxDeadZone, PrintableToken(value));
            return false;
        }
        return true;
    }
    Warn(path, "line %d: \"%s\" is no setting of this file; skipped", line, PrintableToken(name));
    return false;
}

// Find returns the first place a key occurs, in action-then-slot order, so any slot that is not
// that first place holds a key already seen. Example: with Throttle=Up and Brake2=Up, at Brake
// slot 1 Find answers Throttle slot 0, so the bindings clash.
bool HasClash(const KeyBindings& bindings) {
    for (int a = 0; a < kDriveActionCount; ++a) {
        for (int s = 0; s < kKeysPerAction; ++s) {
            const BYTE key = bindings.keys[a][s];
            if (key == kNoKey) continue;
            DriveAction owner{};
            int ownerSlot = 0;
            if (!bindings.Find(key, &owner, &ownerSlot)) return true;
            if (Index(owner) != a || ownerSlot != s) return true;
        }
    }
    return false;
}

}  // namespace

KeyBindings KeyBindings::Defaults() {
    KeyBindings bindings;
    for (int a = 0; a < kDriveActionCount; ++a)
        for (int s = 0; s < kKeysPerAction; ++s) bindings.keys[a][s] = kActions[a].defaults[s];
    return bindings;
}

BYTE KeyBindings::Key(DriveAction action, int slot) const {
    if (!ValidSlot(slot)) return kNoKey;
    return keys[Index(action)][slot];
}

// keyStates is a full DirectInput keyboard state array indexed by key code, where the high bit
// 0x80 marks a key down. Either slot being down counts, and empty slots are skipped so that code 0
// is never read.
bool KeyBindings::Held(const BYTE* keyStates, DriveAction action) const {
    if (!keyStates) return false;
    for (BYTE key : keys[Index(action)])
        if (key != kNoKey && (keyStates[key] & 0x80) != 0) return true;
    return false;
}

// Looks through the frame's buffered keyboard records. A record with 0x80 set in dwData is a press
// and dwOfs holds its key code; releases are ignored.
bool KeyBindings::Pressed(const DIDEVICEOBJECTDATA* events, DWORD count, DriveAction action) const {
    if (!events) return false;
    for (DWORD i = 0; i < count; ++i) {
        if ((events[i].dwData & 0x80) == 0) continue;
        for (BYTE key : keys[Index(action)])
            if (key != kNoKey && events[i].dwOfs == key) return true;
    }
    return false;
}

// kNoKey is never found, so empty slots do not count as sharing a key.
bool KeyBindings::Find(BYTE key, DriveAction* action, int* slot) const {
    if (key == kNoKey) return false;
    for (int a = 0; a < kDriveActionCount; ++a) {
        for (int s = 0; s < kKeysPerAction; ++s) {
            if (keys[a][s] != key) continue;
            if (action) *action = static_cast<DriveAction>(a);
            if (slot) *slot = s;
            return true;
        }
    }
    return false;
}

// Binding a key already used elsewhere moves this slot's old key there. Example: with Throttle's
// first key Up and Brake's first key Down, Bind(kThrottle, 0, Down) finds Down at Brake slot 0,
// gives Brake Up and returns kSwapped.
BindResult KeyBindings::Bind(DriveAction action, int slot, BYTE key) {
    if (!ValidSlot(slot) || !KeyAllowedFor(action, key)) return BindResult::kRefused;
    BYTE& target = keys[Index(action)][slot];
    if (target == key) return BindResult::kUnchanged;
    // Clearing is only for a second slot; a first slot must always hold a key.
    if (key == kNoKey) {
        if (slot == 0) return BindResult::kRefused;
        target = kNoKey;
        return BindResult::kBound;
    }
    DriveAction other;
    int otherSlot = 0;
    if (!Find(key, &other, &otherSlot)) {
        target = key;
        return BindResult::kBound;
    }
    // The other place takes this slot's old key, which must suit it.
    const BYTE old = target;
    // Refused when the swap would empty the other action's first slot, or hand it a key it may not
    // take, such as Esc moving off the pause; nothing changes then.
    if ((old == kNoKey && otherSlot == 0) || !KeyAllowedFor(other, old))
        return BindResult::kRefused;
    keys[Index(other)][otherSlot] = old;
    target = key;
    return BindResult::kSwapped;
}

bool KeyBindings::operator==(const KeyBindings& other) const {
    for (int a = 0; a < kDriveActionCount; ++a)
        for (int s = 0; s < kKeysPerAction; ++s)
            if (keys[a][s] != other.keys[a][s]) return false;
    return gamepad == other.gamepad && deadZone == other.deadZone;
}

// Esc is tested first because it does have a name in kKeyNames; every other key must be kNoKey or
// have a name.
bool KeyAllowedFor(DriveAction action, BYTE key) {
    if (key == DIK_ESCAPE) return action == DriveAction::kPause;
    return key == kNoKey || KeyName(key) != nullptr;
}

const char* ActionName(DriveAction action) {
    return kActions[Index(action)].shownName;
}

const char* ActionKey(DriveAction action) {
    return kActions[Index(action)].fileKey;
}

const char* KeyName(BYTE key) {
    if (key == kNoKey) return "None";
    for (const KeyNameEntry& entry : kKeyNames)
        if (entry.key == key) return entry.name;
    return nullptr;
}

// The inverse of KeyName, after trimming and ignoring case: " num 4 " gives DIK_NUMPAD4 and "none"
// gives kNoKey.
bool KeyFromName(std::string_view name, BYTE* key) {
    name = Trim(name);
    if (SameText(name, "None")) {
        *key = kNoKey;
        return true;
    }
    for (const KeyNameEntry& entry : kKeyNames) {
        if (SameText(name, entry.name)) {
            *key = entry.key;
            return true;
        }
    }
    return false;
}

// Starts from the defaults, so entries that are absent or on bad lines keep them. An unreadable or
// oversized file returns false with the defaults.
bool LoadKeyBindings(const char* path, KeyBindings* bindings) {
    *bindings = KeyBindings::Defaults();
    if (!GameFileExists(path)) return true;
    std::string text;
    if (!ReadGameFile(path, &text, kMaxControlsFileBytes)) {
        Warn(path, "cannot be read (or is no controls file); the default controls are used");
        return false;
    }
    bool clean = true;
    int line = 0;
    size_t start = 0;
    // The last line need not end in '\n'. Blank and comment lines still count, so the line numbers
    // in warnings match the file.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view row = Trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        ++line;
        if (row.empty() || row.front() == ';' || row.front() == '#') continue;
        // Splits at the first '=', so "Brake==" binds the key named "=".
        const size_t equals = row.find('=');
        if (equals == std::string_view::npos) {
            Warn(path, "line %d: \"%s\" is no Name=Value line; skipped", line, PrintableToken(row));
            clean = false;
            continue;
        }
        if (!ApplyLine(path, line, Trim(row.substr(0, equals)), Trim(row.substr(equals + 1)),
                       bindings))
            clean = false;
    }
    // Checked after all lines, so a clash that arises only from combining lines still falls back
    // to the defaults.
    if (HasClash(*bindings)) {
        Warn(path, "one key drives two actions; the default controls are used");
        *bindings = KeyBindings::Defaults();
        return false;
    }
    return clean;
}

bool SaveKeyBindings(const char* path, const KeyBindings& bindings) {
    std::string text = "; Dunmarrow controls: Action=Key, Action2=a second key or None\n";
    for (int a = 0; a < kDriveActionCount; ++a) {
        const auto action = static_cast<DriveAction>(a);
        // Both Name= and Name2= are always written, so an empty second slot appears as None rather
        // than being left out.
        text += std::string(ActionKey(action)) + "=" + KeyName(bindings.keys[a][0]) + "\n";
        text += std::string(ActionKey(action)) + "2=" + KeyName(bindings.keys[a][1]) + "\n";
    }
    text += "Gamepad=" + std::to_string(bindings.gamepad ? 1 : 0) + "\n";
    // Clamped so the saved value always passes ReadWhole's range on load: a deadZone of 100 is
    // written as 90.
    text +=
        "DeadZone=" + std::to_string(std::clamp(bindings.deadZone, kMinDeadZone, kMaxDeadZone)) +
        "\n";
    return WriteDataFileAtomically(path, text);
}
