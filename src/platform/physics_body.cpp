// The operations of the public body, geometry, sensor and controller classes
// of physics.h, on the records of physics_bullet_internal.h.

#include <algorithm>
#include <initializer_list>

#include "platform/physics.h"
#include "platform/physics_bullet_internal.h"

using namespace phys_bullet;

// Puts the body back into the world with a broadphase box built from its current shape. Rigid
// bodies join as dynamic bodies that may meet anything. Animated bodies join as fixed objects in
// the static group, masked so they never pair with other static objects such as the terrain or
// each other.
void phys_bullet::InsertBody(PhysBodyCore& core) {
    // Removing first lets this run again after the shape changes; the body comes back with a new
    // proxy sized from the new shape.
    if (core.bt->isInWorld()) core.world->removeRigidBody(core.bt.get());
    if (core.rigid)
        core.world->addRigidBody(core.bt.get(), btBroadphaseProxy::DefaultFilter,
                                 btBroadphaseProxy::AllFilter);
    else
        AddFixedObject(core.world, core.bt.get(), btBroadphaseProxy::StaticFilter,
                       btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void phys_bullet::AddFixedObject(btDiscreteDynamicsWorld* world, btRigidBody* body, int group,
                                 int mask) {
    // Only the broadphase learns of it: the world's object list feeds the
    // per-step passes (bounds, islands), which have nothing to do for a body
    // that never moves, and a track has hundreds of them. Removing it from
    // the world still works, as for any other body.
    body->setActivationState(ISLAND_SLEEPING);
    // The box is taken once, from the transform at insertion; after that only PlaceBody's
    // updateSingleAabb moves it, because the per-step passes never visit these bodies.
    btVector3 lo, hi;
    body->getCollisionShape()->getAabb(body->getWorldTransform(), lo, hi);
    body->setBroadphaseHandle(
        world->getBroadphase()->createProxy(lo, hi, body->getCollisionShape()->getShapeType(), body,
                                            group, mask, world->getDispatcher()));
}

namespace {

// Every body operation below reaches the Bullet body through the core the simulator gave it.
btRigidBody& Bt(const PhysBody* body) {
    return *PhysBodyCore::Of(body)->bt;
}

// Bullet keeps a collision margin inside boxes and cylinders; small shapes
// get a smaller one so that their outer size stays exact.
void FitMargin(btConvexInternalShape* shape, const btVector3& halfExtents) {
    // A quarter of the smallest half extent, capped at 0.04. A box with half extents (0.05, 1, 1)
    // gets a margin of 0.0125; any shape whose smallest half extent is 0.16 or more gets 0.04.
    shape->setMargin(std::min(0.04f, 0.25f * halfExtents.minAxis()));
}

// Geometry sizes are full sizes, so they are halved. A geometry of kind kNone gives null, and
// UpdateBoundingInfo then leaves it out.
std::unique_ptr<btCollisionShape> MakeShape(const GeometryImpl& g) {
    const btVector3 half = ToBt(g.size) * 0.5f;
    switch (g.kind) {
        case GeometryImpl::Kind::kBox: {
            auto box = std::make_unique<btBoxShape>(half);
            FitMargin(box.get(), half);
            return box;
        }
        case GeometryImpl::Kind::kSphere:
            // SetSphereDiameter stores the diameter in all three sizes, so any half size is the
            // radius.
            return std::make_unique<btSphereShape>(half.x());
        case GeometryImpl::Kind::kCylinder: {
            // Bullet's cylinder lies along y. A diameter of 0.6 and a height of 0.3 give extents
            // (0.3, 0.15, 0.3) and a margin of 0.0375.
            const btVector3 extents(half.x(), half.y(), half.x());
            auto cylinder = std::make_unique<btCylinderShape>(extents);
            FitMargin(cylinder.get(), extents);
            return cylinder;
        }
        case GeometryImpl::Kind::kNone:
            break;
    }
    return nullptr;
}

// Rejects zero, negative, NaN and infinite values.
bool PositiveSizes(std::initializer_list<float> sizes) {
    return std::all_of(sizes.begin(), sizes.end(),
                       [](float v) { return std::isfinite(v) && v > 0; });
}

}  // namespace

void PhysGeometry::SetBoxSize(float width, float height, float depth) {
    GeometryImpl* g = Impl(this);
    // Bad sizes turn the geometry back to no shape, even one that had a shape before. The sizes
    // are still stored, but UpdateBoundingInfo ignores them.
    g->kind = PositiveSizes({width, height, depth}) ? GeometryImpl::Kind::kBox
                                                    : GeometryImpl::Kind::kNone;
    g->size = {width, height, depth};
}

void PhysGeometry::SetSphereDiameter(float diameter) {
    GeometryImpl* g = Impl(this);
    g->kind = PositiveSizes({diameter}) ? GeometryImpl::Kind::kSphere : GeometryImpl::Kind::kNone;
    g->size = {diameter, diameter, diameter};
}

void PhysGeometry::SetCylinder(float diameter, float height) {
    GeometryImpl* g = Impl(this);
    g->kind = PositiveSizes({diameter, height}) ? GeometryImpl::Kind::kCylinder
                                                : GeometryImpl::Kind::kNone;
    g->size = {diameter, height, diameter};
}

void PhysGeometry::SetTransform(const PhysT3& transform) {
    Impl(this)->transform = transform;
}
PhysT3 PhysGeometry::GetTransform() const {
    return Impl(this)->transform;
}

void PhysSensor::SetLineSensor(PhysV3 pos, PhysV3 lineVector) {
    pos_ = pos;
    line_ = lineVector;
    const float length = Length(lineVector);
    // A zero-length line gets a zero unit vector instead of a division by zero. A line of (0, -2,
    // 0) gets the unit vector (0, -1, 0).
    unit_ = length > 0 ? lineVector * (1 / length) : PhysV3{};
}
PhysRigidBody* PhysSensor::GetDetectRigidBody() const {
    // The simulator sets hit on each cast, and clears it when the body it points at is removed.
    // The core's rigid flag decides which of the two getters returns it.
    const PhysBodyCore* hit = Impl(this)->hit;
    return hit && hit->rigid ? static_cast<PhysRigidBody*>(hit->self) : nullptr;
}
PhysAnimatedBody* PhysSensor::GetDetectAnimatedBody() const {
    const PhysBodyCore* hit = Impl(this)->hit;
    return hit && !hit->rigid ? static_cast<PhysAnimatedBody*>(hit->self) : nullptr;
}
bool PhysSensor::DetectsTerrain() const {
    return Impl(this)->terrain;
}

PhysRigidBody* PhysController::GetRigidBody() const {
    return Impl(this)->body;
}
// This value lasts only until the next step, because RunControllers zeroes it before each
// callback. Non-finite values are dropped there.
void PhysController::SetControllerForce(PhysV3 force) {
    Impl(this)->force = force;
}
void PhysController::SetControllerTorque(PhysV3 torque) {
    Impl(this)->torque = torque;
}
PhysV3 PhysController::GetControllerForce() const {
    return Impl(this)->force;
}
PhysV3 PhysController::GetControllerTorque() const {
    return Impl(this)->torque;
}

PhysGeometry* PhysBody::AddGeometry() {
    // The new geometry has no part in collisions until UpdateBoundingInfo rebuilds the body's
    // shape.
    core_->geometries.push_back(std::make_unique<GeometryImpl>());
    return core_->geometries.back().get();
}

int PhysBody::GetGeometryCount() const {
    return int(core_->geometries.size());
}

// Rebuilds the body's whole shape as a compound of every geometry that has a shape, each placed by
// its transform. A body with no such geometry gets an empty shape and meets nothing.
void PhysBody::UpdateBoundingInfo() {
    PhysBodyCore& core = *core_;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    // No AABB tree is built over the children, and there is room for one child per geometry.
    auto compound = std::make_unique<btCompoundShape>(false, int(core.geometries.size()));
    for (const auto& g : core.geometries) {
        std::unique_ptr<btCollisionShape> shape = MakeShape(*g);
        if (!shape) continue;
        // The compound holds only raw pointers, so the child shapes themselves are kept in
        // core.children.
        compound->addChildShape(ToBt(g->transform), shape.get());
        children.push_back(std::move(shape));
    }
    // The old shapes may only go once Bullet no longer holds the body.
    if (core.bt->isInWorld()) core.world->removeRigidBody(core.bt.get());
    // The old compound is destroyed here and its old children at the move below, both after the
    // removal above.
    if (children.empty())
        core.shape = std::make_unique<btEmptyShape>();
    else
        core.shape = std::move(compound);
    core.bt->setCollisionShape(core.shape.get());
    core.children = std::move(children);
    InsertBody(core);
}

// Moves a body at once: rigid bodies through their centre of mass, animated
// ones without interpolation, and the broadphase box follows.
static void PlaceBody(btRigidBody& body, PhysBodyCore& core, const btTransform& t) {
    // Rigid bodies are woken so the move takes effect, since sleepers are not integrated. Animated
    // bodies get their interpolation transform set too, so nothing is drawn between the old place
    // and the new one.
    if (core.rigid) {
        body.setCenterOfMassTransform(t);
        body.activate(true);
    } else {
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
    }
    core.world->updateSingleAabb(&body);
    // Bumping the counter makes the simulator's sensor near-lists and driven list stale, so both
    // are rebuilt.
    if (core.placements) ++*core.placements;
}

void PhysBody::SetPos(PhysV3 pos) {
    // Non-finite input is ignored and the body stays where it was. The rotation is kept.
    if (!Finite(pos)) return;
    btTransform t = Bt(this).getWorldTransform();
    t.setOrigin(ToBt(pos));
    PlaceBody(Bt(this), *core_, t);
}

PhysV3 PhysBody::GetPos() const {
    return FromBt(Bt(this).getWorldTransform().getOrigin());
}

void PhysBody::SetRotation(const PhysM3& rotation) {
    for (const PhysV3& axis : rotation.axis)
        if (!Finite(axis)) return;
    btTransform t = Bt(this).getWorldTransform();
    t.setBasis(ToBt(rotation));
    PlaceBody(Bt(this), *core_, t);
}

PhysM3 PhysBody::GetRotation() const {
    return FromBt(Bt(this).getWorldTransform().getBasis());
}

PhysT3 PhysBody::GetTransform() const {
    const btTransform& t = Bt(this).getWorldTransform();
    return {FromBt(t.getBasis()), FromBt(t.getOrigin())};
}

void PhysBody::SetCollisionID(int id) {
    // The stored value indexes the response table directly in TableDispatcher::Response, so it has
    // to stay inside the table.
    Bt(this).setUserIndex(ClampId(id));
}
int PhysBody::GetCollisionID() const {
    return Bt(this).getUserIndex();
}
void PhysBody::SetUserData(void* data) {
    core_->userData = data;
}
void* PhysBody::GetUserData() const {
    return core_->userData;
}

void PhysRigidBody::SetMass(float mass) {
    // Bullet's body keeps its gravity as a force scaled by its mass. setGravity is called again so
    // the weight follows the new mass.
    if (!(mass > 0) || !std::isfinite(mass)) return;
    RigidImpl* body = Impl(this);
    body->mass = mass;
    Bt(this).setMassProps(mass, ToBt(body->inertia));
    Bt(this).updateInertiaTensor();
    Bt(this).setGravity(core_->world->getGravity());
}

float PhysRigidBody::GetMass() const {
    return Impl(this)->mass;
}

void PhysRigidBody::SetInertiaTensor(PhysV3 diagonal) {
    // A zero entry is allowed: Bullet's inverse inertia is then zero, and the body does not turn
    // about that axis. The stored mass is kept.
    if (!Finite(diagonal) || diagonal.x < 0 || diagonal.y < 0 || diagonal.z < 0) return;
    RigidImpl* body = Impl(this);
    body->inertia = diagonal;
    Bt(this).setMassProps(body->mass, ToBt(diagonal));
    Bt(this).updateInertiaTensor();
}

void PhysRigidBody::SetVelocity(PhysV3 velocity) {
    if (!Finite(velocity)) return;
    Bt(this).setLinearVelocity(ToBt(velocity));
    // Wakes a sleeping body so that it takes the new velocity.
    Bt(this).activate(true);
}
PhysV3 PhysRigidBody::GetVelocity() const {
    return FromBt(Bt(this).getLinearVelocity());
}
void PhysRigidBody::SetAngularVelocity(PhysV3 angularVelocity) {
    if (!Finite(angularVelocity)) return;
    Bt(this).setAngularVelocity(ToBt(angularVelocity));
    Bt(this).activate(true);
}
PhysV3 PhysRigidBody::GetAngularVelocity() const {
    return FromBt(Bt(this).getAngularVelocity());
}
PhysV3 PhysRigidBody::GetVelocityAtPoint(PhysV3 relativePoint) const {
    // Linear velocity plus angular velocity crossed with the point. With no linear velocity, an
    // angular velocity of (0, 1, 0) and the point (1, 0, 0) give (0, 0, -1).
    return FromBt(Bt(this).getVelocityInLocalPoint(ToBt(relativePoint)));
}

// The simulator keeps a list of the bodies that something drives (sensors,
// controllers, a force or torque of their own); a change here renews it.
static void Rearranged(const PhysBodyCore& core) {
    if (core.placements) ++*core.placements;
}

void PhysRigidBody::SetForce(PhysV3 force) {
    if (!Finite(force)) return;
    // Only stored here. RunControllers adds it on every step. Rearranged renews the driven list,
    // which drops the body again once both the force and the torque are zero.
    Impl(this)->force = force;
    Bt(this).activate(true);
    Rearranged(*core_);
}
void PhysRigidBody::SetTorque(PhysV3 torque) {
    if (!Finite(torque)) return;
    Impl(this)->torque = torque;
    Bt(this).activate(true);
    Rearranged(*core_);
}
PhysV3 PhysRigidBody::GetForce() const {
    return Impl(this)->force;
}
PhysV3 PhysRigidBody::GetTorque() const {
    return Impl(this)->torque;
}

void PhysRigidBody::ApplyImpulse(PhysV3 impulse) {
    if (!Finite(impulse)) return;
    Bt(this).applyCentralImpulse(ToBt(impulse));
    Bt(this).activate(true);
}
void PhysRigidBody::ApplyImpulse(PhysV3 impulse, PhysV3 worldPoint) {
    if (!Finite(impulse) || !Finite(worldPoint)) return;
    // Bullet wants the point relative to the centre of mass.
    Bt(this).applyImpulse(ToBt(impulse), ToBt(worldPoint) - Bt(this).getCenterOfMassPosition());
    Bt(this).activate(true);
}

// Bodies that sense or drive (the cars) never sleep and roll freely.
static void MakeVehicle(btRigidBody& body) {
    // Forcing this state overrides even ISLAND_SLEEPING. The zero rolling friction undoes the
    // value InitCore gives loose bodies.
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setRollingFriction(0);
}

PhysSensor* PhysRigidBody::AddSensor() {
    MakeVehicle(Bt(this));
    Rearranged(*core_);
    Impl(this)->sensors.push_back(std::make_unique<SensorImpl>());
    return Impl(this)->sensors.back().get();
}
int PhysRigidBody::GetSensorCount() const {
    return int(Impl(this)->sensors.size());
}
PhysSensor* PhysRigidBody::GetSensor(int index) const {
    const auto& sensors = Impl(this)->sensors;
    // Any index out of range gives null.
    return index >= 0 && index < int(sensors.size()) ? sensors[size_t(index)].get() : nullptr;
}

PhysController* PhysRigidBody::AddController(PhysControllerCallback* callback, int period) {
    // A null callback adds nothing and leaves the body as it was.
    if (!callback) return nullptr;
    MakeVehicle(Bt(this));
    auto controller = std::make_unique<ControllerImpl>();
    controller->body = this;
    controller->callback = callback;
    // A negative period becomes 0. Both 0 and 1 run on every step; a period of 3 runs when the
    // step count is a multiple of 3.
    controller->period = std::max(0, period);
    Impl(this)->controllers.push_back(std::move(controller));
    Rearranged(*core_);
    return Impl(this)->controllers.back().get();
}

// Has no effect.
void PhysRigidBody::SetCollideConnected(bool) {}
