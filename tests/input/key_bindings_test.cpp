/*
 * Checks KeyBindings, a two-slot key map for driving actions: its defaults, save and load through
 * controls.ini, the warnings a broken file raises, the rules by which Bind swaps or refuses, and
 * the Held and Pressed queries. Warnings are captured by swapping the data warning sink for the
 * lifetime of a Warnings object, with gWarnings carrying the vector the plain callback writes to.
 * After each broken load the test also asserts that no key drives two actions.
 */
#include "input/key_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_warning.h"
#include "support/temp_dir.h"

namespace {

// Null outside a Warnings scope, when CollectWarning drops every message.
std::vector<std::string>* gWarnings = nullptr;

void CollectWarning(const char* message) {
    if (gWarnings) gWarnings->push_back(message);
}

// Collects the warnings of one load.
class Warnings {
public:
    // The sink is replaced before gWarnings is set and restored before it is cleared, so the
    // previous sink is back once the object leaves scope.
    Warnings() : previous_(SetDataWarningSink(CollectWarning)) { gWarnings = &lines; }
    ~Warnings() {
        SetDataWarningSink(previous_);
        gWarnings = nullptr;
    }
    std::vector<std::string> lines;

private:
    DataWarningSink previous_;
};

// Slot 0 of each action holds the game's key and slot 1 is empty for every action; the gamepad is
// on and the dead zone at its default.
TEST(KeyBindings, DefaultsAreTheGamesOwnKeys) {
    const KeyBindings keys = KeyBindings::Defaults();
    EXPECT_EQ(keys.Key(DriveAction::kSteerLeft, 0), DIK_LEFT);
    EXPECT_EQ(keys.Key(DriveAction::kSteerRight, 0), DIK_RIGHT);
    EXPECT_EQ(keys.Key(DriveAction::kThrottle, 0), DIK_UP);
    EXPECT_EQ(keys.Key(DriveAction::kBrake, 0), DIK_DOWN);
    EXPECT_EQ(keys.Key(DriveAction::kFullBrake, 0), DIK_SPACE);
    EXPECT_EQ(keys.Key(DriveAction::kReset, 0), DIK_R);
    EXPECT_EQ(keys.Key(DriveAction::kCamera, 0), DIK_C);
    EXPECT_EQ(keys.Key(DriveAction::kPause, 0), DIK_ESCAPE);
    for (int a = 0; a < kDriveActionCount; ++a)
        EXPECT_EQ(keys.Key(static_cast<DriveAction>(a), 1), kNoKey);
    EXPECT_TRUE(keys.gamepad);
    EXPECT_EQ(keys.deadZone, kDefaultDeadZone);
}

TEST(KeyBindings, SaveAndLoadKeepEveryKeyAndSetting) {
    ScopedGameDir dir;
    KeyBindings keys = KeyBindings::Defaults();
    ASSERT_EQ(keys.Bind(DriveAction::kThrottle, 0, DIK_W), BindResult::kBound);
    // Up is free again once Throttle's slot 0 moved to W, so slot 1 takes it as a plain bind.
    ASSERT_EQ(keys.Bind(DriveAction::kThrottle, 1, DIK_UP), BindResult::kBound);
    ASSERT_EQ(keys.Bind(DriveAction::kBrake, 0, DIK_S), BindResult::kBound);
    ASSERT_EQ(keys.Bind(DriveAction::kSteerLeft, 1, DIK_NUMPAD4), BindResult::kBound);
    ASSERT_EQ(keys.Bind(DriveAction::kReset, 1, DIK_EQUALS), BindResult::kBound);
    ASSERT_EQ(keys.Bind(DriveAction::kCamera, 1, DIK_BACKSLASH), BindResult::kBound);
    keys.gamepad = false;
    keys.deadZone = 40;
    // Saving leaves no controls.ini.tmp beside the file.
    ASSERT_TRUE(SaveKeyBindings(kControlsFile, keys));
    EXPECT_FALSE(dir.Exists("controls.ini.tmp"));

    KeyBindings loaded;
    Warnings warnings;
    // A clean load returns true with no warning and equals the saved bindings, including the
    // gamepad off and dead zone 40.
    EXPECT_TRUE(LoadKeyBindings(kControlsFile, &loaded));
    EXPECT_TRUE(warnings.lines.empty());
    EXPECT_TRUE(loaded == keys);
    EXPECT_EQ(loaded.Key(DriveAction::kThrottle, 1), DIK_UP);
    // Keys are written by name, one Name=Value line each.
    EXPECT_NE(dir.ReadFile("controls.ini").find("Throttle=W\n"), std::string::npos);
}

// A missing file is not an error: the bindings become the defaults, overwriting the gamepad flag
// set above, and nothing is warned.
TEST(KeyBindings, AMissingFileGivesTheDefaultsQuietly) {
    ScopedGameDir dir;
    KeyBindings keys;
    keys.gamepad = false;
    Warnings warnings;
    EXPECT_TRUE(LoadKeyBindings(kControlsFile, &keys));
    EXPECT_TRUE(keys == KeyBindings::Defaults());
    EXPECT_TRUE(warnings.lines.empty());
}

// Each case writes one file and loads it into fresh bindings. A broken file makes the load return
// false, and its first warning names controls.ini and the problem. The bad value is dropped and
// the default kept, as with Camera=Up, where Up is the throttle's default. Lines after a bad one
// are still read, so Gamepad=0 applies after a bad dead zone, while a 200000-byte file is refused
// whole. Spaces, CR line ends and a lower-case key name pass without a warning.
TEST(KeyBindings, BrokenFilesWarnAndKeepDefaultsWhereBroken) {
    struct Case {
        const char* what;
        std::string text;
        const char* warning;  // part of the warning line
        DriveAction action;   // checked: its first key afterwards
        BYTE key;
        bool gamepad;
    };
    const Case cases[] = {
        {"an unknown key name", "Throttle=Banana\n", "unknown key", DriveAction::kThrottle, DIK_UP,
         true},
        {"a first key of None", "Brake=None\n", "needs a key", DriveAction::kBrake, DIK_DOWN, true},
        {"Esc on a driving action", "Reset=Esc\n", "cannot take Esc", DriveAction::kReset, DIK_R,
         true},
        {"one key on two actions", "Throttle=W\nBrake=W\n", "two actions", DriveAction::kThrottle,
         DIK_UP, true},
        {"a default key taken by another action", "Camera=Up\n", "two actions",
         DriveAction::kCamera, DIK_C, true},
        {"no equals sign", "Throttle W\nBrake=S\n", "no Name=Value", DriveAction::kBrake, DIK_S,
         true},
        {"an unknown setting, the rest read", "Turbo=X\nThrottle=W\n", "no setting",
         DriveAction::kThrottle, DIK_W, true},
        {"a gamepad value out of range", "Gamepad=7\n", "Gamepad should be", DriveAction::kPause,
         DIK_ESCAPE, true},
        {"a dead zone out of range", "DeadZone=100\nGamepad=0\n", "DeadZone should be",
         DriveAction::kPause, DIK_ESCAPE, false},
        {"binary junk", std::string("\x01\xff\x00=\x80\n\xfe", 7), "", DriveAction::kThrottle,
         DIK_UP, true},
        {"a huge line", std::string(20000, 'x') + "=" + std::string(20000, 'y'), "no setting",
         DriveAction::kThrottle, DIK_UP, true},
        {"larger than any controls file", std::string(200000, ';'), "cannot be read",
         DriveAction::kSteerLeft, DIK_LEFT, true},
        {"windows line ends and blanks", "  Throttle = W \r\nSteerLeft=a\r\n", nullptr,
         DriveAction::kSteerLeft, DIK_A, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedGameDir dir;
        dir.WriteFile("controls.ini", c.text);
        KeyBindings keys;
        Warnings warnings;
        const bool clean = LoadKeyBindings(kControlsFile, &keys);
        EXPECT_EQ(keys.Key(c.action, 0), c.key);
        EXPECT_EQ(keys.gamepad, c.gamepad);
        // A null warning marks a case that must load cleanly.
        if (!c.warning) {
            EXPECT_TRUE(clean);
            EXPECT_TRUE(warnings.lines.empty());
            continue;
        }
        EXPECT_FALSE(clean);
        ASSERT_FALSE(warnings.lines.empty());
        EXPECT_NE(warnings.lines[0].find("controls.ini"), std::string::npos) << warnings.lines[0];
        // An empty warning, as in the binary case, matches any line.
        EXPECT_NE(warnings.lines[0].find(c.warning), std::string::npos) << warnings.lines[0];
        // Whatever was read, no key is left driving two actions.
        for (int a = 0; a < kDriveActionCount; ++a) {
            for (int s = 0; s < kKeysPerAction; ++s) {
                const BYTE key = keys.keys[a][s];
                DriveAction owner;
                int slot = 0;
                if (key == kNoKey) continue;
                ASSERT_TRUE(keys.Find(key, &owner, &slot));
                EXPECT_EQ(static_cast<int>(owner), a);
                EXPECT_EQ(slot, s);
            }
        }
    }
}

// Bind swaps when the key sits on another action and the swap keeps every first key: Right on
// SteerLeft swaps with SteerRight. It refuses a second slot taking another action's first key, Esc
// on anything but the pause, and any swap that would hand Esc away. The pause may move to P and
// back, after which P binds to Throttle plainly.
TEST(KeyBindings, BindSwapsWithTheOtherActionOrRefuses) {
    KeyBindings keys = KeyBindings::Defaults();
    // Right already steers right: the two actions swap keys.
    EXPECT_EQ(keys.Bind(DriveAction::kSteerLeft, 0, DIK_RIGHT), BindResult::kSwapped);
    EXPECT_EQ(keys.Key(DriveAction::kSteerLeft, 0), DIK_RIGHT);
    EXPECT_EQ(keys.Key(DriveAction::kSteerRight, 0), DIK_LEFT);
    EXPECT_EQ(keys.Bind(DriveAction::kSteerLeft, 0, DIK_RIGHT), BindResult::kUnchanged);
    // A second key that is someone's first would leave that action with none.
    EXPECT_EQ(keys.Bind(DriveAction::kReset, 1, DIK_C), BindResult::kRefused);
    EXPECT_EQ(keys.Key(DriveAction::kCamera, 0), DIK_C);
    // Esc belongs to the pause alone; the pause may swap it for another key.
    EXPECT_EQ(keys.Bind(DriveAction::kThrottle, 0, DIK_ESCAPE), BindResult::kRefused);
    EXPECT_EQ(keys.Bind(DriveAction::kCamera, 0, DIK_ESCAPE), BindResult::kRefused);
    EXPECT_EQ(keys.Bind(DriveAction::kPause, 0, DIK_P), BindResult::kBound);
    EXPECT_EQ(keys.Bind(DriveAction::kPause, 0, DIK_ESCAPE), BindResult::kBound);
    EXPECT_EQ(keys.Bind(DriveAction::kThrottle, 0, DIK_P), BindResult::kBound);
    // The pause taking the camera's key would hand Esc to the camera: refused.
    EXPECT_EQ(keys.Bind(DriveAction::kPause, 0, DIK_C), BindResult::kRefused);
    EXPECT_EQ(keys.Key(DriveAction::kCamera, 0), DIK_C);
    // Second keys may be cleared, first keys never.
    EXPECT_EQ(keys.Bind(DriveAction::kBrake, 1, DIK_S), BindResult::kBound);
    // kNoKey clears slot 1 only; slot 0 must keep a key, and slot index 2 is refused.
    EXPECT_EQ(keys.Bind(DriveAction::kBrake, 1, kNoKey), BindResult::kBound);
    EXPECT_EQ(keys.Bind(DriveAction::kBrake, 0, kNoKey), BindResult::kRefused);
    EXPECT_EQ(keys.Bind(DriveAction::kBrake, 2, DIK_S), BindResult::kRefused);
    // A code no keyboard sends is no key.
    EXPECT_EQ(keys.Bind(DriveAction::kBrake, 1, 0xFF), BindResult::kRefused);
}

// Held tests the 0x80 bit of each of the action's keys in the state array. Pressed scans the first
// count events for a key-down of either key, so C going down counts only when count is 2.
TEST(KeyBindings, HeldAndPressedSeeEitherKeyOfTheAction) {
    KeyBindings keys = KeyBindings::Defaults();
    ASSERT_EQ(keys.Bind(DriveAction::kReset, 1, DIK_F), BindResult::kBound);
    BYTE states[256] = {};
    states[DIK_F] = 0x80;
    EXPECT_TRUE(keys.Held(states, DriveAction::kReset));
    EXPECT_FALSE(keys.Held(states, DriveAction::kCamera));
    const DIDEVICEOBJECTDATA events[2] = {{DIK_R, 0x00, 0, 0, 0}, {DIK_C, 0x80, 0, 0, 0}};
    EXPECT_FALSE(keys.Pressed(events, 2, DriveAction::kReset));  // R went up only
    EXPECT_TRUE(keys.Pressed(events, 2, DriveAction::kCamera));
    EXPECT_FALSE(keys.Pressed(events, 1, DriveAction::kCamera));
}

// Every code from 1 to 255 that has a name parses back to itself, and more than 100 codes have
// names. Lower-case "space" reads as Space, and an empty name is refused.
TEST(KeyBindings, EveryKeyNameReadsBackAsItsKey) {
    int named = 0;
    for (int code = 1; code < 256; ++code) {
        const char* name = KeyName(static_cast<BYTE>(code));
        if (!name) continue;
        ++named;
        BYTE back = 0;
        ASSERT_TRUE(KeyFromName(name, &back)) << name;
        EXPECT_EQ(back, code) << name;
    }
    EXPECT_GT(named, 100);
    BYTE key = 0;
    EXPECT_TRUE(KeyFromName("space", &key));
    EXPECT_EQ(key, DIK_SPACE);
    EXPECT_FALSE(KeyFromName("", &key));
}

}  // namespace
