/*
 * Steps and places the race's chase camera and defines the camera globals. StepChaseCamera moves
 * distance and yaw a bounded amount each frame toward goals set by the focus car. ChaseCameraEye
 * then turns that state into an eye behind and above the car, at a fixed 40 degrees downward
 * pitch.
 */
#include "race/race_camera.h"

#include <cmath>

int gCameraMode = 1;
D3DXVECTOR3 gCameraPosition(0, 50, 0);
float gCameraYawGlobal = 0.0f;
float gCameraPitchGlobal = 0.0f;

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kCameraPitch = -40.0f;

// Steps toward the goal by at most step without overshooting: 10 toward 12 by 5 gives 12.
float MoveToward(float value, float goal, float step) {
    if (value < goal) return value + step > goal ? goal : value + step;
    if (value > goal) return value - step < goal ? goal : value - step;
    return value;
}

}  // namespace

float WrapDegrees(float angle) {
    // Non-finite input gives 0; otherwise the result lies in 0..360, so -30 gives 330 and 725
    // gives 5.
    if (!std::isfinite(angle)) return 0.0f;
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
    return angle;
}

void StepChaseCamera(ChaseCameraState* state, int mode, float dt, float driveForce, float heading,
                     bool countingDown) {
    const float d = dt * 0.01f;
    float wantedDistance = 30.0f + 10.0f * std::fabs(driveForce);
    // The wanted distance grows 10 per unit of force and reaches its cap of 95 at a force of 6.5.
    if (wantedDistance > 95.0f) wantedDistance = 95.0f;
    state->distance =
        MoveToward(state->distance, wantedDistance, d * (countingDown ? 4.75f : 5.1f));

    float wanted = heading;
    // Shifting the goal by 360 makes the camera turn the short way: yaw 350 toward heading 10
    // becomes a 20 degree turn to 370.
    if (wanted - state->yaw > 180.0f) wanted -= 360.0f;
    if (state->yaw - wanted > 180.0f) wanted += 360.0f;
    float rate = mode == 2 ? 5.0f : 12.0f;
    const float difference = std::fabs(wanted - state->yaw);
    // Under 10 degrees the rate is 5% of its base. From 10 to 90 it rises linearly, reaching 12 ×
    // 1.11875 ≈ 13.4 at 90, and above 90 it is the base.
    if (difference < 10.0f) {
        rate *= 0.05f;
    } else if (difference <= 90.0f) {
        rate *= difference * 0.95f / 80.0f + 0.05f;
    }
    state->yaw = WrapDegrees(MoveToward(state->yaw, wanted, d * rate));
    // In far mode the eased distance is replaced by 110 after each step.
    if (mode == 2) state->distance = 110.0f;
}

void ChaseCameraEye(const ChaseCameraState& state, int mode, const D3DXVECTOR3& carPosition,
                    D3DXVECTOR3* eye, D3DXVECTOR3* target) {
    *target = carPosition;
    if (mode == 0) target->z -= 10.0f;
    // Mode 0 ignores the state's yaw and looks along 90 degrees at a point 10 units toward -z.
    const float yaw = (mode == 0 ? 90.0f : state.yaw) * kDegrees;
    const float pitch = kCameraPitch * kDegrees;
    // The direction has unit length and a negative y, so the eye sits above the target: at
    // distance 30 it is about 19.3 higher.
    const D3DXVECTOR3 back(std::cos(yaw) * std::cos(pitch), std::sin(pitch),
                           std::sin(yaw) * std::cos(pitch));
    *eye = *target - back * state.distance;
}
