#include "core/device_services.h"

#include "core/frame_globals.h"
#include "render/buffer_pool.h"
#include "render/mesh_cache.h"
#include "render/texture_cache.h"
#include "scene/scene_manager.h"
#include "video/video_system.h"

// Each cache or input device joins here as it arrives, keeping the frame's
// order in one place.

void BindDeviceServices() {
    gTextureCache.BindDevice(gVideoSystem.direct3d, gVideoSystem.device,
                             gVideoSystem.BackBufferFormat(), gWindow);
    gBufferPool.BindDevice(gVideoSystem.device, gWindow);
    gMeshCache.BindDevice(gVideoSystem.device, gWindow);
}

// The scene's nodes give back their meshes and buffers first; then meshes
// (they hold texture records), then textures.
void ReleaseDeviceServices() {
    gSceneManager.Shutdown();
    gMeshCache.ReleaseAll();
    gTextureCache.ReleaseAll();
    gBufferPool.ReleaseAll();
    // The device is released right after: nothing may keep a pointer to it.
    gMeshCache.Unbind();
    gTextureCache.Unbind();
    gBufferPool.Unbind();
}

void ReleaseRenderTargets() {
    gTextureCache.ReleaseTargets();
}
void RecreateRenderTargets() {
    gTextureCache.RecreateTargets();
}
