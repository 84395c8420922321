// The driving keys and gamepad, and the mouse-turned listener angles of a race.

#include "input/input_system.h"
#include "input/key_bindings.h"
#include "race/game_logic.h"
#include "track/progress.h"

// Builds the driving command from held keys and the pad. Either source sets a direction, and later
// checks override earlier ones.
DrivingInput ReadDrivingKeys(const BYTE* keys, float steerAngle, const KeyBindings& bindings,
                             const PadDriving& pad) {
    DrivingInput input;
    // A negative pad steer value counts as left and a positive one as right, the same as the bound
    // keys.
    const bool left = bindings.Held(keys, DriveAction::kSteerLeft) || pad.steer < 0;
    const bool right = bindings.Held(keys, DriveAction::kSteerRight) || pad.steer > 0;
    // No steering is sent until the wheels have come back to straight.
    if (left) input.steer = steerAngle > 0.0f ? 0 : -1;
    // Checked after left, so holding both sides ends here: with steerAngle -3 it sends 0, and with
    // steerAngle 0 or above it sends 1.
    if (right) input.steer = steerAngle < 0.0f ? 0 : 1;
    // Throttle takes precedence, so holding throttle and brake together accelerates.
    if (bindings.Held(keys, DriveAction::kThrottle) || pad.throttle) {
        input.throttle = 1;
    } else if (bindings.Held(keys, DriveAction::kBrake) || pad.brake) {
        input.throttle = -1;
    }
    // The full brake is read only from the keys, and it overrides a held throttle.
    if (bindings.Held(keys, DriveAction::kFullBrake)) input.throttle = -1;
    return input;
}

PadDriving ReadPadDriving(const InputSystem& input) {
    PadDriving pad;
    pad.steer = input.PadSteer();
    pad.throttle = input.PadThrottle();
    pad.brake = input.PadBrake();
    return pad;
}

void TNode_GameLogic::OnKeyboard(const BYTE* keys, const DIDEVICEOBJECTDATA* events, DWORD count) {
    // Nothing happens without a key state, outside a race, or when the player's car slot 0 is
    // empty.
    if (!keys || !Racing() || !CarSlotUsed(0)) return;
    const KeyBindings& bindings = gKeyBindings;
    const bool camera = bindings.Pressed(events, count, DriveAction::kCamera) ||
                        gInputSystem.PadPressed(PadButton::kY);
    // Each press steps the camera through 0, 1, 2 and back to 0.
    if (camera) gCameraMode = (gCameraMode + 1) % 3;
    RaceCar& player = gRaceCars[0];
    // Under autopilot the player's throttle and steer input are left as they were, so keys and pad
    // do not fight it.
    if (!autopilot_) {
        const DrivingInput input =
            ReadDrivingKeys(keys, player.steerAngle, bindings, ReadPadDriving(gInputSystem));
        player.throttle = input.throttle;
        player.steerInput = input.steer;
    }
    const bool reset = bindings.Pressed(events, count, DriveAction::kReset) ||
                       gInputSystem.PadPressed(PadButton::kB);
    // A reset is requested only once the countdown has reached 0 and none is already pending, so
    // repeated presses do not queue resets.
    if (reset && countdown == 0 && !player.resetPending) RequestReset(player, Fade());
}

void TNode_GameLogic::OnMouse(IDirect3DDevice8* device, const DIMOUSESTATE& mouse, int guiButtons,
                              float cursorX, float cursorY) {
    (void)device;
    (void)guiButtons;
    (void)cursorX;
    (void)cursorY;
    // Mouse deltas add directly to the angles. Yaw wraps into [0, 360): 350 plus 25 gives 375,
    // which wraps to 15.
    float yaw = gCameraYawGlobal + float(mouse.lX);
    while (yaw >= 360.0f) yaw -= 360.0f;
    while (yaw < 0.0f) yaw += 360.0f;
    gCameraYawGlobal = yaw;
    float pitch = gCameraPitchGlobal + float(mouse.lY);
    // Pitch is clamped rather than wrapped, so it can never pass straight up or down.
    if (pitch > 88.0f) pitch = 88.0f;
    if (pitch < -88.0f) pitch = -88.0f;
    gCameraPitchGlobal = pitch;
}
