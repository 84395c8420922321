#pragma once
// The global services that live for the whole run. The frame decides when each
// is bound to the window and device, restored and released.

#include "core/log_file.h"
#include "input/input_system.h"
#include "render/buffer_pool.h"
#include "render/mesh_cache.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"
#include "video/video_system.h"

extern LogFile gLogFile;
extern VideoSystem gVideoSystem;
extern InputSystem gInputSystem;
