#pragma once
// What each kind of drawn thing costs, for benchmarks: scene nodes by type,
// graphics companions by type, the queued text and whatever else a caller
// names. The device is drained before and after each timed draw, so the time
// between is its own, rasterising included. Off unless asked for, since the
// draining slows the frame.

#include "scene/node.h"

class GfxTiming {
public:
    static constexpr int kMaxKinds = 48;
    struct Kind {
        const void* key = nullptr;
        const char* name = "unnamed";
        double wallMs = 0;
        double cpuMs = 0;  // the whole process, the renderer's threads included
        long draws = 0;
    };

    bool enabled = false;

    void RenderNode(TNode* node, IDirect3DDevice8* device);
    void RenderCompanion(TNode_GFX* gfx, IDirect3DDevice8* device);

    // Runs draw, timed under the kind named by key (a pointer that lives as
    // long as the timing, such as a type's descriptor or a string literal).
    template <class Draw>
    void Time(const void* key, const char* name, IDirect3DDevice8* device, Draw&& draw) {
        Kind* kind = enabled && device ? Find(key, name) : nullptr;
        if (!kind) {
            draw();
            return;
        }
        const Mark mark = Begin(device);
        draw();
        End(mark, device, kind);
    }

    int KindCount() const { return count_; }
    const Kind& KindAt(int i) const { return kinds_[i]; }

private:
    struct Mark {
        double wallMs;
        double cpuMs;
    };
    Kind* Find(const void* key, const char* name);
    static Mark Begin(IDirect3DDevice8* device);
    static void End(const Mark& mark, IDirect3DDevice8* device, Kind* kind);

    Kind kinds_[kMaxKinds];
    int count_ = 0;
};

extern GfxTiming gGfxTiming;
