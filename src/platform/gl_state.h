#pragma once
// The device's state tables: one entry per render state and per texture-stage
// state, with its Direct3D default and what a change of it affects.

#include <cstdint>

#include "platform/d3d8.h"

// What a change of a state makes stale.
enum StateEffect : uint8_t {
    kAffectsShader = 1,    // shapes the generated program
    kAffectsPipeline = 2,  // fixed GL state (blend, depth, cull, stencil, masks)
    kAffectsUniforms = 4,  // values passed to the program
    kAffectsSampler = 8,   // the stage's sampler object
    kNoEffect = 16,        // accepted; nothing on OpenGL differs
};

struct StateInfo {
    DWORD state;
    DWORD defaultValue;
    uint8_t effects;
    // Null when every value is honoured; otherwise false for values we cannot honour.
    bool (*supports)(DWORD value);
};

// Null for states the device does not know.
const StateInfo* FindRenderState(DWORD state);
const StateInfo* FindTextureStageState(DWORD state);

// Direct3D's defaults: ZENABLE depends on whether the device has a depth buffer.
void DefaultRenderStates(DWORD states[D3DRS_COUNT], bool autoDepthStencil);
void DefaultTextureStageStates(DWORD stage, DWORD states[D3DTSS_COUNT]);

inline DWORD FloatBits(float value) {
    DWORD bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline float BitsFloat(DWORD bits) {
    float value;
    __builtin_memcpy(&value, &bits, sizeof value);
    return value;
}
