#pragma once
// A car in a race. It is not wheels on axles: four line sensors measure how far
// the ground is below each wheel, and a controller run on every simulation step
// turns those depths, the drive force and the steering angle into one force and
// one torque on a two-box rigid body.
//
// The four slots live for the whole run and are re-initialised for each race;
// slot 0 is the player's car, slots 1 to 3 the opponents.

#include <cstdint>
#include <memory>

#include "data/car_list.h"
#include "data/fixed_string.h"
#include "physics/physics_node.h"
#include "platform/d3dx8.h"
#include "platform/physics.h"
#include "render/mesh_cache.h"

// A point of the track path. The race controller owns the list and shows it
// to the cars through gRaceWaypoints / gRaceWaypointCount.
struct Waypoint {
    float x = 0, y = 0, z = 0;
    float Spd_L = -1.0f;  // speed limit for the stretch after it; -1 = none
    int UseTr = 0;        // 1: the point lies on the terrain
};

constexpr int kCarSlots = 4;
constexpr int kCarShadowPatchVertices = 150;
constexpr int kCarCollisionIdBase = 15;  // slot + 15
constexpr int kCrashChannels = 7;

// Bonus kinds as the cars, the HUD and the picture columns number them.
enum BonusKind : int {
    kBonusNone = 0,
    kBonusAcceleration = 1,
    kBonusSlowDown = 2,
    kBonusGhostCar = 3,
    kBonusSlowMotion = 4,
};

struct RaceCar {
    // Ground-shadow patch: max x, min x, max y, min y, max z, min z.
    float shadowBounds[6] = {};
    int shadowBuffer = -1;  // dynamic vertex buffer of 150 vertices, -1 until the race starts
    int shadowTriangles = 0;
    float catchUp = 1.0f;  // -3..3, opponents' catch-up term

    bool active = false;    // racing: inputs read, lap clock runs
    bool forcesOn = false;  // the controller applies its force and torque
    bool isOpponent = false;
    int difficulty = 0;  // 0 Easy, 1 Medium, 2 Hard

    int targetWaypoint = 0;
    int waypointsPassed = 0;
    int wrongWayCount = 0;       // 0..3
    float wrongWayAlpha = 0.0f;  // 0..255
    float speedScale = 1.0f;     // down to 0.45 under Slow Down / Slow Motion
    float segmentProgress = 0.0f;
    int carBeside = 0, carAhead = 0;
    int bonus = kBonusNone;
    float bonusTime = 0.0f;
    D3DXVECTOR3 trackPoint = {0, 0, 0};
    D3DXVECTOR3 resetPoint = {0, 0, 0};
    float speedLimit = -1.0f;  // drive force above which the car brakes; -1 = none
    bool resetPending = false;
    float lapTime = 0.0f;
    float bestLap = -1.0f;  // -1 = none yet
    int lap = 1;            // lap count + 1 = finished

    bool blinking = false;
    float blinkPhase = 0.0f;  // -0.15..0.15; drawn only while not negative
    float blinkTime = 0.0f;   // capped at 1.2

    D3DXVECTOR3 position = {0, 0, 0};
    D3DXVECTOR3 previousPosition = {0, 0, 0};
    D3DXMATRIX bodyMatrix;  // rotation only, row vectors
    D3DXVECTOR3 bodyMeshOffset = {0, 0, 0};
    float stuckTime = 0.0f;
    bool stuck = false;

    float MASS = 0, front_spring = 0, rear_spring = 0;
    float MAX_SPEED = 0, MAX_REVERSE_SPEED = 0, ACCEL = 0;
    int throttle = 0;         // 1 accelerate, -1 brake/reverse, 0 none
    float driveForce = 0.0f;  // signed; the speedometer shows it
    float previousSpeed = 0.0f;
    float heading = 0.0f;  // degrees, 0..360
    float MAX_STEER = 0, STEER = 0;
    int steerInput = 0;                      // 1 right, -1 left, 0 none
    float steerAngle = 0.0f;                 // radians, positive is right
    float suspension[4] = {};                // 1 - sensor depth, capped at 0.4
    D3DXVECTOR3 wheelDirection = {1, 0, 0};  // world direction the front wheels roll in
    float wheelSpin[4] = {};
    float wheelTorque[4] = {};
    D3DXVECTOR3 box1Size = {0, 0, 0}, box1Position = {0, 0, 0};
    D3DXVECTOR3 box2Size = {0, 0, 0}, box2Position = {0, 0, 0};
    D3DXMATRIX wheelMatrix[4];
    D3DXVECTOR3 wheelPosition[4] = {};
    int collisionId = 0;  // slot + 15
    PhysRigidBody* body = nullptr;
    FixedString<128> bodyMeshName;
    float bodyHeight = 0.0f;
    D3DXVECTOR3 bodyOffset = {0, 0, 0};
    MeshRef bodyMesh;
    FixedString<128> wheelMeshName;
    float wheelHeight = 0.0f;
    MeshRef wheelMesh;
    int place = 0;  // 1..4, 0 before the start

    int slot = 0;  // index in gRaceCars

    // Copies the car file, loads the meshes, creates the body on gRaceSimulator.
    void BuildCar(int slotIndex, const CarRecord& car);
    // Position and rotation angles in radians about X, Y and Z.
    void PlaceCar(const D3DXVECTOR3& pos, float angleX, float angleY, float angleZ);
    void ResetRaceState();
    void ResetOntoTrack();
    // Once a frame before the simulation steps; timeFactor 1, or 0.25 for
    // opponents under the player's Slow Motion.
    void UpdateCar(float dt, float timeFactor);
    // Inside every simulation step.
    void ApplyForces(PhysController* controller);
    // Once a frame after the simulation steps; x = dt * time factor.
    void SyncCar(float x);
    // Falls below y = -20 are reset (run right after UpdateCar).
    void CheckFall();
};

// The controller callback shared by every car: forwards to the car in the
// body's user data.
class CControllerCB : public PhysControllerCallback {
public:
    void RigidBodyControllerCallback(PhysController* controller, float timeStep) override;
};

// Step 6 of UpdateCar for an active car: the opponent driver or the player's
// track check, installed by the race controller (null: inputs stay as set).
using CarDriverFn = void (*)(RaceCar& car);
extern CarDriverFn gCarDriver;

extern RaceCar gRaceCars[kCarSlots];
// The race's car index per slot (-1 = empty); the race controller writes it.
extern int gRaceCarIndex[kCarSlots];
extern CControllerCB gCarControllerCB;

// The track path the cars reset onto, set by the race controller.
extern const Waypoint* gRaceWaypoints;
extern int gRaceWaypointCount;

inline bool CarSlotUsed(int slot) {
    return slot >= 0 && slot < kCarSlots && gRaceCarIndex[slot] >= 0;
}

class TNode_Terra;

// Creates the race's simulator for a scene with objectCount objects, with the
// terrain's grid as the ground, and registers the collision callback. Sets
// gRaceSimulator. Returns null when the terrain has no grid.
std::unique_ptr<PhysSimulator> CreateRaceSimulator(int objectCount, const TNode_Terra* terra);
// Steps the simulator by dt real seconds at four times real time.
void StepRaceSimulation(PhysSimulator* sim, float dt);
// Per frame before stepping: Ghost Car forcing, blink ends, collision table.
void UpdateCarBlinking();
void SetCarCollisionTable(PhysSimulator* sim);
void CarCollisionCallback(const PhysCollisionInfo& info, void* user);

// Frees every car's shadow buffer, forgets its body (the bodies go with the
// simulator) and stops it; the race controller runs it when the race stops.
void ReleaseCars();

// Car sounds. Crash samples load with the race controller; engine samples at
// race start for the occupied slots.
void LoadCrashSounds();
void FreeCrashSounds();
void StartEngineSounds();
void StopEngineSounds();
void PauseEngineSounds();
void ResumeEngineSounds();
// Per frame; does nothing until 2 ms have passed since the last update.
// yaw and pitch are the global camera angles in degrees.
void UpdateCarSounds(float dtMs, const D3DXVECTOR3& camera, float yawDegrees, float pitchDegrees);

// Direction angle in degrees (0..360) from A to B on the x-z plane.
float DirectionAngle(float ax, float az, float bx, float bz);
// Heading in degrees (0..360) of a rotation whose rows are the body axes.
float HeadingFromRotation(const PhysM3& rotation);
