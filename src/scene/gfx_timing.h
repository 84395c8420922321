#pragma once
// What each kind of graphics companion costs to draw, for benchmarks: the
// device is drained before and after each companion draws, so the time
// between is the companion's own, rasterising included. Off unless asked for,
// since the draining slows the frame.

#include "scene/node.h"

class GfxTiming {
public:
    static constexpr int kMaxKinds = 32;
    struct Kind {
        const TNode_GFX_Desc* desc = nullptr;
        double wallMs = 0;
        double cpuMs = 0;  // the whole process, the renderer's threads included
        long draws = 0;
    };

    bool enabled = false;

    // Draws one companion, timed when enabled.
    void Render(TNode_GFX* gfx, IDirect3DDevice8* device);
    int KindCount() const { return count_; }
    const Kind& KindAt(int i) const { return kinds_[i]; }

private:
    Kind kinds_[kMaxKinds];
    int count_ = 0;
};

extern GfxTiming gGfxTiming;
