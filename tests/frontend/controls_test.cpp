// The player's own controls in the real game: remapped keys from controls.ini
// and a gamepad plugged in while the game runs, driving a race and moving
// through the menus. Keys and pad reach the game as window-system events.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/frame_globals.h"
#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "input/input_system.h"
#include "input/key_bindings.h"
#include "platform/dinput8.h"
#include "platform/gamepad.h"
#include "race/game_logic.h"
#include "scene/scene_manager.h"
#include "support/game_driver.h"
#include "vehicle/race_car.h"

namespace {

// Long frames make the countdown few frames.
constexpr long kFrameMs = 50;
constexpr int kAxisLeftX = 0;
constexpr int kAxisRightTrigger = 5;

float Travelled(const D3DXVECTOR3& from) {
    const D3DXVECTOR3& now = gRaceCars[0].position;
    return std::hypot(now.x - from.x, now.z - from.z);
}

// A quick race alone on the first track, run until the start signal.
void StartRaceAlone(GameDriver& game) {
    game.Do([] {
        // The least drawing: these tests are about the controls.
        DetailLevel = 0;
        CurrentProfile.opponents = 0;
        gFrontEnd.StartQuickRace();
    });
    game.WaitUntil(
        [] {
            const TNode_GameLogic* race = gFrontEnd.Race();
            return race && race->Racing() && race->countdown == 0;
        },
        "the start signal", 400);
}

bool StatusSays(const std::string& part) {
    return Text("IDCN_Status").find(part) != std::string::npos;
}

TEST(Controls, ThePageSwapsAConflictRefusesWhatCannotSwapAndRestoresTheDefaults) {
    GameDriver game;
    const ScopedGameDir& dir = game.Folder();
    game.LeaveSplash();
    game.Click("IDM_Options");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateOptions; }, "the options");
    game.Click("IDO_Controls");
    game.WaitUntil([] { return Visible("IDD_Controls") && !Visible("IDD_Options"); },
                   "the controls page");
    game.Then([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateControls);
        EXPECT_EQ(Text("IDCN_Name2"), "Accelerate");
        EXPECT_EQ(Text("IDCN_Key2_0"), "Up");
        EXPECT_EQ(Text("IDCN_Key4_0"), "Space");
        EXPECT_EQ(Text("IDCN_Key7_0"), "Esc");
        return true;
    });
    // A free key.
    game.Click("IDCN_Key2_0");
    game.WaitUntil([] { return Text("IDCN_Key2_0") == "..." && StatusSays("Press a key"); },
                   "the wait for a key");
    game.PressKey(DIK_W);
    game.WaitUntil([] { return Text("IDCN_Key2_0") == "W"; }, "W on the throttle");
    game.Then([&dir] {
        EXPECT_NE(dir.ReadFile("controls.ini").find("Throttle=W\n"), std::string::npos);
        return true;
    });
    // A key of another action: the two swap, and the line says so.
    game.Click("IDCN_Key3_0");
    game.PressKey(DIK_W);
    game.WaitUntil([] { return Text("IDCN_Key3_0") == "W"; }, "W on the brake");
    game.Then([] {
        EXPECT_EQ(Text("IDCN_Key2_0"), "Down");
        EXPECT_TRUE(StatusSays("W was on Accelerate; Accelerate now has Down"))
            << Text("IDCN_Status");
        return true;
    });
    // Another action's only key cannot become a second key: it would leave that one without.
    game.Click("IDCN_Key6_1");
    game.PressKey(DIK_R);
    game.WaitUntil([] { return StatusSays("R is needed by Back on Road"); }, "the refusal");
    game.Then([] {
        EXPECT_EQ(Text("IDCN_Key6_1"), "None");
        EXPECT_EQ(Text("IDCN_Key5_0"), "R");
        return true;
    });
    // Esc while waiting keeps the key and the page.
    game.Click("IDCN_Key0_0");
    game.PressKey(DIK_ESCAPE);
    game.WaitUntil([] { return StatusSays("Unchanged"); }, "the cancelled wait");
    game.Then([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateControls);
        EXPECT_EQ(Text("IDCN_Key0_0"), "Left");
        return true;
    });
    game.Click("IDCN_Key1_1");
    game.PressKey(DIK_NUMPAD6);
    game.WaitUntil([] { return Text("IDCN_Key1_1") == "Num 6"; }, "a second key");
    game.Click("IDCN_Gamepad");
    game.WaitUntil([] { return !gKeyBindings.gamepad; }, "gamepads off");
    game.CaptureFrames();
    game.Wait(2);
    game.Then([&game] {
        EXPECT_NE(Text("IDCN_Gamepad").find("Off"), std::string::npos);
        EXPECT_TRUE(game.SaveFrame(ShotFolder() + "/controls_page.png"));
        return true;
    });
    game.Click("IDCN_Defaults");
    game.WaitUntil([] { return Text("IDCN_Key2_0") == "Up"; }, "the defaults");
    game.Then([&dir] {
        EXPECT_EQ(Text("IDCN_Key3_0"), "Down");
        EXPECT_EQ(Text("IDCN_Key1_1"), "None");
        EXPECT_TRUE(gKeyBindings == KeyBindings::Defaults());
        KeyBindings saved;
        EXPECT_TRUE(LoadKeyBindings(kControlsFile, &saved));
        EXPECT_TRUE(saved == KeyBindings::Defaults());
        (void)dir;
        return true;
    });
    game.Click("IDCN_Back");
    game.WaitUntil([] { return gFrontEnd.screenState == kStateOptions && Visible("IDD_Options"); },
                   "the options again");
    game.Key(DIK_ESCAPE);
    game.WaitUntil([] { return gFrontEnd.screenState == kStateMain; }, "the main menu");
    ASSERT_TRUE(game.Play());
    EXPECT_TRUE(game.ScriptDone());
}

TEST(Controls, RemappedKeysDriveTheRaceAndTheOldKeysNoLonger) {
    GameDriver game;
    game.Folder().WriteFile("controls.ini",
                            "Throttle=W\nBrake=S\nSteerLeft=A\nSteerRight=D\nPause=P\nCamera2=G\n");
    auto start = std::make_shared<D3DXVECTOR3>();
    game.LeaveSplash();
    game.CreatePlayer(1, "Wes");
    StartRaceAlone(game);
    // Settled on the ground first; then the arrows drive nothing.
    game.Wait(20);
    game.Do([start] {
        *start = gRaceCars[0].position;
        InjectKey(DIK_UP, true);
        InjectKey(DIK_LEFT, true);
    });
    game.Wait(40);
    game.Then([start] {
        EXPECT_EQ(gRaceCars[0].throttle, 0);
        EXPECT_EQ(gRaceCars[0].steerInput, 0);
        EXPECT_LT(Travelled(*start), 1.0f) << "the car rolled by itself";
        InjectKey(DIK_UP, false);
        InjectKey(DIK_LEFT, false);
        *start = gRaceCars[0].position;
        InjectKey(DIK_W, true);
        return true;
    });
    game.Wait(40);
    game.Then([start] {
        EXPECT_EQ(gRaceCars[0].throttle, 1);
        EXPECT_GT(Travelled(*start), 5.0f) << "W drives the car";
        InjectKey(DIK_A, true);
        return true;
    });
    game.Wait(3);
    game.Then([] {
        EXPECT_EQ(gRaceCars[0].steerInput, -1);
        InjectKey(DIK_A, false);
        InjectKey(DIK_W, false);
        InjectKey(DIK_S, true);
        return true;
    });
    game.Wait(3);
    game.Then([] {
        EXPECT_EQ(gRaceCars[0].throttle, -1);
        InjectKey(DIK_S, false);
        return true;
    });
    // G, which otherwise ends the race at once, now only changes the camera.
    game.PressKey(DIK_G);
    game.Wait(2);
    game.Then([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateRacing);
        EXPECT_TRUE(gFrontEnd.RaceRunning());
        return true;
    });
    // The pause key opens the race menu; Esc still closes it.
    game.PressKey(DIK_P);
    game.WaitUntil([] { return gSceneManager.IsPaused(); }, "the pause menu");
    game.PressKey(DIK_ESCAPE);
    game.WaitUntil([] { return !gSceneManager.IsPaused(); }, "the race again");
    game.Do([] { gFrontEnd.LeaveRace(); });
    game.WaitUntil([] { return gFrontEnd.screenState == kStateGameSelect; }, "the menus");
    ASSERT_TRUE(game.Play(kFrameMs));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(Controls, AGamepadPluggedInLaterMovesThroughTheMenusAndDrives) {
    GameDriver game;
    auto start = std::make_shared<D3DXVECTOR3>();
    auto camera = std::make_shared<int>();
    game.Wait(2);
    game.Do([] { ASSERT_TRUE(AttachVirtualGamepad()); });
    game.WaitUntil([] { return gInputSystem.gamepad.connected; }, "the pad");
    // A leaves the splash; the d-pad moves the focus; A opens, B closes.
    auto tap = [&game](PadButton button) {
        game.Do([button] { SetVirtualGamepadButton(button, true); });
        game.Do([button] { SetVirtualGamepadButton(button, false); });
    };
    tap(PadButton::kA);
    game.WaitUntil([] { return gGuiManager.IsVisible("IDD_Main"); }, "the main menu");
    game.WaitUntil([] { return Focused("IDM_Start"); }, "Start focused");
    tap(PadButton::kDown);
    game.WaitUntil([] { return Focused("IDM_Options"); }, "Options focused");
    tap(PadButton::kA);
    game.WaitUntil([] { return gFrontEnd.screenState == kStateOptions; }, "the options");
    tap(PadButton::kB);
    game.WaitUntil([] { return gFrontEnd.screenState == kStateMain; }, "the main menu again");
    // The stick moves the focus once per push.
    game.Do([] { SetVirtualGamepadAxis(1, 30000); });
    game.Wait(3);
    game.Then([] {
        EXPECT_TRUE(Focused("IDM_Credits"));
        SetVirtualGamepadAxis(1, 0);
        return true;
    });
    game.CreatePlayer(1, "Pat");
    StartRaceAlone(game);
    game.Do([start] {
        *start = gRaceCars[0].position;
        SetVirtualGamepadAxis(kAxisRightTrigger, 32767);
    });
    game.Wait(40);
    game.Then([start] {
        EXPECT_EQ(gRaceCars[0].throttle, 1);
        EXPECT_GT(Travelled(*start), 5.0f) << "the right trigger drives the car";
        // Inside the dead zone the stick steers nothing; beyond it, it does.
        SetVirtualGamepadAxis(kAxisLeftX, -4000);
        return true;
    });
    game.Wait(3);
    game.Then([] {
        EXPECT_EQ(gRaceCars[0].steerInput, 0);
        SetVirtualGamepadAxis(kAxisLeftX, -30000);
        return true;
    });
    game.Wait(3);
    game.Then([camera] {
        EXPECT_EQ(gRaceCars[0].steerInput, -1);
        SetVirtualGamepadAxis(kAxisLeftX, 0);
        SetVirtualGamepadAxis(kAxisRightTrigger, 0);
        *camera = gCameraMode;
        return true;
    });
    tap(PadButton::kY);
    game.Wait(2);
    game.Then([camera] {
        EXPECT_EQ(gCameraMode, (*camera + 1) % 3);
        return true;
    });
    // Start pauses, B (back) resumes.
    tap(PadButton::kStart);
    game.WaitUntil([] { return gSceneManager.IsPaused(); }, "the pause menu");
    // A crash of the player's car shakes the pad. The drive may have scraped
    // scenery already; paused, no real crash comes, and after a rumble's
    // length the next one is not held back.
    game.Wait(15);
    game.Then([] {
        const int before = VirtualGamepadRumbles();
        PhysCollisionInfo info;
        info.bodyA = gRaceCars[0].body;
        CarCollisionCallback(info, nullptr);
        EXPECT_EQ(VirtualGamepadRumbles(), before + 1);
        return true;
    });
    tap(PadButton::kB);
    game.WaitUntil([] { return !gSceneManager.IsPaused(); }, "the race again");
    // Unplugged mid-race: the car is left alone.
    game.Do([] {
        SetVirtualGamepadAxis(kAxisRightTrigger, 32767);
        DetachVirtualGamepad();
    });
    game.WaitUntil([] { return !gInputSystem.gamepad.connected; }, "the pad gone");
    game.Then([] {
        EXPECT_EQ(gRaceCars[0].throttle, 0);
        gFrontEnd.LeaveRace();
        return true;
    });
    ASSERT_TRUE(game.Play(kFrameMs));
    EXPECT_TRUE(game.ScriptDone());
    DetachVirtualGamepad();
}

TEST(Controls, GamepadsSwitchedOffInTheFileAreIgnored) {
    GameDriver game;
    game.Folder().WriteFile("controls.ini", "Gamepad=0\n");
    game.Wait(2);
    game.Do([] { ASSERT_TRUE(AttachVirtualGamepad()); });
    game.Wait(3);
    game.Do([] { SetVirtualGamepadButton(PadButton::kA, true); });
    game.Wait(5);
    game.Then([] {
        EXPECT_FALSE(gInputSystem.gamepad.connected);
        EXPECT_TRUE(gFrontEnd.splashActive);
        SetVirtualGamepadButton(PadButton::kA, false);
        return true;
    });
    ASSERT_TRUE(game.Play(kFrameMs));
    EXPECT_TRUE(game.ScriptDone());
    DetachVirtualGamepad();
}

}  // namespace
