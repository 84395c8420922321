/*
 * Owns the race's bonus resources and ties the place logic to sound. Init loads the bubble mesh,
 * both textures, the billboard vertex buffer and two copies of the pickup sound, then Start clears
 * the places. Each frame RunTimers and PickUp hand off to the slot and effect functions. PickUp
 * then plays a plain sound for the player or a positioned one for an opponent, whose volume
 * UpdateSound keeps in step with the camera. Release frees the buffer and samples and drops the
 * cache references.
 */
#include "bonus/race_bonuses.h"

#include <cmath>

#include "bonus/bonus_effects.h"
#include "render/buffer_pool.h"
#include "sound/sound_system.h"
#include "vehicle/car_sound.h"

namespace {

constexpr DWORD kSample3DFlags = 40;
const char kPickupSound[] = "Sound//events//take_bonus.wav";

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// As loud as a crash at the same distance, at most 100.
int PickupVolume(const D3DXVECTOR3& where, const D3DXVECTOR3& camera) {
    return int(FadedVolume(Distance(where, camera), 90.0f, 200.0f, 100.0f));
}

}  // namespace

void RaceBonuses::Init() {
    // Release comes first, so a second Init frees the previous buffer and samples before loading
    // new ones.
    Release();
    // The device may be new since the last race.
    warmedUp_ = false;
    bubble_ = gMeshCache.Load("Sphere.emd", "Meshes/");
    if (EmdMesh* mesh = gMeshCache.GetMesh(bubble_.index)) mesh->SetHeight(kBubbleHeight);
    picture_ = gTextureCache.Load("Bonuses.tga", "Texture/", true);
    // The race's environment picture; it stays loaded for the whole run.
    sphereMap_ = gTextureCache.Load("spheremap2.bmp", "Texture/", true);
    // The template covers u from 0 to 0.25, one picture's column in the bonus texture.
    BuildBillboardTemplate(quad_, 0.0f, 0.25f);
    gBufferPool.CreateVertexBuffer(&buffer_, kFvfWorld, kBillboardVertices);
    // The same sound is loaded twice: plainly for the player, and with 3D flags for opponents.
    plainSample_ = gSoundSystem.LoadSample(kPickupSound, 0);
    sample3D_ = gSoundSystem.LoadSample(kPickupSound, kSample3DFlags);
    Start();
}

void RaceBonuses::Start() {
    // Every place starts empty with timer 0, so on the first RunTimers frame with dt above 0 each
    // timer drops below 0 and respawns.
    for (BonusSlot& slot : slots) slot = BonusSlot{};
    for (float& factor : timeFactor_) factor = 1.0f;
}

void RaceBonuses::RunTimers(float dt, const Waypoint* waypoints, int waypointCount,
                            const TNode_Terra* terra) {
    RunBonusTimers(slots, kBonusSlots, dt, waypoints, waypointCount, terra);
}

void RaceBonuses::PickUp(int laps, int focusSlot, float* messageTimer, float* pulse) {
    const BonusPickups pickups =
        PickUpBonuses(slots, kBonusSlots, laps, focusSlot, messageTimer, pulse);
    for (int i = 0; i < pickups.count; ++i) {
        const int carSlot = pickups.carSlot[i];
        if (carSlot == 0) {
            gSoundSystem.PlaySample(plainSample_, false);
            continue;
        }
        // Only one opponent pickup sound plays at a time; a pickup while it is playing stays
        // silent. soundPosition_ keeps the spot for UpdateSound.
        if (sample3D_ < 0 || gSoundSystem.IsSamplePlaying(sample3D_)) continue;
        soundPosition_ = gRaceCars[carSlot].position;
        gSoundSystem.PlaySample(sample3D_, false);
        gSoundSystem.SetSample3DAttributes(sample3D_, 50.0f, 0.0f, 360, 360, 20);
        const float pos[3] = {soundPosition_.x, soundPosition_.y, soundPosition_.z};
        const float still[3] = {0, 0, 0};
        gSoundSystem.SetSample3DPosition(sample3D_, pos, still);
        gSoundSystem.SetSampleAttributes(sample3D_, -1,
                                         PickupVolume(soundPosition_, gCarSoundCamera), -101);
    }
}

float RaceBonuses::StepSpeedScale(int slot, float dt) {
    // The factor is stored per car slot as well as returned.
    timeFactor_[slot] = ::StepSpeedScale(slot, dt);
    return timeFactor_[slot];
}

void RaceBonuses::UpdateSound(const D3DXVECTOR3& camera) {
    // Does nothing when the 3D sample failed to load or has finished.
    if (sample3D_ < 0 || !gSoundSystem.IsSamplePlaying(sample3D_)) return;
    gSoundSystem.SetSampleAttributes(sample3D_, -1, PickupVolume(soundPosition_, camera), -101);
}

void RaceBonuses::Release() {
    // A buffer_ of -1 marks that no vertex buffer is held, so repeated calls release nothing
    // twice.
    if (buffer_ >= 0) gBufferPool.ReleaseVertexBuffer(buffer_);
    buffer_ = -1;
    // The picture, the sphere map and the mesh stay in their caches for the
    // next race (the editor's physics stand-ins share the mesh).
    picture_ = TextureRef{};
    sphereMap_ = TextureRef{};
    bubble_ = MeshRef{{}, {}, -1};
    // The 3D sample was loaded after the plain one.
    if (sample3D_ >= 0) gSoundSystem.FreeSample(sample3D_);
    if (plainSample_ >= 0) gSoundSystem.FreeSample(plainSample_);
    sample3D_ = plainSample_ = -1;
}
