#pragma once
// The records behind the public classes of physics.h, shared by the Bullet
// simulator (physics_bullet.cpp) and the body operations (physics_body.cpp).
// Included by those two files only.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics.h"

namespace phys_bullet {

inline btVector3 ToBt(PhysV3 v) {
    return {v.x, v.y, v.z};
}
inline PhysV3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// Our rows are body axes; Bullet's basis has them as columns.
inline btMatrix3x3 ToBt(const PhysM3& m) {
    const PhysV3* a = m.axis;
    return btMatrix3x3(a[0].x, a[1].x, a[2].x, a[0].y, a[1].y, a[2].y, a[0].z, a[1].z, a[2].z);
}
inline PhysM3 FromBt(const btMatrix3x3& b) {
    PhysM3 m;
    for (int i = 0; i < 3; ++i) m.axis[i] = FromBt(b.getColumn(i));
    return m;
}
inline btTransform ToBt(const PhysT3& t) {
    return btTransform(ToBt(t.rot), ToBt(t.pos));
}

inline int ClampId(int id) {
    return id >= 0 && id < kPhysMaxCollisionIds ? id : 0;
}

inline bool Finite(PhysV3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct GeometryImpl : PhysGeometry {
    enum class Kind { kNone, kBox, kSphere, kCylinder } kind = Kind::kNone;
    PhysV3 size;
    PhysT3 transform;
};

struct SensorImpl : PhysSensor {
    using PhysSensor::depth_, PhysSensor::normal_, PhysSensor::contact_;
    using PhysSensor::pos_, PhysSensor::line_, PhysSensor::unit_;
    PhysBodyCore* hit = nullptr;
    bool terrain = false;
};

struct ControllerImpl : PhysController {
    PhysRigidBody* body = nullptr;
    PhysControllerCallback* callback = nullptr;
    int period = 0;
    PhysV3 force, torque;
};

}  // namespace phys_bullet

struct PhysBodyCore {
    static PhysBodyCore* Of(const PhysBody* body) { return body->core_; }

    btDiscreteDynamicsWorld* world = nullptr;
    // The simulator's count of bodies made, removed, put in place or given
    // what drives them.
    int64_t* placements = nullptr;
    PhysBody* self = nullptr;
    bool rigid = false;
    void* userData = nullptr;
    std::unique_ptr<btRigidBody> bt;
    std::unique_ptr<btCollisionShape> shape;  // compound or empty
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::vector<std::unique_ptr<phys_bullet::GeometryImpl>> geometries;
};

namespace phys_bullet {

// The bodies but the sensor's own and the terrain whose bounds meet a box: a
// few at most, so each line is tested against them alone instead of walking
// the broadphase once per line.
struct NearBodies : btBroadphaseAabbCallback {
    static constexpr int kMax = 16;
    NearBodies() = default;
    NearBodies(const btCollisionObject* own, const btCollisionObject* skip)
        : own_(own), skip_(skip) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object == own_ || object == skip_) return true;
        if (count == kMax) {
            overflow = true;
            return false;
        }
        list[count++] = object;
        return true;
    }
    const btCollisionObject* own_ = nullptr;
    const btCollisionObject* skip_ = nullptr;
    btCollisionObject* list[kMax] = {};
    int count = 0;
    bool overflow = false;  // more than kMax: the lines walk the broadphase
};

// The last broadphase answer for a body's sensor lines, reused while the
// lines stay inside the box it was asked for.
struct NearCache {
    btVector3 lo{1, 1, 1}, hi{0, 0, 0};  // empty: the first step asks
    int64_t step = 0;
    int64_t placements = -1;
    NearBodies bodies;
};

struct RigidImpl : PhysRigidBody {
    RigidImpl() { core_ = &core; }
    PhysBodyCore core;
    float mass = 1;
    PhysV3 inertia = PhysBoxInertiaTensor(1, 1, 1, 1);
    PhysV3 force, torque;  // persistent, SetForce/SetTorque
    std::vector<std::unique_ptr<SensorImpl>> sensors;
    std::vector<std::unique_ptr<ControllerImpl>> controllers;
    NearCache near;
    std::vector<btVector3> lineEnds;  // this step's sensor lines in the world: from, to
};

struct AnimatedImpl : PhysAnimatedBody {
    AnimatedImpl() { core_ = &core; }
    PhysBodyCore core;
};

inline RigidImpl* Impl(PhysRigidBody* b) {
    return static_cast<RigidImpl*>(b);
}
inline const RigidImpl* Impl(const PhysRigidBody* b) {
    return static_cast<const RigidImpl*>(b);
}
inline GeometryImpl* Impl(PhysGeometry* g) {
    return static_cast<GeometryImpl*>(g);
}
inline const GeometryImpl* Impl(const PhysGeometry* g) {
    return static_cast<const GeometryImpl*>(g);
}
inline const SensorImpl* Impl(const PhysSensor* s) {
    return static_cast<const SensorImpl*>(s);
}
inline ControllerImpl* Impl(PhysController* c) {
    return static_cast<ControllerImpl*>(c);
}
inline const ControllerImpl* Impl(const PhysController* c) {
    return static_cast<const ControllerImpl*>(c);
}

// (Re)adds a body to its world with the broadphase groups of its kind; a body
// must leave the world before its shape changes.
void InsertBody(PhysBodyCore& core);
// Adds a body that never moves by itself (mass 0) to the world's broadphase
// alone; removeRigidBody takes it out again.
void AddFixedObject(btDiscreteDynamicsWorld* world, btRigidBody* body, int group, int mask);

}  // namespace phys_bullet
