/*
 * Runs a fixed pool of dust particles. Emit fills the first free slot, and UpdateParticles moves
 * and ages the living ones in 100 ms ticks, freeing those past their lifetime. DrawParticles
 * writes each living particle as six billboard vertices into one vertex buffer and draws them all
 * in one call. InitParticles must run first so that the template quad, buffer and texture exist;
 * ReleaseParticles frees them and sets the buffer index back to -1, which DrawParticles checks.
 * Size and alpha are worked out from the age only when drawing.
 */
#include "effects/particle_system.h"

#include <algorithm>

#include "render/buffer_pool.h"
#include "terrain/terra.h"

ParticleSystem gParticles;

void ParticleSystem::InitParticles(IDirect3DDevice8* device, bool gravity) {
    (void)device;  // the buffer pool holds the device
    // Every slot is reset, so no particle from an earlier use stays alive.
    for (DustParticle& particle : particles_) particle = DustParticle{};
    drawn_ = 0;
    gravity_ = gravity;
    BuildBillboardTemplate(quad_, 0.0f, 1.0f);
    gBufferPool.CreateVertexBuffer(&buffer_, kFvfWorld, UINT(kMaxVertices));
    texture_ = gTextureCache.Load("roller.tga", "Texture/", true);
}

bool ParticleSystem::Emit(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, float speed,
                          float startSize, float endSize, float lifetime, float peakAlpha,
                          float fadeInPoint, BYTE red, BYTE green, BYTE blue) {
    for (DustParticle& particle : particles_) {
        if (particle.alive) continue;
        // The new particle is alive (1) at age 0, and its size starts at startSize until it is
        // first drawn.
        particle =
            DustParticle{position,    speed,     velocity,  1,       0.0f, lifetime, peakAlpha,
                         fadeInPoint, startSize, startSize, endSize, red,  green,    blue};
        return true;
    }
    return false;
}

void ParticleSystem::UpdateParticles(float ticks) {
    for (DustParticle& particle : particles_) {
        if (!particle.alive) continue;
        particle.position += particle.velocity * (ticks * particle.speed);
        // Gravity bends the direction vector, so speed scales the fall as well.
        if (gravity_) particle.velocity.y -= 0.65f * ticks;
        particle.age += ticks;
        // A particle lives while its age is at most its lifetime, and it is freed on the first
        // update that passes it.
        if (particle.age > particle.lifetime) particle.alive = 0;
    }
}

int ParticleSystem::AliveCount() const {
    return int(std::count_if(std::begin(particles_), std::end(particles_),
                             [](const DustParticle& p) { return p.alive != 0; }));
}

float ParticleSystem::ParticleAlpha(const DustParticle& particle) {
    const float life = particle.lifetime, age = particle.age, peak = particle.peakAlpha;
    // A zero, negative or NaN lifetime gives alpha 0, which also avoids dividing by zero.
    if (!(life > 0.0f)) return 0.0f;
    float a;
    if (particle.fadeInPoint == -1.0f) {
        const float half = life / 2.0f;
        // This makes a triangle. With lifetime 8 and peak 255, age 2 gives 127.5, age 4 gives 255
        // and age 6 gives 127.5.
        a = age < half ? age * peak / half : (life - age) * peak / half;
    } else if (particle.fadeInPoint * life >= age) {
        a = peak;
    } else {
        // The fade-out spans lifetime - f, the fraction taken as ticks; kept as
        // the game has it (the dust never uses a fade-in point).
        const float rest = life - particle.fadeInPoint;
        a = rest > 0.0f ? (life - age) * peak / rest : 0.0f;
    }
    // The clamp keeps a negative result (age past the life) or a peak above 255 within a byte.
    return std::clamp(a, 0.0f, 255.0f);
}

namespace {

// How far above the ground a puff's lowest corners stay.
constexpr float kGroundClearance = 0.05f;

// A billboard cut by the ground shows the cut as a hard straight edge across
// the soft puff; squashing its low corners onto the ground keeps the picture's
// own faded rim at the bottom.
void KeepAboveGround(const TNode_Terra& ground, BillboardVertex* vertices) {
    for (int i = 0; i < kBillboardVertices; ++i) {
        BillboardVertex& v = vertices[i];
        const float floor = ground.HeightAt(v.x, v.z) + kGroundClearance;
        if (v.y < floor) v.y = floor;
    }
}

}  // namespace

void ParticleSystem::DrawParticles(IDirect3DDevice8* device, const TNode_Terra* ground) {
    drawn_ = 0;
    // drawn_ is reset first, so DrawnLastFrame reads 0 after any early return.
    if (!device || buffer_ < 0) return;
    D3DXMATRIX view;
    device->GetTransform(D3DTS_VIEW, &view);
    const BillboardAxes axes = AxesFacing(view);

    BillboardVertex* out = nullptr;
    for (DustParticle& particle : particles_) {
        if (!particle.alive) continue;
        // The buffer is locked only once a living particle is found, so with none alive nothing is
        // locked or drawn.
        if (!out) {
            out = reinterpret_cast<BillboardVertex*>(gBufferPool.LockVertices(buffer_));
            if (!out) return;
        }
        // For example, start size 2, end size 5, age 4 and life 8 give size 3.5.
        const float life = particle.lifetime > 0.0f ? particle.lifetime : 1.0f;
        particle.size =
            particle.startSize + (particle.endSize - particle.startSize) * particle.age / life;
        const float a = ParticleAlpha(particle);
        // The colour is premultiplied by alpha: white at alpha 127.5 becomes grey 127 with alpha
        // 127.
        const D3DCOLOR colour = D3DCOLOR_ARGB(int(a), int(float(particle.red) * a / 255.0f),
                                              int(float(particle.green) * a / 255.0f),
                                              int(float(particle.blue) * a / 255.0f));
        // Each particle takes the next six vertices; drawn_ never exceeds kMaxParticles, so the
        // writes stay within kMaxVertices.
        BillboardVertex* vertices = out + drawn_ * kBillboardVertices;
        PlaceBillboard(quad_, axes, particle.position, particle.size, colour, 0.0f, vertices);
        if (ground && ground->HasGrid()) KeepAboveGround(*ground, vertices);
        ++drawn_;
    }
    if (!out) return;
    gBufferPool.UnlockVertices(buffer_);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The vertices are already in world space, so the world transform is the identity.
    device->SetTransform(D3DTS_WORLD, &identity);
    // Depth writes are off so that overlapping translucent puffs do not hide one another.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The final alpha is the texture's alpha times the vertex alpha.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    gTextureCache.SetTexture(0, texture_);
    gBufferPool.UseVertices(0, buffer_);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(drawn_ * 2));
    // These states are set back to fixed values, not to the values they held before the call.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void ParticleSystem::ReleaseParticles() {
    // The index becomes -1 either way, so a second release or a later draw does nothing with the
    // buffer.
    if (buffer_ >= 0) gBufferPool.ReleaseVertexBuffer(buffer_);
    buffer_ = -1;
    gTextureCache.Unload(texture_);
    texture_ = TextureRef{};
    for (DustParticle& particle : particles_) particle = DustParticle{};
    drawn_ = 0;
}
