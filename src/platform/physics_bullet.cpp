// The Tokamak-shaped simulator of physics.h on Bullet. Each internal step
// casts the sensors, runs the controllers, hands their force and torque to
// Bullet and steps Bullet exactly once, because Bullet clears applied forces
// at the end of every stepSimulation call.

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics.h"
#include "platform/physics_grid.h"

namespace {

// Broadphase group of the terrain, so that sensor rays can skip it when the
// grid answers for it.
constexpr int kTerrainFilter = 64;
// Stops a huge time step from stalling the game: at most this much simulated
// time per Advance(seconds) call.
constexpr int kMaxStepsPerAdvance = 2560;

btVector3 ToBt(PhysV3 v) {
    return {v.x, v.y, v.z};
}
PhysV3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// Our rows are body axes; Bullet's basis has them as columns.
btMatrix3x3 ToBt(const PhysM3& m) {
    const PhysV3* a = m.axis;
    return btMatrix3x3(a[0].x, a[1].x, a[2].x, a[0].y, a[1].y, a[2].y, a[0].z, a[1].z, a[2].z);
}
PhysM3 FromBt(const btMatrix3x3& b) {
    PhysM3 m;
    for (int i = 0; i < 3; ++i) m.axis[i] = FromBt(b.getColumn(i));
    return m;
}
btTransform ToBt(const PhysT3& t) {
    return btTransform(ToBt(t.rot), ToBt(t.pos));
}

bool Finite(PhysV3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int ClampId(int id) {
    return id >= 0 && id < kPhysMaxCollisionIds ? id : 0;
}

// Contacts against the terrain's internal edges get the face normal instead
// of the edge's, so boxes do not trip over the seams between triangles.
bool AdjustTerrainEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int partId0,
                        int index0, const btCollisionObjectWrapper* wrap1, int partId1,
                        int index1) {
    if (wrap1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
        btAdjustInternalEdgeContacts(cp, wrap1, wrap0, partId1, index1);
    else if (wrap0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
        btAdjustInternalEdgeContacts(cp, wrap0, wrap1, partId0, index0);
    return true;
}

class BulletSimulator;

struct GeometryImpl : PhysGeometry {
    enum class Kind { kNone, kBox, kSphere, kCylinder } kind = Kind::kNone;
    PhysV3 size;
    PhysT3 transform;
};

struct SensorImpl : PhysSensor {
    PhysV3 pos, line{0, -1, 0};
    float depth = 0;
    PhysV3 normal, contact;
    PhysBodyCore* hit = nullptr;
    bool terrain = false;
};

struct ControllerImpl : PhysController {
    PhysRigidBody* body = nullptr;
    PhysControllerCallback* callback = nullptr;
    int period = 0;
    PhysV3 force, torque;
};

}  // namespace

struct PhysBodyCore {
    static PhysBodyCore* Of(const PhysBody* body) { return body->core_; }

    BulletSimulator* sim = nullptr;
    PhysBody* self = nullptr;
    bool rigid = false;
    void* userData = nullptr;
    std::unique_ptr<btRigidBody> bt;
    std::unique_ptr<btCollisionShape> shape;  // compound or empty
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::vector<std::unique_ptr<GeometryImpl>> geometries;
};

namespace {

struct RigidImpl : PhysRigidBody {
    RigidImpl() { core_ = &core; }
    PhysBodyCore core;
    float mass = 1;
    PhysV3 inertia = PhysBoxInertiaTensor(1, 1, 1, 1);
    PhysV3 force, torque;  // persistent, SetForce/SetTorque
    std::vector<std::unique_ptr<SensorImpl>> sensors;
    std::vector<std::unique_ptr<ControllerImpl>> controllers;
};

struct AnimatedImpl : PhysAnimatedBody {
    AnimatedImpl() { core_ = &core; }
    PhysBodyCore core;
};

RigidImpl* Impl(PhysRigidBody* b) {
    return static_cast<RigidImpl*>(b);
}
const RigidImpl* Impl(const PhysRigidBody* b) {
    return static_cast<const RigidImpl*>(b);
}
GeometryImpl* Impl(PhysGeometry* g) {
    return static_cast<GeometryImpl*>(g);
}
const GeometryImpl* Impl(const PhysGeometry* g) {
    return static_cast<const GeometryImpl*>(g);
}
const SensorImpl* Impl(const PhysSensor* s) {
    return static_cast<const SensorImpl*>(s);
}
ControllerImpl* Impl(PhysController* c) {
    return static_cast<ControllerImpl*>(c);
}
const ControllerImpl* Impl(const PhysController* c) {
    return static_cast<const ControllerImpl*>(c);
}

// The collision-id table decides per pair, every step, whether Bullet looks
// for contacts (any response) and whether the solver acts on them (impulse bit).
class TableDispatcher : public btCollisionDispatcher {
public:
    TableDispatcher(btCollisionConfiguration* config, const uint8_t (*table)[kPhysMaxCollisionIds])
        : btCollisionDispatcher(config), table_(table) {}

    int Response(const btCollisionObject* a, const btCollisionObject* b) const {
        return table_[a->getUserIndex()][b->getUserIndex()];
    }
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        return Response(a, b) != PHYS_RESPONSE_IGNORE &&
               btCollisionDispatcher::needsCollision(a, b);
    }
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
        return (Response(a, b) & PHYS_RESPONSE_IMPULSE) &&
               btCollisionDispatcher::needsResponse(a, b);
    }

private:
    const uint8_t (*table_)[kPhysMaxCollisionIds];
};

// Closest hit of a sensor line, never the sensor's own body and, when the grid
// answers for the ground, never the terrain.
struct SensorRay : btCollisionWorld::ClosestRayResultCallback {
    SensorRay(const btVector3& from, const btVector3& to, const btCollisionObject* own,
              const btCollisionObject* skip)
        : ClosestRayResultCallback(from, to), own_(own), skip_(skip) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const void* object = proxy->m_clientObject;
        return object != own_ && object != skip_ && ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* own_;
    const btCollisionObject* skip_;
};

struct ContactReport {
    PhysCollisionInfo info;
    const btCollisionObject* a;
    const btCollisionObject* b;
};

class BulletSimulator : public PhysSimulator {
public:
    BulletSimulator(const PhysSizeInfo& sizes, PhysV3 gravity);
    ~BulletSimulator() override;

    PhysRigidBody* CreateRigidBody() override;
    PhysAnimatedBody* CreateAnimatedBody() override;
    void FreeRigidBody(PhysRigidBody* body) override;
    void FreeAnimatedBody(PhysAnimatedBody* body) override;
    void SetGravity(PhysV3 gravity) override;
    PhysV3 Gravity() const override { return gravity_; }
    bool SetTerrainMesh(const PhysTriangleMesh& mesh, const PhysTerrainGrid* grid) override;
    void SetCollisionResponse(int idA, int idB, PhysResponse response) override;
    PhysResponse GetCollisionResponse(int idA, int idB) const override;
    void SetCollisionCallback(PhysCollisionCallback callback, void* user) override {
        callback_ = callback;
        callbackUser_ = user;
    }
    void Advance(float seconds, int steps) override;
    void Advance(float seconds) override;
    int64_t StepCount() const override { return stepCount_; }

    btDiscreteDynamicsWorld& World() { return *world_; }
    // Puts a body back into the world after its shape changed.
    void Reinsert(PhysBodyCore& core);

private:
    void InitCore(PhysBodyCore& core, PhysBody* self, bool rigid);
    void RemoveCore(PhysBodyCore& core);
    void ClearTerrain();
    void Step(float dt);
    void CastSensors(RigidImpl& body);
    void RunControllers(RigidImpl& body, float dt);
    void ReportContacts();

    PhysV3 gravity_;
    btDefaultCollisionConfiguration config_;
    std::unique_ptr<TableDispatcher> dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    uint8_t table_[kPhysMaxCollisionIds][kPhysMaxCollisionIds];

    std::vector<std::unique_ptr<RigidImpl>> rigid_;
    std::vector<std::unique_ptr<AnimatedImpl>> animated_;

    // The terrain: Bullet mesh plus the grid that answers sensors.
    std::vector<float> terrainVertices_;
    std::vector<int32_t> terrainIndices_;
    std::unique_ptr<btTriangleIndexVertexArray> terrainArray_;
    std::unique_ptr<btBvhTriangleMeshShape> terrainShape_;
    std::unique_ptr<btTriangleInfoMap> terrainEdges_;
    std::unique_ptr<btRigidBody> terrain_;
    PhysGridTerrain grid_;

    PhysCollisionCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;
    std::vector<ContactReport> reports_;

    double pending_ = 0;  // simulated time owed by Advance(seconds)
    int64_t stepCount_ = 0;
};

btDefaultCollisionConstructionInfo ConstructionInfo(const PhysSizeInfo& sizes) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize =
        std::max(info.m_defaultMaxPersistentManifoldPoolSize, sizes.overlappedPairsCount);
    info.m_defaultMaxCollisionAlgorithmPoolSize =
        std::max(info.m_defaultMaxCollisionAlgorithmPoolSize, sizes.overlappedPairsCount);
    return info;
}

BulletSimulator::BulletSimulator(const PhysSizeInfo& sizes, PhysV3 gravity)
    : gravity_(gravity), config_(ConstructionInfo(sizes)) {
    // Several contact points per step: a box landing flat on the terrain's
    // triangles otherwise tips on its first single point and slides.
    config_.setConvexConvexMultipointIterations(3, 3);
    for (auto& row : table_) std::fill(std::begin(row), std::end(row), PHYS_RESPONSE_IMPULSE);
    dispatcher_ = std::make_unique<TableDispatcher>(&config_, table_);
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), &broadphase_, &solver_,
                                                       &config_);
    world_->setGravity(ToBt(gravity));
    world_->setForceUpdateAllAabbs(false);
    gContactAddedCallback = AdjustTerrainEdges;
    rigid_.reserve(size_t(std::max(0, sizes.rigidBodiesCount)));
    animated_.reserve(size_t(std::max(0, sizes.animatedBodiesCount)));
    reports_.reserve(size_t(std::max(16, sizes.overlappedPairsCount)));
}

BulletSimulator::~BulletSimulator() {
    for (auto& body : rigid_) RemoveCore(body->core);
    for (auto& body : animated_) RemoveCore(body->core);
    ClearTerrain();
}

void BulletSimulator::InitCore(PhysBodyCore& core, PhysBody* self, bool rigid) {
    core.sim = this;
    core.self = self;
    core.rigid = rigid;
    core.shape = std::make_unique<btEmptyShape>();
    const float mass = rigid ? 1.0f : 0.0f;
    const btVector3 inertia = rigid ? ToBt(PhysBoxInertiaTensor(1, 1, 1, 1)) : btVector3(0, 0, 0);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, core.shape.get(), inertia);
    core.bt = std::make_unique<btRigidBody>(info);
    core.bt->setUserPointer(&core);
    core.bt->setUserIndex(0);
    if (rigid) core.bt->setActivationState(DISABLE_DEACTIVATION);
    Reinsert(core);
}

void BulletSimulator::Reinsert(PhysBodyCore& core) {
    if (core.bt->isInWorld()) world_->removeRigidBody(core.bt.get());
    if (core.rigid)
        world_->addRigidBody(core.bt.get(), btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
    else
        world_->addRigidBody(core.bt.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void BulletSimulator::RemoveCore(PhysBodyCore& core) {
    if (core.bt && core.bt->isInWorld()) world_->removeRigidBody(core.bt.get());
    // No sensor may keep pointing at a body that is gone.
    for (auto& body : rigid_)
        for (auto& sensor : body->sensors)
            if (sensor->hit == &core) sensor->hit = nullptr;
}

PhysRigidBody* BulletSimulator::CreateRigidBody() {
    rigid_.push_back(std::make_unique<RigidImpl>());
    RigidImpl* body = rigid_.back().get();
    InitCore(body->core, body, true);
    return body;
}

PhysAnimatedBody* BulletSimulator::CreateAnimatedBody() {
    animated_.push_back(std::make_unique<AnimatedImpl>());
    AnimatedImpl* body = animated_.back().get();
    InitCore(body->core, body, false);
    return body;
}

void BulletSimulator::FreeRigidBody(PhysRigidBody* body) {
    auto it = std::find_if(rigid_.begin(), rigid_.end(),
                           [body](const auto& b) { return b.get() == body; });
    if (it == rigid_.end()) return;
    std::unique_ptr<RigidImpl> gone = std::move(*it);
    rigid_.erase(it);
    RemoveCore(gone->core);
}

void BulletSimulator::FreeAnimatedBody(PhysAnimatedBody* body) {
    auto it = std::find_if(animated_.begin(), animated_.end(),
                           [body](const auto& b) { return b.get() == body; });
    if (it == animated_.end()) return;
    std::unique_ptr<AnimatedImpl> gone = std::move(*it);
    animated_.erase(it);
    RemoveCore(gone->core);
}

void BulletSimulator::SetGravity(PhysV3 gravity) {
    if (!Finite(gravity)) return;
    gravity_ = gravity;
    world_->setGravity(ToBt(gravity));
    for (auto& body : rigid_) body->core.bt->setGravity(ToBt(gravity));
}

void BulletSimulator::ClearTerrain() {
    if (terrain_ && terrain_->isInWorld()) world_->removeRigidBody(terrain_.get());
    terrain_.reset();
    terrainShape_.reset();
    terrainEdges_.reset();
    terrainArray_.reset();
    terrainVertices_.clear();
    terrainIndices_.clear();
    grid_.Clear();
}

bool BulletSimulator::SetTerrainMesh(const PhysTriangleMesh& mesh, const PhysTerrainGrid* grid) {
    ClearTerrain();
    if (!mesh.vertices || !mesh.triangles || mesh.vertexCount < 3 || mesh.triangleCount < 1)
        return false;
    const size_t floats = size_t(mesh.vertexCount) * 3, indices = size_t(mesh.triangleCount) * 3;
    if (!std::all_of(mesh.vertices, mesh.vertices + floats,
                     [](float v) { return std::isfinite(v); }))
        return false;
    if (!std::all_of(mesh.triangles, mesh.triangles + indices,
                     [&](int32_t i) { return i >= 0 && i < mesh.vertexCount; }))
        return false;
    // The grid's counts are checked first: its arrays are read by them.
    if (grid &&
        (int64_t(grid->cols) * grid->rows != mesh.vertexCount ||
         int64_t(grid->cols - 1) * (grid->rows - 1) * 2 != mesh.triangleCount || !grid_.Set(*grid)))
        return false;
    terrainVertices_.assign(mesh.vertices, mesh.vertices + floats);
    terrainIndices_.assign(mesh.triangles, mesh.triangles + indices);
    terrainArray_ = std::make_unique<btTriangleIndexVertexArray>(
        mesh.triangleCount, terrainIndices_.data(), int(3 * sizeof(int32_t)), mesh.vertexCount,
        terrainVertices_.data(), int(3 * sizeof(float)));
    terrainShape_ = std::make_unique<btBvhTriangleMeshShape>(terrainArray_.get(), true, true);
    terrainEdges_ = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(terrainShape_.get(), terrainEdges_.get());
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, terrainShape_.get());
    terrain_ = std::make_unique<btRigidBody>(info);
    terrain_->setUserPointer(nullptr);
    terrain_->setUserIndex(0);
    terrain_->setCollisionFlags(terrain_->getCollisionFlags() |
                                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    world_->addRigidBody(terrain_.get(), btBroadphaseProxy::StaticFilter | kTerrainFilter,
                         btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    return true;
}

void BulletSimulator::SetCollisionResponse(int idA, int idB, PhysResponse response) {
    if (idA < 0 || idB < 0 || idA >= kPhysMaxCollisionIds || idB >= kPhysMaxCollisionIds) return;
    const uint8_t value = uint8_t(int(response) & PHYS_RESPONSE_IMPULSE_CALLBACK);
    table_[idA][idB] = table_[idB][idA] = value;
}

PhysResponse BulletSimulator::GetCollisionResponse(int idA, int idB) const {
    if (idA < 0 || idB < 0 || idA >= kPhysMaxCollisionIds || idB >= kPhysMaxCollisionIds)
        return PHYS_RESPONSE_IMPULSE;
    return PhysResponse(table_[idA][idB]);
}

void BulletSimulator::Advance(float seconds, int steps) {
    if (!(seconds > 0) || steps < 1 || !std::isfinite(seconds)) return;
    const float dt = seconds / float(steps);
    for (int i = 0; i < steps; ++i) Step(dt);
}

void BulletSimulator::Advance(float seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    pending_ += seconds;
    // A tiny tolerance so that 4 x 0.003125 s makes four steps despite rounding.
    int steps = int(std::floor(pending_ / kPhysStep + 1e-4));
    pending_ = std::max(0.0, pending_ - double(steps) * kPhysStep);
    if (steps > kMaxStepsPerAdvance) {
        steps = kMaxStepsPerAdvance;
        pending_ = 0;
    }
    for (int i = 0; i < steps; ++i) Step(kPhysStep);
}

void BulletSimulator::Step(float dt) {
    for (auto& body : rigid_)
        if (!body->sensors.empty()) CastSensors(*body);
    for (auto& body : rigid_) RunControllers(*body, dt);
    world_->stepSimulation(dt, 0, dt);
    ++stepCount_;
    if (callback_) ReportContacts();
}

void BulletSimulator::CastSensors(RigidImpl& body) {
    const btTransform& t = body.core.bt->getWorldTransform();
    for (auto& s : body.sensors) {
        const btVector3 from = t * ToBt(s->pos);
        const btVector3 to = from + t.getBasis() * ToBt(s->line);
        float best = 2;  // above 1: nothing hit yet
        PhysV3 normal;
        PhysBodyCore* hit = nullptr;
        if (!grid_.Empty()) grid_.CastLine(FromBt(from), FromBt(to), &best, &normal);
        SensorRay ray(from, to, body.core.bt.get(), grid_.Empty() ? nullptr : terrain_.get());
        if (best <= 1) ray.m_closestHitFraction = best;  // only nearer bodies matter
        world_->rayTest(from, to, ray);
        bool terrain = best <= 1;
        if (ray.hasHit() && ray.m_closestHitFraction < best) {
            best = ray.m_closestHitFraction;
            normal = FromBt(ray.m_hitNormalWorld.normalized());
            hit = static_cast<PhysBodyCore*>(ray.m_collisionObject->getUserPointer());
            terrain = hit == nullptr;
        }
        s->hit = hit;
        s->terrain = terrain;
        if (best <= 1) {
            s->depth = Length(s->line) * (1 - best);
            s->normal = normal;
            s->contact = FromBt(from.lerp(to, best));
        } else {
            s->depth = 0;
            s->normal = {};
            s->contact = {};
        }
    }
}

void BulletSimulator::RunControllers(RigidImpl& body, float dt) {
    btVector3 force = ToBt(body.force), torque = ToBt(body.torque);
    for (auto& c : body.controllers) {
        if (c->period > 1 && stepCount_ % c->period != 0) continue;
        c->force = {};
        c->torque = {};
        c->callback->RigidBodyControllerCallback(c.get(), dt);
        if (Finite(c->force)) force += ToBt(c->force);
        if (Finite(c->torque)) torque += ToBt(c->torque);
    }
    body.core.bt->applyCentralForce(force);
    body.core.bt->applyTorque(torque);
}

void BulletSimulator::ReportContacts() {
    reports_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(m);
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        if (!(dispatcher_->Response(a, b) & PHYS_RESPONSE_CALLBACK)) continue;
        int deepest = -1;
        float impulse = 0;
        for (int k = 0; k < manifold->getNumContacts(); ++k) {
            const btManifoldPoint& p = manifold->getContactPoint(k);
            if (p.getDistance() > 0) continue;
            impulse += p.getAppliedImpulse();
            if (deepest < 0 || p.getDistance() < manifold->getContactPoint(deepest).getDistance())
                deepest = k;
        }
        if (deepest < 0) continue;
        const btManifoldPoint& p = manifold->getContactPoint(deepest);
        // Compound bodies can have several manifolds per pair: one report each.
        auto same = std::find_if(reports_.begin(), reports_.end(), [&](const ContactReport& r) {
            return (r.a == a && r.b == b) || (r.a == b && r.b == a);
        });
        if (same != reports_.end()) {
            same->info.impulse += impulse;
            if (-p.getDistance() > same->info.penetration && same->a == a) {
                same->info.penetration = -p.getDistance();
                same->info.worldContactPoint = FromBt(p.getPositionWorldOnB());
                same->info.collisionNormal = FromBt(p.m_normalWorldOnB);
            }
            continue;
        }
        ContactReport r{};
        r.a = a;
        r.b = b;
        auto* coreA = static_cast<PhysBodyCore*>(a->getUserPointer());
        auto* coreB = static_cast<PhysBodyCore*>(b->getUserPointer());
        r.info.bodyA = coreA ? coreA->self : nullptr;
        r.info.bodyB = coreB ? coreB->self : nullptr;
        r.info.rigidA = coreA && coreA->rigid;
        r.info.rigidB = coreB && coreB->rigid;
        r.info.collisionIdA = a->getUserIndex();
        r.info.collisionIdB = b->getUserIndex();
        r.info.worldContactPoint = FromBt(p.getPositionWorldOnB());
        r.info.collisionNormal = FromBt(p.m_normalWorldOnB);
        r.info.penetration = -p.getDistance();
        r.info.impulse = impulse;
        reports_.push_back(r);
    }
    // Called after the scan, so a callback may change bodies and the table.
    for (const ContactReport& r : reports_) callback_(r.info, callbackUser_);
}

}  // namespace

std::unique_ptr<PhysSimulator> PhysSimulator::Create(const PhysSizeInfo& sizes, PhysV3 gravity) {
    return std::make_unique<BulletSimulator>(sizes, Finite(gravity) ? gravity : PhysV3{0, -10, 0});
}

PhysV3 PhysBoxInertiaTensor(float width, float height, float depth, float mass) {
    const float w2 = width * width, h2 = height * height, d2 = depth * depth;
    return {mass * (h2 + d2) / 12, mass * (w2 + d2) / 12, mass * (w2 + h2) / 12};
}

// ---------------------------------------------------------------------------
// The public classes' operations.

namespace {

btRigidBody& Bt(const PhysBody* body) {
    return *PhysBodyCore::Of(body)->bt;
}

// Bullet keeps a collision margin inside boxes and cylinders; small shapes
// get a smaller one so that their outer size stays exact.
void FitMargin(btConvexInternalShape* shape, const btVector3& halfExtents) {
    shape->setMargin(std::min(0.04f, 0.25f * halfExtents.minAxis()));
}

std::unique_ptr<btCollisionShape> MakeShape(const GeometryImpl& g) {
    const btVector3 half = ToBt(g.size) * 0.5f;
    switch (g.kind) {
        case GeometryImpl::Kind::kBox: {
            auto box = std::make_unique<btBoxShape>(half);
            FitMargin(box.get(), half);
            return box;
        }
        case GeometryImpl::Kind::kSphere:
            return std::make_unique<btSphereShape>(half.x());
        case GeometryImpl::Kind::kCylinder: {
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

bool PositiveSizes(std::initializer_list<float> sizes) {
    return std::all_of(sizes.begin(), sizes.end(),
                       [](float v) { return std::isfinite(v) && v > 0; });
}

}  // namespace

void PhysGeometry::SetBoxSize(float width, float height, float depth) {
    GeometryImpl* g = Impl(this);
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
    auto* s = static_cast<SensorImpl*>(this);
    s->pos = pos;
    s->line = lineVector;
}
PhysV3 PhysSensor::GetLinePos() const {
    return Impl(this)->pos;
}
PhysV3 PhysSensor::GetLineVector() const {
    return Impl(this)->line;
}
PhysV3 PhysSensor::GetLineUnitVector() const {
    const PhysV3 line = Impl(this)->line;
    const float length = Length(line);
    return length > 0 ? line * (1 / length) : PhysV3{};
}
float PhysSensor::GetDetectDepth() const {
    return Impl(this)->depth;
}
PhysV3 PhysSensor::GetDetectNormal() const {
    return Impl(this)->normal;
}
PhysV3 PhysSensor::GetDetectContactPoint() const {
    return Impl(this)->contact;
}
PhysRigidBody* PhysSensor::GetDetectRigidBody() const {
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
    core_->geometries.push_back(std::make_unique<GeometryImpl>());
    return core_->geometries.back().get();
}

int PhysBody::GetGeometryCount() const {
    return int(core_->geometries.size());
}

void PhysBody::UpdateBoundingInfo() {
    PhysBodyCore& core = *core_;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    auto compound = std::make_unique<btCompoundShape>(false, int(core.geometries.size()));
    for (const auto& g : core.geometries) {
        std::unique_ptr<btCollisionShape> shape = MakeShape(*g);
        if (!shape) continue;
        compound->addChildShape(ToBt(g->transform), shape.get());
        children.push_back(std::move(shape));
    }
    // The old shapes may only go once Bullet no longer holds the body.
    if (core.bt->isInWorld()) core.sim->World().removeRigidBody(core.bt.get());
    if (children.empty())
        core.shape = std::make_unique<btEmptyShape>();
    else
        core.shape = std::move(compound);
    core.bt->setCollisionShape(core.shape.get());
    core.children = std::move(children);
    core.sim->Reinsert(core);
}

void PhysBody::SetPos(PhysV3 pos) {
    if (!Finite(pos)) return;
    btTransform t = Bt(this).getWorldTransform();
    t.setOrigin(ToBt(pos));
    if (core_->rigid) {
        Bt(this).setCenterOfMassTransform(t);
    } else {
        Bt(this).setWorldTransform(t);
        Bt(this).setInterpolationWorldTransform(t);
    }
    core_->sim->World().updateSingleAabb(&Bt(this));
}

PhysV3 PhysBody::GetPos() const {
    return FromBt(Bt(this).getWorldTransform().getOrigin());
}

void PhysBody::SetRotation(const PhysM3& rotation) {
    for (const PhysV3& axis : rotation.axis)
        if (!Finite(axis)) return;
    btTransform t = Bt(this).getWorldTransform();
    t.setBasis(ToBt(rotation));
    if (core_->rigid) {
        Bt(this).setCenterOfMassTransform(t);
    } else {
        Bt(this).setWorldTransform(t);
        Bt(this).setInterpolationWorldTransform(t);
    }
    core_->sim->World().updateSingleAabb(&Bt(this));
}

PhysM3 PhysBody::GetRotation() const {
    return FromBt(Bt(this).getWorldTransform().getBasis());
}

PhysT3 PhysBody::GetTransform() const {
    const btTransform& t = Bt(this).getWorldTransform();
    return {FromBt(t.getBasis()), FromBt(t.getOrigin())};
}

void PhysBody::SetCollisionID(int id) {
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
    if (!(mass > 0) || !std::isfinite(mass)) return;
    RigidImpl* body = Impl(this);
    body->mass = mass;
    Bt(this).setMassProps(mass, ToBt(body->inertia));
    Bt(this).updateInertiaTensor();
    Bt(this).setGravity(core_->sim->World().getGravity());
}

float PhysRigidBody::GetMass() const {
    return Impl(this)->mass;
}

void PhysRigidBody::SetInertiaTensor(PhysV3 diagonal) {
    if (!Finite(diagonal) || diagonal.x < 0 || diagonal.y < 0 || diagonal.z < 0) return;
    RigidImpl* body = Impl(this);
    body->inertia = diagonal;
    Bt(this).setMassProps(body->mass, ToBt(diagonal));
    Bt(this).updateInertiaTensor();
}

void PhysRigidBody::SetVelocity(PhysV3 velocity) {
    if (Finite(velocity)) Bt(this).setLinearVelocity(ToBt(velocity));
}
PhysV3 PhysRigidBody::GetVelocity() const {
    return FromBt(Bt(this).getLinearVelocity());
}
void PhysRigidBody::SetAngularVelocity(PhysV3 angularVelocity) {
    if (Finite(angularVelocity)) Bt(this).setAngularVelocity(ToBt(angularVelocity));
}
PhysV3 PhysRigidBody::GetAngularVelocity() const {
    return FromBt(Bt(this).getAngularVelocity());
}
PhysV3 PhysRigidBody::GetVelocityAtPoint(PhysV3 relativePoint) const {
    return FromBt(Bt(this).getVelocityInLocalPoint(ToBt(relativePoint)));
}

void PhysRigidBody::SetForce(PhysV3 force) {
    if (Finite(force)) Impl(this)->force = force;
}
void PhysRigidBody::SetTorque(PhysV3 torque) {
    if (Finite(torque)) Impl(this)->torque = torque;
}
PhysV3 PhysRigidBody::GetForce() const {
    return Impl(this)->force;
}
PhysV3 PhysRigidBody::GetTorque() const {
    return Impl(this)->torque;
}

void PhysRigidBody::ApplyImpulse(PhysV3 impulse) {
    if (Finite(impulse)) Bt(this).applyCentralImpulse(ToBt(impulse));
}
void PhysRigidBody::ApplyImpulse(PhysV3 impulse, PhysV3 worldPoint) {
    if (!Finite(impulse) || !Finite(worldPoint)) return;
    Bt(this).applyImpulse(ToBt(impulse), ToBt(worldPoint) - Bt(this).getCenterOfMassPosition());
}

PhysSensor* PhysRigidBody::AddSensor() {
    Impl(this)->sensors.push_back(std::make_unique<SensorImpl>());
    return Impl(this)->sensors.back().get();
}
int PhysRigidBody::GetSensorCount() const {
    return int(Impl(this)->sensors.size());
}
PhysSensor* PhysRigidBody::GetSensor(int index) const {
    const auto& sensors = Impl(this)->sensors;
    return index >= 0 && index < int(sensors.size()) ? sensors[size_t(index)].get() : nullptr;
}

PhysController* PhysRigidBody::AddController(PhysControllerCallback* callback, int period) {
    if (!callback) return nullptr;
    auto controller = std::make_unique<ControllerImpl>();
    controller->body = this;
    controller->callback = callback;
    controller->period = std::max(0, period);
    Impl(this)->controllers.push_back(std::move(controller));
    return Impl(this)->controllers.back().get();
}

void PhysRigidBody::SetCollideConnected(bool) {}
