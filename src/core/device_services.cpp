#include "core/device_services.h"

// No cache or input device exists yet in this build of the engine; each one
// adds its call here as it arrives, keeping the frame's order in one place.

void BindDeviceServices() {}
void ReleaseDeviceServices() {}
void ReleaseRenderTargets() {}
void RecreateRenderTargets() {}
