/*
 * Shows a single scene without a race. Start sets the detail level and the race graphics switches,
 * loads the scene file, places a fixed camera and starts the scene. Update advances the scene and
 * Render sets the view transform and frustum before drawing. Update and Render do nothing until
 * Start has succeeded.
 */
#include "frontend/scene_viewer.h"

#include <cmath>
#include <cstdio>

#include "core/frame_globals.h"
#include "frontend/race_launch.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"

ViewerCamera CameraFromAngles(float x, float y, float z, float yawDegrees, float pitchDegrees) {
    // Degrees to radians (pi over 180).
    const float yaw = yawDegrees * 0.017453292f;
    const float pitch = pitchDegrees * 0.017453292f;
    const D3DXVECTOR3 eye(x, y, z);
    // A unit direction: yaw 90 and pitch 0 give (1, 0, 0), and pitch 90 gives (0, 1, 0) whatever
    // the yaw.
    const D3DXVECTOR3 look(std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                           std::cos(yaw) * std::cos(pitch));
    return ViewerCamera{eye, eye + look};
}

bool SceneViewer::Start(const RunOptions& options, bool weakAdapter) {
    // A negative detail option falls back to the configured DetailLevel.
    gSceneManager.SetDetailLevel(options.detail >= 0 ? options.detail : DetailLevel);
    // Uses the level read back from the scene manager, not the option itself.
    SetRaceGfxSwitches(gSceneManager.GetDetailLevel(), weakAdapter);
    // A non-zero result is a failure; active_ then stays false, so Update and Render remain idle.
    if (gSceneManager.LoadScene(options.scene.c_str()) != 0) {
        std::fprintf(stderr, "dunmarrow: the scene %s could not be loaded\n",
                     options.scene.c_str());
        return false;
    }
    if (options.hasCamera) {
        const float* c = options.camera;
        camera_ = CameraFromAngles(c[0], c[1], c[2], c[3], c[4]);
    } else {
        // Above the origin, looking down at it.
        camera_ = ViewerCamera{D3DXVECTOR3(0, 20, -40), D3DXVECTOR3(0, 0, 0)};
    }
    gSceneManager.Update(0.0f);
    gSceneManager.Start();
    active_ = true;
    return true;
}

void SceneViewer::Update(float milliseconds) {
    if (active_) gSceneManager.Update(milliseconds);
}

void SceneViewer::Render(IDirect3DDevice8* device) {
    if (!active_) return;
    D3DXMATRIX view;
    // If the view matrix cannot be built, the device keeps its previous view transform.
    if (SUCCEEDED(SetViewMatrix(&view, camera_.eye, camera_.at, D3DXVECTOR3(0, 1, 0)))) {
        device->SetTransform(D3DTS_VIEW, &view);
    }
    // The frustum is taken after the view transform is set, so culling follows the camera.
    UpdateFrustum(device, ViewFrustum);
    gSceneManager.Render();
}
