// The driving keys and the mouse-turned listener angles of a race.

#include "race/game_logic.h"
#include "track/progress.h"

namespace {

bool Held(const BYTE* keys, BYTE code) {
    return (keys[code] & 0x80) != 0;
}

bool Pressed(const DIDEVICEOBJECTDATA* events, DWORD count, BYTE code) {
    for (DWORD i = 0; i < count; ++i) {
        if (events[i].dwOfs == code && (events[i].dwData & 0x80) != 0) return true;
    }
    return false;
}

}  // namespace

DrivingInput ReadDrivingKeys(const BYTE* keys, float steerAngle) {
    DrivingInput input;
    // The keyboard sends no steering until the wheels have come back to straight.
    if (Held(keys, DIK_LEFT)) input.steer = steerAngle > 0.0f ? 0 : -1;
    if (Held(keys, DIK_RIGHT)) input.steer = steerAngle < 0.0f ? 0 : 1;
    if (Held(keys, DIK_UP)) {
        input.throttle = 1;
    } else if (Held(keys, DIK_DOWN)) {
        input.throttle = -1;
    }
    if (Held(keys, DIK_SPACE)) input.throttle = -1;
    return input;
}

void TNode_GameLogic::OnKeyboard(const BYTE* keys, const DIDEVICEOBJECTDATA* events, DWORD count) {
    if (!keys || !Racing() || !CarSlotUsed(0)) return;
    if (events && Pressed(events, count, DIK_C)) gCameraMode = (gCameraMode + 1) % 3;
    RaceCar& player = gRaceCars[0];
    if (!autopilot_) {
        const DrivingInput input = ReadDrivingKeys(keys, player.steerAngle);
        player.throttle = input.throttle;
        player.steerInput = input.steer;
    }
    if (events && Pressed(events, count, DIK_R) && countdown == 0 && !player.resetPending) {
        RequestReset(player, Fade());
    }
}

void TNode_GameLogic::OnMouse(IDirect3DDevice8* device, const DIMOUSESTATE& mouse, int guiButtons,
                              float cursorX, float cursorY) {
    (void)device;
    (void)guiButtons;
    (void)cursorX;
    (void)cursorY;
    float yaw = gCameraYawGlobal + float(mouse.lX);
    while (yaw >= 360.0f) yaw -= 360.0f;
    while (yaw < 0.0f) yaw += 360.0f;
    gCameraYawGlobal = yaw;
    float pitch = gCameraPitchGlobal + float(mouse.lY);
    if (pitch > 88.0f) pitch = 88.0f;
    if (pitch < -88.0f) pitch = -88.0f;
    gCameraPitchGlobal = pitch;
}
