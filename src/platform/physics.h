#pragma once
// Our stand-in for the Tokamak rigid-body library the game was written against,
// built on Bullet (physics_bullet.cpp). It keeps Tokamak's shape and meaning:
// a simulator owns rigid and animated bodies made of boxes, spheres and
// cylinders, line sensors report how deep a one-unit line reaches past what
// it touches, controllers run on every internal step before integration, the
// terrain is a static triangle mesh, and a collision-id table decides which
// pairs collide and which report to the contact callback.
//
// Conventions. Vectors are three floats in the game's world axes. A rotation
// is a PhysM3 whose rows are the body's x, y and z axes in world space, so a
// body-local point p lands at p.x * axis[0] + p.y * axis[1] + p.z * axis[2] +
// pos: Direct3D's row-vector convention, and the 3x3 part of a D3DXMATRIX
// copies in unchanged. A body's position is its centre of mass.
//
// Everything runs on the caller's thread; callbacks run inside Advance.

#include <cmath>
#include <cstdint>
#include <memory>

struct PhysV3 {
    float x = 0, y = 0, z = 0;
};

inline PhysV3 operator+(PhysV3 a, PhysV3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline PhysV3 operator-(PhysV3 a, PhysV3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline PhysV3 operator-(PhysV3 a) {
    return {-a.x, -a.y, -a.z};
}
inline PhysV3 operator*(PhysV3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(PhysV3 a, PhysV3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline PhysV3 Cross(PhysV3 a, PhysV3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(PhysV3 a) {
    return std::sqrt(Dot(a, a));
}

// Rows are the body's axes in world space (see above).
struct PhysM3 {
    PhysV3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Body-local direction to world.
    PhysV3 operator*(PhysV3 v) const { return axis[0] * v.x + axis[1] * v.y + axis[2] * v.z; }
};

struct PhysT3 {
    PhysM3 rot;
    PhysV3 pos;
    // Body-local point to world.
    PhysV3 operator*(PhysV3 p) const { return rot * p + pos; }
};

// Diagonal of the inertia tensor of a solid box of the given full sizes about
// its centre, as Tokamak's neBoxInertiaTensor.
PhysV3 PhysBoxInertiaTensor(float width, float height, float depth, float mass);
inline PhysV3 PhysBoxInertiaTensor(PhysV3 size, float mass) {
    return PhysBoxInertiaTensor(size.x, size.y, size.z, mass);
}

// Capacity hints, as Tokamak's neSimulatorSizeInfo: storage for this many is
// reserved up front so a race allocates nothing while it runs. They are not
// limits; more bodies than hinted still work.
struct PhysSizeInfo {
    int rigidBodiesCount = 50;
    int animatedBodiesCount = 50;
    int rigidParticleCount = 0;
    int controllersCount = 50;
    int overlappedPairsCount = 1225;
    int geometriesCount = 100;
    int constraintsCount = 100;
    int sensorsCount = 100;
};

// One part of a body's collision shape, placed by a transform in body space.
// Without a Set...Size call the geometry has no shape and collides with nothing.
class PhysGeometry {
public:
    void SetBoxSize(float width, float height, float depth);  // full sizes
    void SetBoxSize(PhysV3 size) { SetBoxSize(size.x, size.y, size.z); }
    void SetSphereDiameter(float diameter);
    // A cylinder along the body's y axis.
    void SetCylinder(float diameter, float height);
    void SetTransform(const PhysT3& transform);
    PhysT3 GetTransform() const;

protected:
    PhysGeometry() = default;
};

class PhysRigidBody;
class PhysAnimatedBody;
struct PhysBodyCore;

// A line sensor: a segment from a body-local point along a body-local vector
// (its length is the line's length; the game uses one unit). Cast once per
// internal step before the controllers run. Depth is the part of the line
// past the first surface it crosses (line length x (1 - hit fraction)), 0 when
// it crosses nothing; the normal is the surface's, facing the line's start.
// Sensors never see their own body.
class PhysSensor {
public:
    void SetLineSensor(PhysV3 pos, PhysV3 lineVector);
    PhysV3 GetLinePos() const { return pos_; }
    PhysV3 GetLineVector() const { return line_; }
    PhysV3 GetLineUnitVector() const { return unit_; }

    float GetDetectDepth() const { return depth_; }
    PhysV3 GetDetectNormal() const { return normal_; }
    PhysV3 GetDetectContactPoint() const { return contact_; }  // world space
    // The body hit; both null when the terrain (or nothing) was hit.
    PhysRigidBody* GetDetectRigidBody() const;
    PhysAnimatedBody* GetDetectAnimatedBody() const;
    bool DetectsTerrain() const;

protected:
    PhysSensor() = default;
    // The force model reads these on every internal step: kept here so that
    // reading them is inline.
    PhysV3 pos_, line_{0, -1, 0}, unit_{0, -1, 0};
    float depth_ = 0;
    PhysV3 normal_, contact_;
};

class PhysController;

// Runs on every internal step (every period-th step when the period is above
// 1), after the sensors are cast and before the body is integrated.
class PhysControllerCallback {
public:
    virtual ~PhysControllerCallback() = default;
    virtual void RigidBodyControllerCallback(PhysController* controller, float timeStep) = 0;
};

// The force and torque a controller sets act on its body for the coming step
// only, as Tokamak's controller force: they start at zero on every step.
class PhysController {
public:
    PhysRigidBody* GetRigidBody() const;
    void SetControllerForce(PhysV3 force);
    void SetControllerTorque(PhysV3 torque);
    PhysV3 GetControllerForce() const;
    PhysV3 GetControllerTorque() const;

protected:
    PhysController() = default;
};

// Operations common to rigid and animated bodies. Geometry changes take
// effect at UpdateBoundingInfo.
class PhysBody {
public:
    PhysGeometry* AddGeometry();
    int GetGeometryCount() const;
    void UpdateBoundingInfo();

    // Moves the body at once (a teleport: velocities are untouched).
    void SetPos(PhysV3 pos);
    PhysV3 GetPos() const;
    void SetRotation(const PhysM3& rotation);
    PhysM3 GetRotation() const;
    PhysT3 GetTransform() const;

    // Collision ids 0..kPhysMaxCollisionIds-1; others are taken as 0.
    void SetCollisionID(int id);
    int GetCollisionID() const;
    void SetUserData(void* data);
    void* GetUserData() const;

protected:
    PhysBody() = default;
    friend struct PhysBodyCore;
    PhysBodyCore* core_ = nullptr;  // the simulator's record of this body
};

class PhysAnimatedBody : public PhysBody {
protected:
    PhysAnimatedBody() = default;
};

// A body moved by the simulation. Mass defaults to 1 with the inertia of a
// unit cube. A body left at rest for two seconds falls asleep and costs
// nothing until something touches or moves it; bodies with sensors or
// controllers (the cars) never sleep.
class PhysRigidBody : public PhysBody {
public:
    void SetMass(float mass);  // above 0
    float GetMass() const;
    // Diagonal of the body-space inertia tensor (PhysBoxInertiaTensor).
    void SetInertiaTensor(PhysV3 diagonal);

    void SetVelocity(PhysV3 velocity);
    PhysV3 GetVelocity() const;
    void SetAngularVelocity(PhysV3 angularVelocity);
    PhysV3 GetAngularVelocity() const;
    // Velocity of the body at a point given relative to its centre, in world axes.
    PhysV3 GetVelocityAtPoint(PhysV3 relativePoint) const;

    // A force and torque that act on every step until changed (Tokamak's
    // SetForce/SetTorque), on top of gravity and the controllers.
    void SetForce(PhysV3 force);
    void SetTorque(PhysV3 torque);
    PhysV3 GetForce() const;
    PhysV3 GetTorque() const;
    // Changes the velocity at once (at the centre, or at a world point).
    void ApplyImpulse(PhysV3 impulse);
    void ApplyImpulse(PhysV3 impulse, PhysV3 worldPoint);

    PhysSensor* AddSensor();
    int GetSensorCount() const;
    PhysSensor* GetSensor(int index) const;
    // period 0 or 1: every step.
    PhysController* AddController(PhysControllerCallback* callback, int period);
    // Kept for the game's call; bodies joined by constraints do not exist here.
    void SetCollideConnected(bool collide);

protected:
    PhysRigidBody() = default;
};

constexpr int kPhysMaxCollisionIds = 64;
constexpr float kPhysStep = 0.003125f;  // the fixed internal step of Advance(seconds)

// Collision responses by pair of collision ids: bit 0 = collide (impulse),
// bit 1 = report to the contact callback. The default is PHYS_RESPONSE_IMPULSE.
enum PhysResponse : int {
    PHYS_RESPONSE_IGNORE = 0,
    PHYS_RESPONSE_IMPULSE = 1,
    PHYS_RESPONSE_CALLBACK = 2,
    PHYS_RESPONSE_IMPULSE_CALLBACK = 3,
};

// One contact of a pair whose response has the callback bit, reported once per
// body pair and internal step. A null body is the terrain (collision id 0).
struct PhysCollisionInfo {
    PhysBody* bodyA = nullptr;
    PhysBody* bodyB = nullptr;
    bool rigidA = false, rigidB = false;  // false: animated or terrain
    int collisionIdA = 0, collisionIdB = 0;
    PhysV3 worldContactPoint;  // the deepest point of the pair, on B
    PhysV3 collisionNormal;    // unit, from B towards A
    float penetration = 0;     // positive when the shapes overlap
    float impulse = 0;         // impulse the solver applied (0 without the impulse bit)
};

using PhysCollisionCallback = void (*)(const PhysCollisionInfo& info, void* user);

// Describes the terrain mesh as the game's height grid, so that sensors find
// the ground from the grid cell under the line (O(1), exact for the same
// triangles) instead of a ray test against the mesh. Vertex (c, r) lies at
// x = originX + c * cellX, z = originZ - r * cellZ (rows grow towards -z),
// y = heights[c + r * cols]. Cell (c, r) is split along the anti-diagonal
// (c, r+1)-(c+1, r) when antiDiagonal[c + r * (cols - 1)] is non-zero, else
// along (c, r)-(c+1, r+1); a null antiDiagonal means no anti-diagonal cells.
// The arrays are copied.
struct PhysTerrainGrid {
    int cols = 0, rows = 0;
    float originX = 0, originZ = 0, cellX = 1, cellZ = 1;
    const float* heights = nullptr;         // cols * rows
    const uint8_t* antiDiagonal = nullptr;  // (cols - 1) * (rows - 1)
};

// A triangle list; vertices are x, y, z triples, triangles index triples.
struct PhysTriangleMesh {
    const float* vertices = nullptr;
    int vertexCount = 0;
    const int32_t* triangles = nullptr;
    int triangleCount = 0;
};

class PhysSimulator {
public:
    // Bodies live until FreeRigidBody/FreeAnimatedBody or the simulator's end.
    static std::unique_ptr<PhysSimulator> Create(const PhysSizeInfo& sizes, PhysV3 gravity);
    virtual ~PhysSimulator() = default;

    virtual PhysRigidBody* CreateRigidBody() = 0;
    virtual PhysAnimatedBody* CreateAnimatedBody() = 0;
    virtual void FreeRigidBody(PhysRigidBody* body) = 0;
    virtual void FreeAnimatedBody(PhysAnimatedBody* body) = 0;

    virtual void SetGravity(PhysV3 gravity) = 0;
    virtual PhysV3 Gravity() const = 0;

    // Replaces the terrain. With a grid, sensors read the ground from it and
    // the grid must describe the same triangles; false (and no terrain) when
    // the mesh or the grid is malformed.
    virtual bool SetTerrainMesh(const PhysTriangleMesh& mesh,
                                const PhysTerrainGrid* grid = nullptr) = 0;

    // Symmetric; ids outside 0..kPhysMaxCollisionIds-1 are ignored.
    virtual void SetCollisionResponse(int idA, int idB, PhysResponse response) = 0;
    virtual PhysResponse GetCollisionResponse(int idA, int idB) const = 0;
    virtual void SetCollisionCallback(PhysCollisionCallback callback, void* user) = 0;

    // Tokamak's Advance: `steps` internal steps of seconds / steps each.
    virtual void Advance(float seconds, int steps) = 0;
    // Fixed steps of kPhysStep; the remainder carries over to the next call.
    virtual void Advance(float seconds) = 0;
    virtual int64_t StepCount() const = 0;
};

// The game's terrain mesh from its grid: the vertices in grid order and, for
// each cell with the column as the outer loop, its two triangles in the
// order and winding the race's physics set-up uses. `vertices` gets
// cols * rows * 3 floats, `triangles` (cols - 1) * (rows - 1) * 6 indices.
void PhysBuildGridMesh(const PhysTerrainGrid& grid, float* vertices, int32_t* triangles);
