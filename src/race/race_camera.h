#pragma once
// The chase camera of a race and the camera globals the sound listener uses.

#include "platform/d3dx8.h"

// 0 fixed view along +z, 1 chase (the default), 2 far chase; C cycles them.
extern int gCameraMode;
extern D3DXVECTOR3 gCameraPosition;
// Mouse-turned angles in degrees; they orient the sound listener only.
extern float gCameraYawGlobal;
extern float gCameraPitchGlobal;

struct ChaseCameraState {
    float distance = 30.0f;
    float yaw = 90.0f;  // degrees 0..360
};

// One frame of the chase camera: distance and yaw follow the focus car.
// dt in milliseconds; driveForce and heading (degrees) of the focus car.
void StepChaseCamera(ChaseCameraState* state, int mode, float dt, float driveForce, float heading,
                     bool countingDown);

// Eye and target for the state; target = the focus car's position.
void ChaseCameraEye(const ChaseCameraState& state, int mode, const D3DXVECTOR3& carPosition,
                    D3DXVECTOR3* eye, D3DXVECTOR3* target);

float WrapDegrees(float angle);
