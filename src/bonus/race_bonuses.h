#pragma once
// The race controller's bonuses: the four places with their resources (the
// picture, the billboard, the bubble mesh, the sphere map and the pickup
// sounds), run from the controller's initialisation, start, frame, draw pass
// and release.

#include "bonus/bonus_slot.h"
#include "effects/billboard.h"
#include "render/mesh_cache.h"
#include "render/texture_cache.h"

class RaceBonuses {
public:
    BonusSlot slots[kBonusSlots];

    // Loads "Sphere.emd" (4 units tall), "Bonuses.tga", the sphere map and
    // "take_bonus.wav" twice (plain, then 3D); builds the billboard.
    void Init();
    // Every place empty with its timer at 0: all respawn in the first
    // running frame.
    void Start();
    // Frame steps, in the race's order: the timers (once the countdown is
    // over), the pickups with their sounds, then per slot the speed scale
    // before its UpdateCar, and the 3D sound's volume after the car sounds.
    void RunTimers(float dt, const Waypoint* waypoints, int waypointCount,
                   const TNode_Terra* terra);
    void PickUp(int laps, int focusSlot, float* messageTimer, float* pulse);
    float StepSpeedScale(int slot, float dt);
    float TimeFactor(int slot) const { return timeFactor_[slot]; }
    void UpdateSound(const D3DXVECTOR3& camera);
    // Billboards facing the device's camera, then the bubbles around them.
    // While no place holds a bonus yet, the first call draws one out of view.
    void Render(IDirect3DDevice8* device);
    // Frees the buffer and the two samples; the pictures and the mesh stay
    // cached. The sound system renumbers samples above a freed one: free
    // those loaded later first.
    void Release();

private:
    static constexpr float kBubbleHeight = 4.0f;

    void RenderBillboards(IDirect3DDevice8* device);
    // outOfView: drawn beyond the far plane, where the mesh's own culling would skip it.
    void RenderBubbles(IDirect3DDevice8* device, bool outOfView = false);
    void WarmUp(IDirect3DDevice8* device);

    float timeFactor_[kCarSlots] = {1.0f, 1.0f, 1.0f, 1.0f};
    BillboardVertex quad_[kBillboardVertices] = {};
    int buffer_ = -1;
    TextureRef picture_;
    TextureRef sphereMap_;
    MeshRef bubble_ = {{}, {}, -1};
    int plainSample_ = -1;
    int sample3D_ = -1;
    D3DXVECTOR3 soundPosition_ = {0, 0, 0};
    bool warmedUp_ = false;
};
