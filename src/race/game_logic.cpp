// The race controller's life: initialisation, race start with the grid,
// stop and release, and the order of one frame.

#include "race/game_logic.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "data/car_list.h"
#include "data/playlist.h"
#include "effects/dust.h"
#include "effects/particle_system.h"
#include "physics/physics_node.h"
#include "race/hud.h"
#include "race/loader.h"
#include "race/race_hud.h"
#include "render/view_frustum.h"
#include "scene/fade.h"
#include "scene/node_registry.h"
#include "sound/sound_system.h"
#include "terrain/terra.h"
#include "track/opponent.h"
#include "vehicle/car_draw.h"

// The node type behind every "GameLogic" node; FindRaceNode, Terra and Fade compare a node's
// descriptor pointer against their type's descriptor to check its type before casting.
const NodeDesc<TNode_GameLogic> kGameLogicDesc("GameLogic", "SceneController", false);
TNode_GameLogic* gCurrentRace = nullptr;

// A node that is named "GameLogic" but has another descriptor gives null, so the static_cast below
// only ever sees a real race controller.
TNode_GameLogic* FindRaceNode() {
    TNode* node = gSceneManager.FindNode("GameLogic").node;
    if (!node || node->GetDesc() != &kGameLogicDesc) return nullptr;
    return static_cast<TNode_GameLogic*>(node);
}

namespace {

// Degrees to radians.
constexpr float kDegrees = 0.017453292f;
constexpr float kFinishTimerCap = 5000.0f;
// Indexed by RefIndex, so this order must match kRefTerra..kRefFade; LookUpReferences fills
// refs[i] by looking up kRefNames[i].
const char* const kRefNames[TNode_GameLogic::kRefCount] = {"Terra", "st_line", "HUD", "Font",
                                                           "Fade"};
// Grid spots behind the last waypoint: back offset, side offset.
const float kGrid[kCarSlots][2] = {{-6, 4}, {-6, -4}, {-15, 4}, {-15, -4}};

}  // namespace

// Example from countdown 5: once clock exceeds 1000 the step gives 4 (tick), then 3 (beep), 2
// (tick), 1 (music), 0 (go), each resetting clock to 0; at 0 no step runs. The clock advances
// after the check, so the first step waits a full second.
CountdownEvent StepCountdown(int* countdown, float* clock, float dt) {
    CountdownEvent event = kCountdownNone;
    if (*countdown > 0 && *clock > 1000.0f) {
        *countdown -= 1;
        *clock = 0.0f;
        event = kCountdownTick;
        if (*countdown == 3) event = kCountdownBeep;
        if (*countdown == 1) event = kCountdownMusic;
        if (*countdown == 0) event = kCountdownGo;
    }
    *clock += dt;
    return event;
}

// refs, the simulator, sounds, bonuses, shadow targets and all per-race counters stay at their
// defaults; the arrays are copied whole with memcpy.
TNode_GameLogic::TNode_GameLogic(const TNode_GameLogic& other)
    : TNode(other),
      layerLighting(other.layerLighting),
      shadowMode(other.shadowMode),
      reflectionMode(other.reflectionMode),
      dustLevel(other.dustLevel),
      motionTrails(other.motionTrails),
      fourTimesPhysics(other.fourTimesPhysics),
      laps(other.laps),
      dustCells(other.dustCells),
      waypoints(other.waypoints) {
    std::memcpy(carIndex, other.carIndex, sizeof carIndex);
    std::memcpy(difficulty, other.difficulty, sizeof difficulty);
}

// Only the published race clears the globals, so destroying a copy never unpublishes the race that
// is running.
TNode_GameLogic::~TNode_GameLogic() {
    if (gCurrentRace == this) {
        gCurrentRace = nullptr;
        gRaceWaypoints = nullptr;
        gRaceWaypointCount = 0;
    }
}

const TNode_Desc* TNode_GameLogic::GetDesc() const {
    return &kGameLogicDesc;
}

// Settings written before Init are overwritten with these defaults; the front end has to write
// them afterwards.
void TNode_GameLogic::Init() {
    dirty = 0;
    focusSlot = 0;
    countdown = 0;
    finishTimer = 0.0f;
    for (int slot = 0; slot < kCarSlots; ++slot) carIndex[slot] = slot;
    laps = 4;
    bonusSlotCount = 4;
    cameraDistance = 30.0f;
    cameraYaw = 90.0f;
    layerLighting = true;
    shadowMode = 2;
    reflectionMode = 2;
    dustLevel = 1;
    motionTrails = true;
    fourTimesPhysics = true;
    LookUpReferences();
    LoadCrashSounds();
    bonuses.Init();
    gParticles.InitParticles(gSceneManager.device, false);
    beepSample_ = gSoundSystem.LoadSample("Sound//events//beep01.ogg", 0);
    {
        // The music lock is held while the playlist is emptied and reloaded, so the sound system's
        // music side never sees it half rebuilt.
        auto lock = gSoundSystem.LockMusic();
        RacePlaylist.entries.clear();
        RacePlaylist.current = 0;
        LoadPlaylist("Data//SoundTrack.txt", &RacePlaylist);
    }
    // PublishPath only publishes for gCurrentRace, so this assignment has to come first.
    gCurrentRace = this;
    PublishPath();
    // Below detail level 5 shadows are off; the shadow targets are also made according to the
    // detail level.
    if (gSceneManager.GetDetailLevel() < 5) shadowMode = 0;
    CreateCarShadowTargets(shadowTargets, gSceneManager.GetDetailLevel());
}

// Null when the reference is unset or names a node of another type.
TNode_Terra* TNode_GameLogic::Terra() const {
    TNode* node = refs[kRefTerra].node;
    return node && node->GetDesc() == &kTerraDesc ? static_cast<TNode_Terra*>(node) : nullptr;
}

TNode_Fade* TNode_GameLogic::Fade() const {
    TNode* node = refs[kRefFade].node;
    return node && node->GetDesc() == &kFadeDesc ? static_cast<TNode_Fade*>(node) : nullptr;
}

// Only empty references are looked up, so after every node has been found the calls from Update
// each frame cost nothing; a node found once is kept.
void TNode_GameLogic::LookUpReferences() {
    for (int i = 0; i < kRefCount; ++i) {
        if (!refs[i].node) refs[i] = gSceneManager.FindNode(kRefNames[i]);
    }
}

// present must hold kCarSlots entries.
void TNode_GameLogic::Present(bool* present) const {
    for (int slot = 0; slot < kCarSlots; ++slot) present[slot] = CarSlotUsed(slot);
}

// Laps count from 1 (lastLap_ starts at 1), so with laps 4 the player has finished once lap
// reaches 5.
bool TNode_GameLogic::PlayerFinished() const {
    return CarSlotUsed(0) && gRaceCars[0].lap > laps;
}

// Any early return leaves simulator_ null, so Racing() is false and Update and Render do nothing
// until a later Start succeeds.
void TNode_GameLogic::Start() {
    gCurrentRace = this;
    LookUpReferences();
    ApplyTerrainHeights();
    PublishPath();
    TNode_Terra* terra = Terra();
    simulator_.reset();
    gRaceSimulator = nullptr;
    if (!terra || !terra->HasGrid() || waypoints.size() < 2) return;
    simulator_ = CreateRaceSimulator(gSceneManager.CountSceneObjects(), terra);
    if (!simulator_) return;
    // Opponents are driven along whatever track CurrentRaceTrack gives at the moment each one is
    // driven.
    gCarDriver = [](RaceCar& car) { DriveRaceCar(car, CurrentRaceTrack()); };

    const Waypoint& last = waypoints.back();
    const Waypoint& first = waypoints.front();
    // The start heading runs from the last waypoint toward the first; the grid stands behind the
    // last waypoint.
    const float a = DirectionAngle(last.x, last.z, first.x, first.z);
    const float ca = std::cos(a * kDegrees), sa = std::sin(a * kDegrees);
    int built = 0;
    // Slots are built from the highest down, so with all four used slot 3 gets spot 0 (-6, 4) and
    // the player in slot 0 gets spot 3 (-15, -4), the back of the grid.
    for (int slot = kCarSlots - 1; slot >= 0; --slot) {
        const int index = carIndex[slot];
        // An index outside CarList marks the slot empty (-1) and no car is built for it.
        gRaceCarIndex[slot] = index >= 0 && index < int(CarList.size()) ? index : -1;
        if (gRaceCarIndex[slot] < 0) continue;
        RaceCar& car = gRaceCars[slot];
        car.BuildCar(slot, CarList[size_t(index)]);
        car.difficulty = difficulty[slot];
        const float b = kGrid[built][0], s = kGrid[built][1];
        // The grid offset (back b, side s) is rotated by the start heading; b is negative, so
        // every spot lies behind the line.
        D3DXVECTOR3 pos(last.x + ca * b - sa * s, 0.0f, last.z + sa * b + ca * s);
        // Cars start 1.75 above the ground at their spot.
        pos.y = terra->HeightAt(pos.x, pos.z) + 1.75f;
        car.PlaceCar(pos, 0.0f, -a * kDegrees, 0.0f);
        car.position = pos;
        car.previousPosition = pos;
        ++built;
    }
    // The camera yaw is set opposite the start heading, wrapped into 0..360.
    cameraYaw = WrapDegrees(a + 180.0f);
    raceMs_ = 0.0f;
    for (int slot = 0; slot < kCarSlots; ++slot) {
        stallMs_[slot] = 0.0f;
        stallResets_[slot] = 0;
        lastWaypointsPassed_[slot] = 0;
        // 1 matches a car's starting lap, so the stall watch sees no false progress at the signal.
        lastLap_[slot] = 1;
        countedOut_[slot] = false;
        finishMs_[slot] = -1.0f;
    }
    // Five countdown steps of a second each before the start signal.
    countdown = 5;
    countdownClock = 0.0f;
    messageTimer = 0.0f;
    focusSlot = 0;
    finishTimer = 0.0f;
    dustTimer = 0.0f;
    pulse = 0.0f;
    bonuses.Start();
    cameraDistance = 125.0f;
    gCameraPosition = D3DXVECTOR3(0, 50, 0);
    if (TNode_Fade* fade = Fade()) {
        fade->alpha = 0.0f;
        fade->fadeIn = 0;
    }
    for (int slot = 0; slot < kCarSlots; ++slot) {
        raceOrder[slot] = slot;
        resetCounts_[slot] = 0;
        lastBlinking_[slot] = false;
        lastBlinkTime_[slot] = 0.0f;
    }
    playerFinishSeen_ = false;
    StartEngineSounds();
    {
        auto lock = gSoundSystem.LockMusic();
        ShufflePlaylist(&RacePlaylist);
        RacePlaylist.current = 0;
    }
    gSoundSystem.OpenMusic(&RacePlaylist);
}

void TNode_GameLogic::Pause() {
    PauseEngineSounds();
    gSoundSystem.PauseMusic();
    // The beep is only touched when it was loaded.
    if (beepSample_ >= 0) gSoundSystem.PauseSample(beepSample_);
}

void TNode_GameLogic::Resume() {
    ResumeEngineSounds();
    gSoundSystem.ResumeMusic();
    if (beepSample_ >= 0) gSoundSystem.ResumeSample(beepSample_);
}

void TNode_GameLogic::Stop() {
    StopEngineSounds();
    gSoundSystem.StopMusic();
    ReleaseCars();
    // The global is cleared before simulator_ is destroyed, so it never points at a freed
    // simulator.
    gRaceSimulator = nullptr;
    simulator_.reset();
    if (TNode_Fade* fade = Fade()) {
        fade->alpha = 0.0f;
        fade->fadeIn = 0;
    }
}

void TNode_GameLogic::Release() {
    // Stop runs only while a race is running.
    if (simulator_) Stop();
    waypoints.clear();
    dustCells.clear();
    // Samples loaded later first: the sound system renumbers those above a freed one.
    if (beepSample_ >= 0) gSoundSystem.FreeSample(beepSample_);
    beepSample_ = -1;
    bonuses.Release();
    gParticles.ReleaseParticles();
    FreeCrashSounds();
    ReleaseCarShadowTargets(shadowTargets);
    if (gCurrentRace == this) {
        // The waypoint vector was just cleared, so the published pointer has to go with it.
        gRaceWaypoints = nullptr;
        gRaceWaypointCount = 0;
    }
}

void TNode_GameLogic::Render(IDirect3DDevice8* device) {
    // Nothing is drawn before the scene starts or without a running race.
    if (!gSceneManager.IsStarted() || !simulator_) return;
    DrawRaceCars(device,
                 {reflectionMode, shadowMode, layerLighting, motionTrails, shadowTargets, Terra()});
    if (dustLevel > 0) gParticles.DrawParticles(device, Terra());
    bonuses.Render(device);
}

// Runs each frame from Update before the started check: the line sits at the last waypoint, raised
// by half its height scale, turned 90 degrees across the start heading.
void TNode_GameLogic::PlaceStartLine() {
    TNode* line = refs[kRefStartLine].node;
    if (!line || waypoints.size() < 2) return;
    const Waypoint& last = waypoints.back();
    const Waypoint& first = waypoints.front();
    line->position = D3DXVECTOR3(last.x, last.y + line->scale.y * 0.5f, last.z);
    const float angle = DirectionAngle(last.x, last.z, first.x, first.z) + 90.0f;
    D3DXMatrixRotationY(&line->rotation, angle * kDegrees);
    line->dirty = 2;
}

// At go every used slot's car is switched on, its forces enabled and its race state reset, all in
// the same frame.
void TNode_GameLogic::UpdateCountdown(float dt) {
    switch (StepCountdown(&countdown, &countdownClock, dt)) {
        case kCountdownBeep:
            if (beepSample_ >= 0) gSoundSystem.PlaySample(beepSample_, false);
            break;
        case kCountdownMusic:
            gSoundSystem.PlayMusic();
            break;
        case kCountdownGo:
            for (int slot = 0; slot < kCarSlots; ++slot) {
                if (!CarSlotUsed(slot)) continue;
                gRaceCars[slot].active = true;
                gRaceCars[slot].forcesOn = true;
                gRaceCars[slot].ResetRaceState();
            }
            break;
        default:
            break;
    }
}

void TNode_GameLogic::UpdateTimers(float dt) {
    // 0.003 per millisecond brings a full pulse of 1 down to 0 in about 333 ms.
    pulse -= 0.003f * dt;
    if (pulse < 0.0f) pulse = 0.0f;
    messageTimer -= dt;
    if (messageTimer < 0.0f) messageTimer = 0.0f;
    // The finish timer only runs once the focus car has passed the laps or been counted out, and
    // stops at the cap.
    if (CarSlotUsed(focusSlot) && (gRaceCars[focusSlot].lap > laps || countedOut_[focusSlot])) {
        finishTimer += dt;
        if (finishTimer > kFinishTimerCap) finishTimer = kFinishTimerCap;
    }
}

// The car is stopped with its inputs zeroed; its slot still counts as used.
void TNode_GameLogic::CountOut(int slot) {
    countedOut_[slot] = true;
    RaceCar& car = gRaceCars[slot];
    car.active = false;
    car.throttle = 0;
    car.steerInput = 0;
}

// No value a car file may hold may stall a race: an opponent that passes no
// waypoint for kStallMs is put back on the track, and after a few such resets
// in a row it is counted out; past the race's time limit every car still out
// is. The player is left to the player (or the autopilot's own resets) until
// the time limit.
void TNode_GameLogic::WatchForStalledCars(float dt) {
    // The race clock only runs after the start signal; with laps 4 the time limit is 4 * 240000 =
    // 960000 ms.
    if (countdown != 0) return;
    raceMs_ += dt;
    const bool overTime = raceMs_ > static_cast<float>(laps) * kMsPerLapLimit;
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (!CarSlotUsed(slot) || countedOut_[slot]) continue;
        RaceCar& car = gRaceCars[slot];
        if (car.lap > laps) continue;
        // Past the time limit every unfinished car is counted out, the player included.
        if (overTime) {
            CountOut(slot);
            continue;
        }
        // Any waypoint or lap progress clears both the stall time and the run of resets.
        if (car.waypointsPassed != lastWaypointsPassed_[slot] || car.lap != lastLap_[slot]) {
            lastWaypointsPassed_[slot] = car.waypointsPassed;
            lastLap_[slot] = car.lap;
            stallMs_[slot] = 0.0f;
            stallResets_[slot] = 0;
            continue;
        }
        // The player never builds stall time, so only the time limit counts the player out.
        if (slot == 0) continue;
        stallMs_[slot] += dt;
        if (stallMs_[slot] < kStallMs) continue;
        stallMs_[slot] = 0.0f;
        // After 20000 ms without progress a car is reset; three resets go by, and the fourth stall
        // (count 4 > 3) counts it out, about 80 s with no waypoint passed.
        if (++stallResets_[slot] > kStallResetsBeforeOut) {
            CountOut(slot);
        } else {
            car.ResetOntoTrack();
        }
    }
}

// Runs after SyncCar, so it compares this frame's blink state with the last frame's.
void TNode_GameLogic::CountResets() {
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (!CarSlotUsed(slot)) continue;
        const RaceCar& car = gRaceCars[slot];
        // A reset starts the car blinking from the beginning; the Ghost Car
        // bonus holds the blink time at 1.0 every frame, which is no reset.
        const bool reset = car.bonus != kBonusGhostCar && ((car.blinking && !lastBlinking_[slot]) ||
                                                           car.blinkTime < lastBlinkTime_[slot]);
        if (reset) resetCounts_[slot] += 1;
        lastBlinking_[slot] = car.blinking;
        lastBlinkTime_[slot] = car.blinkTime;
    }
}

void TNode_GameLogic::Update(float milliseconds) {
    // References are looked up every frame, so nodes that appear after Init are still found.
    LookUpReferences();
    TNode_Terra* terra = Terra();
    if (!terra) return;
    PlaceStartLine();
    if (!gSceneManager.IsStarted() || !simulator_) return;
    // A negative frame time is treated as zero.
    const float dt = milliseconds < 0.0f ? 0.0f : milliseconds;

    UpdateCountdown(dt);
    UpdateTimers(dt);
    // Bonus timers only run after the start signal.
    if (countdown == 0) bonuses.RunTimers(dt, waypoints.data(), int(waypoints.size()), Terra());

    const float s = dt / 1000.0f;
    bool present[kCarSlots];
    Present(present);
    UpdateCarBlinking();
    // The collision table is set before any car moves this frame.
    SetCarCollisionTable(simulator_.get());
    UpdateNearbyCarFlags(gRaceCars, present);
    bonuses.PickUp(laps, focusSlot, &messageTimer, &pulse);

    // The autopilot drives slot 0 only after the start signal and while that car is still active.
    if (autopilot_ && present[0] && gRaceCars[0].active && countdown == 0) {
        UnstickAutopilot(dt);
        DriveAutopilot(gRaceCars[0], CurrentRaceTrack());
    }
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (!present[slot]) continue;
        // Cars move before the stall watch and finish check, so those see this frame's progress.
        gRaceCars[slot].UpdateCar(s, bonuses.StepSpeedScale(slot, dt));
        gRaceCars[slot].CheckFall();
    }
    WatchForStalledCars(dt);
    for (int slot = 0; slot < kCarSlots; ++slot) {
        // A car that has passed the laps is switched off; its finish time is taken once, and the
        // player's first finish shows the centre message for 1000 ms.
        if (!present[slot] || gRaceCars[slot].lap <= laps) continue;
        gRaceCars[slot].active = false;
        if (finishMs_[slot] < 0.0f) finishMs_[slot] = raceMs_;
        if (slot == 0 && !playerFinishSeen_) {
            playerFinishSeen_ = true;
            messageTimer = 1000.0f;
        }
    }

    const auto physicsStart = std::chrono::steady_clock::now();
    // With fourTimesPhysics off the simulator is stepped by a quarter of the frame's seconds.
    StepRaceSimulation(simulator_.get(), fourTimesPhysics ? s : s * 0.25f);
    lastPhysicsMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - physicsStart)
            .count();

    for (int slot = 0; slot < kCarSlots; ++slot) {
        // Each car syncs with its bonus time factor applied to the frame's seconds.
        if (present[slot]) gRaceCars[slot].SyncCar(s * bonuses.TimeFactor(slot));
    }
    CountResets();
    UpdateDust(dustLevel, &dustTimer, dt, terra, dustCells, gParticles);
    UpdateCamera(dt);
    UpdateRaceOrder(gRaceCars, present, laps, int(waypoints.size()), raceOrder);
    UpdateRaceHud(*this);
    UpdateCarSounds(dt, gCameraPosition, gCameraYawGlobal, gCameraPitchGlobal);
    bonuses.UpdateSound(gCameraPosition);
}

void TNode_GameLogic::UpdateCamera(float dt) {
    // An empty focus slot leaves the camera where it was.
    if (!CarSlotUsed(focusSlot)) return;
    const RaceCar& car = gRaceCars[focusSlot];
    ChaseCameraState state{cameraDistance, cameraYaw};
    StepChaseCamera(&state, gCameraMode, dt, car.driveForce, car.heading, countdown > 0);
    cameraDistance = state.distance;
    cameraYaw = state.yaw;
    D3DXVECTOR3 eye, target;
    ChaseCameraEye(state, gCameraMode, car.position, &eye, &target);
    gCameraPosition = eye;
    D3DXMATRIX view;
    if (gSceneManager.device &&
        SUCCEEDED(SetViewMatrix(&view, eye, target, D3DXVECTOR3(0, 1, 0)))) {
        gSceneManager.device->SetTransform(D3DTS_VIEW, &view);
    }
}

// A player wedged against scenery presses R; the autopilot does the same once
// it has passed no waypoint for kAutopilotPatienceMs.
void TNode_GameLogic::UnstickAutopilot(float dt) {
    RaceCar& player = gRaceCars[0];
    // Passing a waypoint, or a reset already pending, restarts the idle time without asking for a
    // reset.
    if (player.waypointsPassed != autopilotWaypoints_ || player.resetPending) {
        autopilotWaypoints_ = player.waypointsPassed;
        autopilotIdleMs_ = 0.0f;
        return;
    }
    autopilotIdleMs_ += dt;
    // After 8000 idle ms one reset is requested and the idle time starts again.
    if (autopilotIdleMs_ > kAutopilotPatienceMs) {
        autopilotIdleMs_ = 0.0f;
        RequestReset(player, Fade());
    }
}

void RegisterRaceNodeTypes() {
    RegisterNodeDesc(&kGameLogicDesc);
    RegisterNodeDesc(&kHudDesc);
    RegisterNodeDesc(&kLoaderDesc);
}

// Waypoints come from the published globals; terra and fade stay at their defaults when no race is
// current.
RaceTrack CurrentRaceTrack() {
    RaceTrack track;
    track.waypoints = gRaceWaypoints;
    track.count = gRaceWaypointCount;
    if (gCurrentRace) {
        track.terra = gCurrentRace->Terra();
        track.fade = gCurrentRace->Fade();
    }
    return track;
}
