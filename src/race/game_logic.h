#pragma once
// The race controller: one "GameLogic" node per race scene. It holds the
// track's waypoint path and dust cells, builds the cars when the scene
// starts, counts down, and runs each frame's order of input, cars, physics,
// race order, camera and sound. The front end writes the race settings into
// it before starting the scene and reads the finish timer and the player's
// place and best lap afterwards.

#include <memory>
#include <vector>

#include "bonus/race_bonuses.h"
#include "race/race_camera.h"
#include "render/texture_cache.h"
#include "scene/node.h"
#include "scene/scene_manager.h"
#include "track/path.h"
#include "track/progress.h"

class TNode_Terra;
class TNode_Fade;

// What happened in one countdown step (StepCountdown).
enum CountdownEvent {
    kCountdownNone,
    kCountdownBeep,
    kCountdownMusic,
    kCountdownGo,
    kCountdownTick
};

// One frame of the start countdown: a step after each full second of running
// time (5 -> 0), then the clock advances by dt. Returns what the step did.
CountdownEvent StepCountdown(int* countdown, float* clock, float dt);

// The driving keys of one frame for the player's car.
struct DrivingInput {
    int throttle = 0;
    int steer = 0;
};
// What the gamepad asks of the player's car this frame.
struct PadDriving {
    int steer = 0;  // -1 left, 1 right
    bool throttle = false;
    bool brake = false;
};
class InputSystem;
struct KeyBindings;
PadDriving ReadPadDriving(const InputSystem& input);
// keys: held-key states (0x80 = down); steerAngle the car's current angle.
DrivingInput ReadDrivingKeys(const BYTE* keys, float steerAngle, const KeyBindings& bindings,
                             const PadDriving& pad = PadDriving{});

class TNode_GameLogic : public TNode {
public:
    enum RefIndex { kRefTerra, kRefStartLine, kRefHud, kRefFont, kRefFade, kRefCount };

    NodeRef refs[kRefCount] = {};
    // Race settings the front end writes from the detail level.
    bool layerLighting = true;
    int shadowMode = 2;      // 0 none, 1 blob, 2 or 3 projected
    int reflectionMode = 2;  // 0 none, 1 sphere map, 2 cube map
    int dustLevel = 1;       // 0 off, 1 or 2 on
    bool motionTrails = true;
    bool fourTimesPhysics = true;
    TextureRef shadowTargets[2] = {};        // made at initialisation from detail level 5 up
    int carIndex[kCarSlots] = {0, 1, 2, 3};  // CarList index per slot; -1 empty; 0 the player
    int difficulty[kCarSlots] = {1, 1, 1, 1};
    int laps = 4;

    int focusSlot = 0;
    int countdown = 0;            // 5 at the start, 0 once racing
    float countdownClock = 0.0f;  // ms since the last step
    float cameraDistance = 30.0f;
    float cameraYaw = 90.0f;    // degrees 0..360
    float messageTimer = 0.0f;  // ms left of the centre message
    float finishTimer = 0.0f;   // ms since the focus car finished, capped at 5000
    float dustTimer = 0.0f;
    float pulse = 0.0f;
    int bonusSlotCount = 4;
    RaceBonuses bonuses;         // the places, their pictures, mesh and sounds
    std::vector<int> dustCells;  // column, row pairs
    std::vector<Waypoint> waypoints;
    int raceOrder[kCarSlots] = {0, 1, 2, 3};

    TNode_GameLogic() = default;
    // A copy takes the settings and the path, never the running race.
    TNode_GameLogic(const TNode_GameLogic& other);
    TNode_GameLogic& operator=(const TNode_GameLogic&) = delete;
    ~TNode_GameLogic() override;

    void Init() override;
    void Save(FILE* out) override;
    void Load(SceneReader& in) override;
    void Render(IDirect3DDevice8* device) override;
    void Update(float milliseconds) override;
    void OnMouse(IDirect3DDevice8* device, const DIMOUSESTATE& mouse, int guiButtons, float cursorX,
                 float cursorY) override;
    void OnKeyboard(const BYTE* keys, const DIDEVICEOBJECTDATA* events, DWORD count) override;
    void Move(float, float, float) override {}
    void Rotate(float, float, float) override {}
    void Scale(float, float, float) override {}
    void Start() override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    void Release() override;
    const TNode_Desc* GetDesc() const override;

    TNode_Terra* Terra() const;
    TNode_Fade* Fade() const;
    bool Racing() const { return simulator_ != nullptr; }
    bool SlotUsed(int slot) const { return slot >= 0 && slot < kCarSlots && carIndex[slot] >= 0; }
    // The player's car has passed the race's laps.
    bool PlayerFinished() const;
    // The driving keys: true when slot 0 follows the opponent driver.
    void SetAutopilot(bool on) { autopilot_ = on; }
    bool Autopilot() const { return autopilot_; }
    // Milliseconds of the last frame's simulation step (for benchmarks).
    double LastPhysicsMs() const { return lastPhysicsMs_; }
    // Resets of each slot since the race started (falls, flips, off road, stuck).
    int ResetCount(int slot) const { return resetCounts_[slot]; }
    // The car was taken out of the race unfinished: an opponent that passed no
    // waypoint through several resets, or any car still out when the race ran
    // past its time limit. A counted-out player ends the race as finishing would.
    bool CountedOut(int slot) const { return countedOut_[slot]; }
    // Race time after which every car still out is counted out: a race that
    // cannot be finished still ends, in the menus as in --race.
    static constexpr float kMsPerLapLimit = 240000.0f;
    // Race time in ms since the start signal, and when each car passed the
    // race's laps (-1 while it has not).
    float RaceMs() const { return raceMs_; }
    float FinishMs(int slot) const { return finishMs_[slot]; }

private:
    void LookUpReferences();
    void PlaceStartLine();
    void UpdateCountdown(float dt);
    void UpdateTimers(float dt);
    void UpdateCamera(float dt);
    void CountResets();
    void WatchForStalledCars(float dt);
    void CountOut(int slot);
    void Present(bool* present) const;
    void ApplyTerrainHeights();
    void PublishPath();

    std::unique_ptr<PhysSimulator> simulator_;
    int beepSample_ = -1;
    bool autopilot_ = false;
    static constexpr float kAutopilotPatienceMs = 8000.0f;
    int autopilotWaypoints_ = 0;
    float autopilotIdleMs_ = 0.0f;
    void UnstickAutopilot(float dt);
    bool playerFinishSeen_ = false;
    double lastPhysicsMs_ = 0.0;
    int resetCounts_[kCarSlots] = {};
    // The stall watch: time since each car last passed a waypoint, and how
    // many resets it has had for that without passing one.
    static constexpr float kStallMs = 20000.0f;
    static constexpr int kStallResetsBeforeOut = 3;
    float raceMs_ = 0.0f;
    float stallMs_[kCarSlots] = {};
    int stallResets_[kCarSlots] = {};
    int lastWaypointsPassed_[kCarSlots] = {};
    int lastLap_[kCarSlots] = {};
    bool countedOut_[kCarSlots] = {};
    float finishMs_[kCarSlots] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float lastBlinkTime_[kCarSlots] = {};
    bool lastBlinking_[kCarSlots] = {};
};

extern const NodeDesc<TNode_GameLogic> kGameLogicDesc;
// The race controller of the running race, set at its initialisation.
extern TNode_GameLogic* gCurrentRace;

// The loaded scene's "GameLogic" node when it is of the race type, else null.
TNode_GameLogic* FindRaceNode();

// The track of the current race (its waypoints, terrain and "Fade" node).
RaceTrack CurrentRaceTrack();

// Adds race/'s node types to the registry: "GameLogic", "HUD", "Loader".
void RegisterRaceNodeTypes();
