#include "scene/gfx_timing.h"

#include <chrono>

#include "platform/system.h"

GfxTiming gGfxTiming;

void GfxTiming::Render(TNode_GFX* gfx, IDirect3DDevice8* device) {
    if (!enabled || !device) {
        gfx->Render(device);
        return;
    }
    const TNode_GFX_Desc* desc = gfx->GetDesc();
    int index = 0;
    while (index < count_ && kinds_[index].desc != desc) ++index;
    if (index == count_) {
        // Kinds past the table are drawn untimed.
        if (count_ == kMaxKinds) {
            gfx->Render(device);
            return;
        }
        kinds_[count_++] = Kind{desc, 0, 0, 0};
    }
    device->WaitForGpu();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuMilliseconds();
    gfx->Render(device);
    device->WaitForGpu();
    Kind& kind = kinds_[index];
    kind.wallMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    kind.cpuMs += ProcessCpuMilliseconds() - cpuStart;
    ++kind.draws;
}
