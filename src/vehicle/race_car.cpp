/*
 * Builds and runs the physics of the four race cars. Each car copies its record and loads its body
 * and wheel meshes. It then gets a rigid body of two boxes, four downward line sensors and the
 * shared controller callback, which routes every simulation step back to ApplyForces through the
 * body's user data. CreateRaceSimulator must run before BuildCar, because a body is only created
 * while gRaceSimulator is set; it also turns the terrain grid into the ground. StepRaceSimulation
 * advances the simulator each frame in fixed steps, and ReleaseCars drops the per-race buffers and
 * body pointers when the race stops.
 */
#include "vehicle/race_car.h"

#include <cmath>
#include <cstdlib>

#include "core/random.h"
#include "render/buffer_pool.h"
#include "render/emd_mesh.h"
#include "terrain/terra.h"

RaceCar gRaceCars[kCarSlots];
// All four slots start empty, so CarSlotUsed is false until the race controller fills them.
int gRaceCarIndex[kCarSlots] = {-1, -1, -1, -1};
CControllerCB gCarControllerCB;
// Stays null until the race controller installs a driver; until then UpdateCar leaves the inputs
// as they are.
CarDriverFn gCarDriver = nullptr;
const Waypoint* gRaceWaypoints = nullptr;
int gRaceWaypointCount = 0;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr DWORD kShadowPatchFvf = 338;  // position, normal, colour, one texture coordinate

D3DXVECTOR3 FromArray(const float (&v)[3]) {
    return D3DXVECTOR3(v[0], v[1], v[2]);
}

PhysV3 ToPhys(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}

// Returns the cache reference even when the cache yields no mesh; in that case no height is set.
MeshRef LoadScaledMesh(const char* name, float height) {
    MeshRef ref = gMeshCache.Load(name, "Meshes/Cars/");
    if (EmdMesh* mesh = gMeshCache.GetMesh(ref.index)) mesh->SetHeight(height);
    return ref;
}

}  // namespace

// BuildCar stores the car as the body's user data, so the cast recovers it; a body without user
// data is skipped.
void CControllerCB::RigidBodyControllerCallback(PhysController* controller, float) {
    PhysRigidBody* body = controller->GetRigidBody();
    if (auto* car = static_cast<RaceCar*>(body ? body->GetUserData() : nullptr))
        car->ApplyForces(controller);
}

float DirectionAngle(float ax, float az, float bx, float bz) {
    const float dx = bx - ax, dz = bz - az;
    // Identical points give 0 rather than dividing zero by zero.
    if (dx == 0.0f && dz == 0.0f) return 0.0f;
    // Straight along z the slope is infinite; its angle is 90 or 270, kept in
    // 0..360 like every other direction.
    if (dx == 0.0f) return dz > 0.0f ? 90.0f : 270.0f;
    float a = std::atan(dz / dx) * kRadToDeg;
    // atan only covers -90..90, so the signs pick the quadrant. From the origin, B at (1, 1) gives
    // 45, at (-1, 1) -45 + 180 = 135, at (-1, -1) 45 + 180 = 225, and at (1, -1) -45 + 360 = 315.
    if (bx < ax)
        a += 180.0f;
    else if (bz < az)
        a += 360.0f;
    return a;
}

float HeadingFromRotation(const PhysM3& rotation) {
    const float hx = rotation.axis[0].z, hz = rotation.axis[2].z;
    // The clamp keeps asin defined when rounding pushes the component just past ±1.
    float heading = std::asin(std::fmax(-1.0f, std::fmin(1.0f, hx))) * kRadToDeg;
    // asin only gives -90..90, so hz picks the half. hx 0.5 with hz -0.87 gives 180 - 30 = 150,
    // and hx -0.5 with hz 0.87 gives -30 + 360 = 330.
    if (hz < 0.0f && hx != 0.0f)
        heading = 180.0f - heading;
    else if (hx < 0.0f && hz > 0.0f)
        heading += 360.0f;
    return heading;
}

void RaceCar::BuildCar(int slotIndex, const CarRecord& car) {
    slot = slotIndex;
    MAX_SPEED = car.maxSpeed;
    MAX_REVERSE_SPEED = car.maxReverseSpeed;
    ACCEL = car.accel;
    MAX_STEER = car.maxSteer;
    STEER = car.steer;
    MASS = car.mass > 0.0f ? car.mass : 1.0f;  // the body needs a positive mass
    front_spring = car.frontSpring;
    rear_spring = car.rearSpring;
    bodyMeshName.Set(car.bodyMesh.View());
    bodyHeight = car.bodyHeight;
    bodyOffset = FromArray(car.bodyOffset);
    box1Size = FromArray(car.box1Size);
    box1Position = FromArray(car.box1Position);
    box2Size = FromArray(car.box2Size);
    box2Position = FromArray(car.box2Position);
    wheelMeshName.Set(car.wheelMesh.View());
    wheelHeight = car.wheelHeight;
    for (int i = 0; i < 4; ++i) wheelPosition[i] = FromArray(car.wheelPositions[i]);
    // Catch-up starts neutral at 1 on every build.
    catchUp = 1.0f;

    bodyMesh = LoadScaledMesh(bodyMeshName.c_str(), bodyHeight);
    wheelMesh = LoadScaledMesh(wheelMeshName.c_str(), wheelHeight);
    // The shadow buffer is made once per slot and reused by later builds until ReleaseCars frees
    // it.
    if (shadowBuffer < 0)
        gBufferPool.CreateVertexBuffer(&shadowBuffer, kShadowPatchFvf, kCarShadowPatchVertices);
    shadowTriangles = 0;

    D3DXMatrixIdentity(&bodyMatrix);
    for (D3DXMATRIX& m : wheelMatrix) D3DXMatrixIdentity(&m);
    body = nullptr;
    // Without a simulator the car keeps a null body, and the methods that need one return early.
    if (gRaceSimulator) {
        body = gRaceSimulator->CreateRigidBody();
        body->SetCollideConnected(true);
        // One frame serves both boxes and only its position changes, so both boxes keep the
        // default rotation.
        PhysT3 frame;
        frame.pos = ToPhys(box1Position);
        PhysGeometry* box1 = body->AddGeometry();
        box1->SetBoxSize(ToPhys(box1Size));
        box1->SetTransform(frame);
        frame.pos = ToPhys(box2Position);
        PhysGeometry* box2 = body->AddGeometry();
        box2->SetBoxSize(ToPhys(box2Size));
        box2->SetTransform(frame);
        for (int i = 0; i < 4; ++i)
            body->AddSensor()->SetLineSensor(ToPhys(wheelPosition[i]), {0, -1, 0});
        body->AddController(&gCarControllerCB, 0);
        // Bounding info is refreshed once all geometry is added. The inertia uses box2's size and
        // the mass already forced positive.
        body->UpdateBoundingInfo();
        body->SetInertiaTensor(PhysBoxInertiaTensor(ToPhys(box2Size), MASS));
        body->SetMass(MASS);
        body->SetUserData(this);
        body->SetCollisionID(slotIndex + kCarCollisionIdBase);
    }
    // The ID is kept even when there is no body, and it equals the body's collision ID.
    collisionId = slotIndex + kCarCollisionIdBase;
    // The reset comes after the body exists, so the body's velocity is zeroed too.
    ResetRaceState();
    isOpponent = slotIndex != 0;
    // A built car waits inactive and without forces until the race controller starts it.
    active = false;
    forcesOn = false;
}

void RaceCar::PlaceCar(const D3DXVECTOR3& pos, float angleX, float angleY, float angleZ) {
    position = pos;
    // Setting previousPosition as well keeps the next UpdateCar from counting the jump as
    // movement.
    previousPosition = pos;
    if (!body) return;
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, angleX);
    D3DXMatrixRotationY(&ry, angleY);
    D3DXMatrixRotationZ(&rz, angleZ);
    // With D3DX row vectors this product applies X first, then Y, then Z; its rows become the
    // body's axes.
    const D3DXMATRIX m = rx * ry * rz;
    PhysM3 rotation;
    for (int i = 0; i < 3; ++i) rotation.axis[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
    body->SetPos(ToPhys(pos));
    body->SetRotation(rotation);
}

void RaceCar::ResetRaceState() {
    wrongWayCount = 0;
    segmentProgress = 0.0f;
    bonus = 0;
    bonusTime = 0.0f;
    throttle = 0;
    driveForce = 0.0f;
    steerInput = 0;
    steerAngle = 0.0f;
    previousSpeed = 0.0f;
    wrongWayAlpha = 0.0f;
    lapTime = 0.0f;
    bestLap = -1.0f;
    // Targets the last waypoint, or -1 when there is no path.
    targetWaypoint = gRaceWaypointCount - 1;
    speedScale = 1.0f;
    lap = 1;
    resetPending = false;
    place = 0;
    blinking = false;
    stuckTime = 0.0f;
    stuck = false;
    waypointsPassed = 0;
    speedLimit = -1.0f;
    // When waypoint 1 has a limit, it is offset by RandomFraction() - 0.5, so each car gets a
    // limit of its own.
    if (gRaceWaypoints && gRaceWaypointCount > 1 && gRaceWaypoints[1].Spd_L != -1.0f) {
        speedLimit = gRaceWaypoints[1].Spd_L + (RandomFraction() - 0.5f);
    }
    if (body) body->SetVelocity({0, 0, 0});
}

void ReleaseCars() {
    for (RaceCar& car : gRaceCars) {
        // Setting shadowBuffer back to -1 makes the next BuildCar create a fresh buffer.
        if (car.shadowBuffer >= 0) gBufferPool.ReleaseVertexBuffer(car.shadowBuffer);
        car.shadowBuffer = -1;
        car.shadowTriangles = 0;
        car.body = nullptr;
        car.active = false;
    }
}

std::unique_ptr<PhysSimulator> CreateRaceSimulator(int objectCount, const TNode_Terra* terra) {
    if (!terra || !terra->HasGrid()) return nullptr;
    // A negative count is treated as zero. With 4 objects there are 14 bodies, 18 geometries and
    // 18 * 17 / 2 = 153 possible pairs.
    const int n = objectCount > 0 ? objectCount : 0;
    const int m = 2 * n + 10;
    PhysSizeInfo sizes;
    sizes.rigidBodiesCount = n + 10;
    sizes.animatedBodiesCount = n;
    sizes.rigidParticleCount = 0;
    sizes.geometriesCount = m;
    sizes.overlappedPairsCount = (m - 1) * m / 2;
    sizes.constraintsCount = 50;
    // Gravity pulls 10 units per second squared along -y.
    std::unique_ptr<PhysSimulator> sim = PhysSimulator::Create(sizes, {0, -10, 0});
    sim->SetCollisionCallback(CarCollisionCallback, nullptr);

    // The ground as the terrain draws it: the same vertices, the same split
    // of every cell, columns outermost.
    const int cols = terra->cols, rows = terra->rows;
    // Vertices are copied in the terrain's order, so index c + r * cols addresses column c of row
    // r; heights keep only the y values.
    std::vector<float> vertices(size_t(cols) * size_t(rows) * 3);
    std::vector<float> heights(size_t(cols) * size_t(rows));
    for (size_t i = 0; i < heights.size(); ++i) {
        const TerraGridVertex& v = terra->vertices[i];
        vertices[i * 3] = v.x, vertices[i * 3 + 1] = v.y, vertices[i * 3 + 2] = v.z;
        heights[i] = v.y;
    }
    std::vector<int32_t> triangles;
    triangles.reserve(size_t(cols - 1) * size_t(rows - 1) * 6);
    // The split flag of each cell is stored at c + r * (cols - 1).
    std::vector<uint8_t> anti(size_t(cols - 1) * size_t(rows - 1));
    const auto v = [cols](int c, int r) { return int32_t(c + r * cols); };
    for (int c = 0; c + 1 < cols; ++c) {
        for (int r = 0; r + 1 < rows; ++r) {
            const bool antiDiagonal = terra->UsesAntiDiagonal(c, r);
            anti[size_t(c) + size_t(r) * size_t(cols - 1)] = antiDiagonal ? 1 : 0;
            // The anti-diagonal split cuts the cell from (c+1, r) to (c, r+1), and the other split
            // cuts it from (c, r) to (c+1, r+1). Each cell adds two triangles, so triangleCount is
            // 2 * (cols - 1) * (rows - 1).
            const int32_t tri[6] = {
                antiDiagonal ? v(c, r) : v(c, r + 1),
                antiDiagonal ? v(c + 1, r) : v(c, r),
                antiDiagonal ? v(c, r + 1) : v(c + 1, r + 1),
                antiDiagonal ? v(c + 1, r) : v(c + 1, r + 1),
                antiDiagonal ? v(c + 1, r + 1) : v(c, r),
                antiDiagonal ? v(c, r + 1) : v(c + 1, r),
            };
            triangles.insert(triangles.end(), tri, tri + 6);
        }
    }
    PhysTriangleMesh mesh;
    mesh.vertices = vertices.data();
    mesh.vertexCount = cols * rows;
    mesh.triangles = triangles.data();
    mesh.triangleCount = int(triangles.size() / 3);
    PhysTerrainGrid grid;
    grid.cols = cols;
    grid.rows = rows;
    grid.originX = terra->VertexAt(0, 0).x;
    grid.originZ = terra->VertexAt(0, 0).z;
    grid.cellX = terra->cellX;
    grid.cellZ = terra->cellZ;
    grid.heights = heights.data();
    grid.antiDiagonal = anti.data();
    // A grid the sensors cannot read (never from a loaded terrain) still
    // leaves the mesh as the ground.
    if (!sim->SetTerrainMesh(mesh, &grid)) sim->SetTerrainMesh(mesh);
    // gRaceSimulator is a raw pointer, valid only while the returned unique_ptr still holds the
    // simulator.
    gRaceSimulator = sim.get();
    return sim;
}

void StepRaceSimulation(PhysSimulator* sim, float dt) {
    if (!sim) return;
    // Runs at four times real time in whole kPhysStep steps; a negative dt counts as zero.
    float s = (dt > 0.0f ? dt : 0.0f) * 4.0f;
    while (s > kPhysStep) {
        sim->Advance(kPhysStep, 1);
        s -= kPhysStep;
    }
    // The remainder is raised to at least 0.8 of a step, so every call advances at least once. 2.3
    // steps' worth runs two full steps and then 0.8, and a zero dt still runs 0.8 of a step.
    if (s < 0.8f * kPhysStep) s = 0.8f * kPhysStep;
    sim->Advance(s, 1);
}
