/*
 * Holds the one timing table and its draw wrappers. RenderNode and RenderCompanion key each draw
 * by its type's descriptor and hand it to Time, which finds the kind with Find and brackets the
 * draw with Begin and End. Nodes and companions without a descriptor share the null key, and so
 * share one kind.
 */
#include "scene/gfx_timing.h"

#include <chrono>

#include "platform/system.h"

GfxTiming gGfxTiming;

namespace {

// A steady clock, so intervals stay correct when the system time is changed.
double WallMilliseconds() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void GfxTiming::RenderNode(TNode* node, IDirect3DDevice8* device) {
    const TNode_Desc* desc = node->GetDesc();
    Time(desc, desc ? desc->TypeName() : "unnamed", device, [&] { node->Render(device); });
}

void GfxTiming::RenderCompanion(TNode_GFX* gfx, IDirect3DDevice8* device) {
    const TNode_GFX_Desc* desc = gfx->GetDesc();
    Time(desc, desc ? desc->TypeName() : "unnamed", device, [&] { gfx->Render(device); });
}

GfxTiming::Kind* GfxTiming::Find(const void* key, const char* name) {
    for (int i = 0; i < count_; ++i) {
        // Kinds match by key address alone; the name is kept only from the first draw of a kind.
        if (kinds_[i].key == key) return &kinds_[i];
    }
    // Kinds past the table are drawn untimed.
    if (count_ == kMaxKinds) return nullptr;
    kinds_[count_] = Kind{key, name, 0, 0, 0};
    return &kinds_[count_++];
}

GfxTiming::Mark GfxTiming::Begin(IDirect3DDevice8* device) {
    device->WaitForGpu();
    return Mark{WallMilliseconds(), ProcessCpuMilliseconds()};
}

void GfxTiming::End(const Mark& mark, IDirect3DDevice8* device, Kind* kind) {
    device->WaitForGpu();
    kind->wallMs += WallMilliseconds() - mark.wallMs;
    kind->cpuMs += ProcessCpuMilliseconds() - mark.cpuMs;
    ++kind->draws;
}
