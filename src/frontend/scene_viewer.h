#pragma once
// Loads one scene file, starts it and draws it from a fixed camera: for
// modders checking a track, and for tests that look at a scene's pixels.

#include "core/run_options.h"
#include "platform/d3dx8.h"

struct ViewerCamera {
    D3DXVECTOR3 eye;
    D3DXVECTOR3 at;
};

// yaw 0 looks along +z, 90 along +x; pitch above 0 looks up.
ViewerCamera CameraFromAngles(float x, float y, float z, float yawDegrees, float pitchDegrees);

class SceneViewer {
public:
    // False (with a message on stderr) when the scene cannot be loaded. The
    // terrain companions are switched as a race at the detail level would switch them.
    bool Start(const RunOptions& options, bool weakAdapter);
    void Update(float milliseconds);
    void Render(IDirect3DDevice8* device);
    bool Active() const { return active_; }

private:
    ViewerCamera camera_ = {};
    bool active_ = false;
};
