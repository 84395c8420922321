#pragma once
// The dust: one global system of 250 camera-facing particles textured with
// "roller.tga", fed by the race controller and drawn in its draw pass. The
// pool and its vertex buffer are fixed; a full pool drops new particles.

#include "effects/billboard.h"
#include "platform/d3d8.h"
#include "render/texture_cache.h"

class TNode_Terra;

struct DustParticle {
    D3DXVECTOR3 position;
    float speed;           // multiplier of the velocity
    D3DXVECTOR3 velocity;  // direction of travel
    int alive;             // 0 = free slot
    float age;             // ticks of 100 ms
    float lifetime;        // ticks
    float peakAlpha;       // 0..255
    float fadeInPoint;     // -1: in over the first half of the life, out over the second
    float size;            // current half-size, set when drawn
    float startSize, endSize;
    BYTE red, green, blue;
};

class ParticleSystem {
public:
    static constexpr int kMaxParticles = 250;
    static constexpr int kMaxVertices = kMaxParticles * kBillboardVertices;

    // Clears the pool, builds the template quad, allocates the buffer and
    // loads "roller.tga" from "Texture/".
    void InitParticles(IDirect3DDevice8* device, bool gravity);
    // Takes the first free slot in index order; false when all are alive.
    bool Emit(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, float speed,
              float startSize, float endSize, float lifetime, float peakAlpha, float fadeInPoint,
              BYTE red, BYTE green, BYTE blue);
    // Moves and ages every living particle by t ticks of 100 ms.
    void UpdateParticles(float ticks);
    // Every living particle as one triangle list, facing the camera of the
    // device's view transform; nothing when none is alive. With the ground,
    // corners of a puff that would sink into it lie on it instead.
    void DrawParticles(IDirect3DDevice8* device, const TNode_Terra* ground = nullptr);
    // Frees the buffer and the texture; the pool empties.
    void ReleaseParticles();

    int AliveCount() const;
    int DrawnLastFrame() const { return drawn_; }
    const DustParticle& Particle(int index) const { return particles_[index]; }

    // Alpha 0..peak over the life: rises to the peak at the fade-in point
    // (half the life for -1), then falls to 0 at its end.
    static float ParticleAlpha(const DustParticle& particle);

private:
    DustParticle particles_[kMaxParticles] = {};
    int drawn_ = 0;
    int buffer_ = -1;
    BillboardVertex quad_[kBillboardVertices] = {};
    bool gravity_ = false;
    TextureRef texture_;
};

extern ParticleSystem gParticles;
