#pragma once
// The services bound to the window and device, in the order the frame drives
// them. Each subsystem that owns device resources or input devices joins here.

// After the device is created or reset: caches receive the device and window.
void BindDeviceServices();
// At exit, before the device goes: meshes, then textures, release their resources.
void ReleaseDeviceServices();
// Around a reset: render-target textures and depth surfaces live in the default pool.
void ReleaseRenderTargets();
void RecreateRenderTargets();
