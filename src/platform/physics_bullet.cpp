// The Tokamak-shaped simulator of physics.h on Bullet. Each internal step
// casts the sensors, runs the controllers, hands their force and torque to
// Bullet and steps Bullet exactly once, because Bullet clears applied forces
// at the end of every stepSimulation call.

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics.h"
#include "platform/physics_bullet_internal.h"
#include "platform/physics_grid.h"
#include "platform/physics_hull_terrain.h"

using namespace phys_bullet;

namespace {

// Broadphase group of the terrain, so that sensor rays can skip it when the
// grid answers for it.
constexpr int kTerrainFilter = 64;
// Stops a huge time step from stalling the game: at most this much simulated
// time per Advance(seconds) call.
constexpr int kMaxStepsPerAdvance = 2560;
// Records kept ready for touching pairs, per moving body and at most; more
// are still made when needed.
constexpr int kPooledPairsPerBody = 2;
constexpr int kMaxPooledPairs = 8192;
// Passes of the contact solver per step. Steps are short (3.125 ms) and the
// impulses carry over from step to step, so six hold the cars and loose
// objects as well as Bullet's ten (the same resets over every track both
// ways); the solver is nearly half of a step.
constexpr int kSolverIterations = 6;
// Loose objects roll to a stop instead of rolling on for ever (a fallen post
// on a slope), so they fall asleep.
constexpr float kLooseRollingFriction = 0.1f;
// A car's sensor lines ask the broadphase which bodies are near once in this
// many steps, for a box this much larger than the lines: in four steps no
// body closes 1 unit on another (that is 80 units a second between them),
// and a body put somewhere new makes every line ask again.
constexpr int kNearReuseSteps = 4;
constexpr float kNearMargin = 1.0f;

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

// A few addresses (the bodies or proxies awake in a step), asked about by
// address alone: one bit of 64 per address rules most others out without a
// search or a visit to what they point at.
template <typename T>
class AddressSet {
public:
    // Points at the caller's list, which must outlive the questions.
    void Set(const T* const* items, size_t count) {
        items_ = items;
        count_ = count;
        sieve_ = 0;
        for (size_t i = 0; i < count; ++i) sieve_ |= Bit(items[i]);
    }
    bool Has(const T* item) const {
        return (sieve_ & Bit(item)) && std::find(items_, items_ + count_, item) != items_ + count_;
    }

private:
    static uint64_t Bit(const void* p) {
        return uint64_t(1) << ((reinterpret_cast<uintptr_t>(p) >> 4) & 63);
    }
    const T* const* items_ = nullptr;
    size_t count_ = 0;
    uint64_t sieve_ = 0;
};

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

    void Reserve(int manifolds) { owners_.reserve(size_t(manifolds)); }

    // The proxies of the bodies awake in this step; until TestEveryPair, only
    // pairs with one of them are looked at.
    void SetAwake(const btBroadphaseProxy* const* proxies, size_t count) {
        testsAll_ = false;
        awake_.Set(proxies, count);
    }
    void TestEveryPair() { testsAll_ = true; }

    // The bodies of each manifold, in the dispatcher's order: a pass that
    // picks manifolds by their bodies reads this short list instead of every
    // manifold.
    struct Owners {
        const btCollisionObject* a;
        const btCollisionObject* b;
    };
    const Owners* ManifoldOwners() const { return owners_.data(); }
    btPersistentManifold* getNewManifold(const btCollisionObject* a,
                                         const btCollisionObject* b) override {
        btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(a, b);
        owners_.push_back({a, b});
        return manifold;
    }
    void releaseManifold(btPersistentManifold* manifold) override {
        // Bullet moves its last manifold into the freed place.
        const size_t index = size_t(manifold->m_index1a);
        btCollisionDispatcher::releaseManifold(manifold);
        owners_[index] = owners_.back();
        owners_.pop_back();
    }
    // Bullet looks at a pair only when one of its bodies is awake; most pairs
    // are loose objects asleep on the ground, and asking each of them costs
    // a visit to both bodies. Testing against the few awake proxies skips them
    // without one.
    void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override {
        if (testsAll_)
            return btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
        btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
        const btNearCallback nearCallback = getNearCallback();
        const int count = cache->getNumOverlappingPairs();
        for (int i = 0; i < count; ++i)
            if (awake_.Has(pairs[i].m_pProxy0) || awake_.Has(pairs[i].m_pProxy1))
                nearCallback(pairs[i], *this, info);
    }

private:
    const uint8_t (*table_)[kPhysMaxCollisionIds];
    bool testsAll_ = true;
    AddressSet<btBroadphaseProxy> awake_;
    std::vector<Owners> owners_;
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

// The broadphase pairs of two moving bodies (neither of them fixed), kept as
// the broadphase makes and drops pairs: they are all the islands need.
struct MovingPair {
    const btBroadphaseProxy* a;
    const btBroadphaseProxy* b;
};
class MovingPairs : public btOverlappingPairCallback {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
        if (Moving(a) && Moving(b)) pairs.push_back({a, b});
        return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b,
                                btDispatcher*) override {
        Drop([a, b](const MovingPair& p) {
            return (p.a == a && p.b == b) || (p.a == b && p.b == a);
        });
        return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher*) override {
        Drop([proxy](const MovingPair& p) { return p.a == proxy || p.b == proxy; });
    }

    std::vector<MovingPair> pairs;

private:
    static bool Moving(const btBroadphaseProxy* proxy) {
        return !(proxy->m_collisionFilterGroup & btBroadphaseProxy::StaticFilter);
    }
    template <typename Match>
    void Drop(Match match) {
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(), match), pairs.end());
    }
};

// Bullet's world with the per-step passes trimmed to what the race uses: the
// passes over the bodies visit only those awake (a track's loose objects
// mostly sleep on the ground, and each visit costs a trip to memory), with
// no kinematic bodies there is no kinematic state to save, without
// continuous collision no predictive contacts, and without motion states
// nothing to synchronise.
class RaceWorld : public btDiscreteDynamicsWorld {
public:
    RaceWorld(TableDispatcher* dispatcher, btBroadphaseInterface* broadphase,
              btConstraintSolver* solver, btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config),
          tableDispatcher_(dispatcher) {
        getPairCache()->setInternalGhostPairCallback(&movingPairs_);
    }
    // Bullet's own teardown drops the remaining pairs after this part is gone.
    ~RaceWorld() override { getPairCache()->setInternalGhostPairCallback(nullptr); }

    // Room for the per-step lists, so a race allocates nothing as it runs.
    void Reserve(int bodies, int manifolds) {
        parent_.reserve(size_t(bodies));
        islandAwake_.reserve(size_t(bodies));
        bodies_.reserve(size_t(bodies));
        moving_.reserve(size_t(bodies));
        stepAwake_.reserve(size_t(bodies));
        fellAsleep_.reserve(size_t(bodies));
        awakeProxies_.reserve(size_t(bodies));
        island_.reserve(size_t(bodies));
        movingPairs_.pairs.reserve(size_t(bodies));
        manifolds_.reserve(size_t(manifolds));
        touched_.reserve(size_t(manifolds));
    }

    // The manifolds of the last step with a moving body, in the dispatcher's
    // order: a pair asleep has nothing new to report.
    const std::vector<btPersistentManifold*>& Touched() const { return touched_; }

    // One step as stepSimulation(dt, 0, dt) takes it.
    int stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) override {
        if (btFuzzyZero(timeStep)) {
            touched_.clear();
            return btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
        }
        stepAwake_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->isActive())
                stepAwake_.push_back(m_nonStaticRigidBodies[i]);
        for (btRigidBody* body : stepAwake_) body->applyGravity();
        stepping_ = true;
        internalSingleStepSimulation(timeStep);
        stepping_ = false;
        tableDispatcher_->TestEveryPair();
        // A sleeping body had its forces cleared when it fell asleep; only the
        // simulator's own driven bodies gain any while asleep, and it clears
        // those itself.
        for (btRigidBody* body : stepAwake_) body->clearForces();
        for (btRigidBody* body : moving_) body->clearForces();
        return 1;
    }

protected:
    // Bullet also predicts where each body goes, for continuous collision and
    // motion states; neither is used, and integration works it out again.
    // Damping multiplies by exactly one for a body without any.
    void predictUnconstraintMotion(btScalar timeStep) override {
        if (!stepping_) return btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
        for (btRigidBody* body : stepAwake_)
            if (body->getLinearDamping() != 0 || body->getAngularDamping() != 0)
                body->applyDamping(timeStep);
    }
    void updateAabbs() override {
        if (!stepping_) return btDiscreteDynamicsWorld::updateAabbs();
        awakeProxies_.clear();
        for (btRigidBody* body : stepAwake_) {
            if (!body->isActive()) continue;
            updateSingleAabb(body);
            // A body whose bounds overflowed the broadphase stops simulating.
            if (body->isActive()) awakeProxies_.push_back(body->getBroadphaseHandle());
        }
        tableDispatcher_->SetAwake(awakeProxies_.data(), awakeProxies_.size());
    }
    void integrateTransforms(btScalar timeStep) override {
        if (!stepping_) return btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        if (!moving_.empty())
            integrateTransformsInternal(moving_.data(), int(moving_.size()), timeStep);
    }
    // Bullet's pass over the bodies the solver moved, and over those that fell
    // asleep in this step to still their velocities; a body asleep since an
    // earlier step has nothing left to change.
    void updateActivationState(btScalar timeStep) override {
        if (!stepping_) return btDiscreteDynamicsWorld::updateActivationState(timeStep);
        for (btRigidBody* body : moving_) UpdateActivation(body, timeStep);
        for (btRigidBody* body : fellAsleep_) UpdateActivation(body, timeStep);
    }
    void saveKinematicState(btScalar) override {}
    // No body moves fast enough for continuous collision (none is set up for
    // it), so there are no predictive contacts to make.
    void createPredictiveContacts(btScalar) override {}

    // Islands as Bullet makes them (bodies whose bounds touch, the fixed ones
    // apart): a body asleep alone stays asleep, so only the awake bodies and
    // those paired with another moving body need a look. Bullet's general
    // pass sorts and walks every body and manifold several times a step, most
    // of them loose objects asleep on the ground.
    void calculateSimulationIslands() override {
        island_.clear();
        parent_.clear();
        for (btRigidBody* body : stepAwake_)
            if (body->isActive()) IslandIndex(body);
        for (const MovingPair& pair : movingPairs_.pairs) {
            auto* a = static_cast<btCollisionObject*>(pair.a->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(pair.b->m_clientObject);
            if (!a->mergesSimulationIslands() || !b->mergesSimulationIslands()) continue;
            const int ra = Root(IslandIndex(a)), rb = Root(IslandIndex(b));
            if (ra != rb) parent_[size_t(std::max(ra, rb))] = std::min(ra, rb);
        }
    }

    void solveConstraints(btContactSolverInfo& info) override {
        // An island sleeps when none of its bodies is still moving; otherwise
        // its sleepers wake with it.
        const size_t n = island_.size();
        // Marked with the step's number, so no pass clears the marks; a few
        // bytes cleared each step cost a library call.
        ++islandStamp_;
        if (islandAwake_.size() < n) islandAwake_.resize(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const int state = island_[i]->getActivationState();
            if (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION)
                islandAwake_[size_t(Root(int(i)))] = islandStamp_;
        }
        bodies_.clear();
        moving_.clear();
        fellAsleep_.clear();
        for (size_t i = 0; i < n; ++i) {
            btRigidBody* body = btRigidBody::upcast(island_[i]);
            if (islandAwake_[size_t(Root(int(i)))] != islandStamp_) {
                if (body->getActivationState() != ISLAND_SLEEPING) fellAsleep_.push_back(body);
                body->setActivationState(ISLAND_SLEEPING);
            } else if (body->getActivationState() == ISLAND_SLEEPING) {
                body->setActivationState(WANTS_DEACTIVATION);
                body->setDeactivationTime(0);
            }
            if (body->isActive()) {
                bodies_.push_back(body);
                moving_.push_back(body);
            }
        }
        // The manifolds with a moving body, found by their bodies' addresses.
        AddressSet<btCollisionObject> moving;
        moving.Set(bodies_.data(), bodies_.size());
        touched_.clear();
        manifolds_.clear();
        const TableDispatcher::Owners* owners = tableDispatcher_->ManifoldOwners();
        for (int i = 0; i < m_dispatcher1->getNumManifolds(); ++i) {
            const TableDispatcher::Owners& own = owners[i];
            if (!moving.Has(own.a) && !moving.Has(own.b)) continue;
            btPersistentManifold* manifold = m_dispatcher1->getManifoldByIndexInternal(i);
            assert(manifold->getBody0() == own.a && manifold->getBody1() == own.b);
            touched_.push_back(manifold);
            // A manifold without points gives the solver nothing to do.
            if (manifold->getNumContacts() > 0 && m_dispatcher1->needsResponse(own.a, own.b))
                manifolds_.push_back(manifold);
        }
        m_constraintSolver->prepareSolve(int(bodies_.size()), int(manifolds_.size()));
        m_constraintSolver->solveGroup(
            bodies_.empty() ? nullptr : bodies_.data(), int(bodies_.size()),
            manifolds_.empty() ? nullptr : manifolds_.data(), int(manifolds_.size()), nullptr, 0,
            info, m_debugDrawer, m_dispatcher1);
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }

private:
    static void UpdateActivation(btRigidBody* body, btScalar timeStep) {
        body->updateDeactivation(timeStep);
        if (!body->wantsSleeping()) {
            if (body->getActivationState() != DISABLE_DEACTIVATION)
                body->setActivationState(ACTIVE_TAG);
            return;
        }
        if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
        if (body->getActivationState() == ISLAND_SLEEPING) {
            body->setAngularVelocity(btVector3(0, 0, 0));
            body->setLinearVelocity(btVector3(0, 0, 0));
        }
    }

    // The body's place among this step's island members, added when new; the
    // island tag keeps it, so no pass has to clear the tags of the others.
    int IslandIndex(btCollisionObject* body) {
        const int tag = body->getIslandTag();
        if (tag >= 0 && size_t(tag) < island_.size() && island_[size_t(tag)] == body) return tag;
        const int index = int(island_.size());
        island_.push_back(body);
        parent_.push_back(index);
        body->setIslandTag(index);
        return index;
    }

    int Root(int i) {
        while (parent_[size_t(i)] != i) {
            parent_[size_t(i)] = parent_[size_t(parent_[size_t(i)])];
            i = parent_[size_t(i)];
        }
        return i;
    }

    TableDispatcher* tableDispatcher_;
    bool stepping_ = false;
    std::vector<btRigidBody*> stepAwake_;  // awake as the step began
    std::vector<btRigidBody*> moving_;     // awake once the islands were settled
    std::vector<btRigidBody*> fellAsleep_;
    std::vector<const btBroadphaseProxy*> awakeProxies_;
    MovingPairs movingPairs_;
    std::vector<btCollisionObject*> island_;  // this step's island members
    std::vector<int> parent_;
    std::vector<uint64_t> islandAwake_;
    uint64_t islandStamp_ = 0;
    std::vector<btCollisionObject*> bodies_;        // moving_ as the solver takes them
    std::vector<btPersistentManifold*> touched_;    // with a moving body
    std::vector<btPersistentManifold*> manifolds_;  // of those, the ones to solve
};

// A triangle mesh without a search tree: whatever meets it tests every
// triangle. Used where the grid answers for the ground, so nothing should.
class PlainMeshShape : public btTriangleMeshShape {
public:
    explicit PlainMeshShape(btStridingMeshInterface* mesh) : btTriangleMeshShape(mesh) {}
};

bool IsZero(PhysV3 v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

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

private:
    void InitCore(PhysBodyCore& core, PhysBody* self, bool rigid);
    void RemoveCore(PhysBodyCore& core);
    void ClearTerrain();
    void Step(float dt);
    const NearBodies& BodiesNear(RigidImpl& body, const btCollisionObject* skip,
                                 const btVector3& lo, const btVector3& hi);
    void CastSensors(RigidImpl& body);
    void RunControllers(RigidImpl& body, float dt);
    void ReportContacts();

    PhysV3 gravity_;
    btDefaultCollisionConfiguration config_;
    std::unique_ptr<TableDispatcher> dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    std::unique_ptr<RaceWorld> world_;
    uint8_t table_[kPhysMaxCollisionIds][kPhysMaxCollisionIds];

    std::vector<std::unique_ptr<RigidImpl>> rigid_;
    std::vector<std::unique_ptr<AnimatedImpl>> animated_;

    // The terrain: Bullet mesh plus the grid that answers sensors.
    std::vector<float> terrainVertices_;
    std::vector<int32_t> terrainIndices_;
    std::unique_ptr<btTriangleIndexVertexArray> terrainArray_;
    std::unique_ptr<btTriangleMeshShape> terrainShape_;
    std::unique_ptr<btTriangleInfoMap> terrainEdges_;
    std::unique_ptr<btRigidBody> terrain_;
    PhysGridTerrain grid_;
    const btCollisionObject* terrainObject_ = nullptr;
    std::vector<std::unique_ptr<GridSolidTerrainCreateFunc>> gridSolids_;

    PhysCollisionCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;
    std::vector<ContactReport> reports_;

    double pending_ = 0;  // simulated time owed by Advance(seconds)
    int64_t stepCount_ = 0;
    // Bodies made, removed, put in place or given what drives them: near lists
    // and the driven list go stale.
    int64_t placements_ = 0;
    std::vector<RigidImpl*> driven_;  // with sensors, controllers, a force or torque
    int64_t drivenAt_ = -1;
};

btDefaultCollisionConstructionInfo ConstructionInfo(const PhysSizeInfo& sizes) {
    btDefaultCollisionConstructionInfo info;
    // The hint counts every pair of bodies (180 000 for a track with 300
    // objects); only pairs whose bounds touch need a record: a race on the
    // content tracks touches at most 80 at once with 65 moving bodies.
    // Bullet's own 4096 records each cost a track load 30 ms to set up.
    const int touching = kPooledPairsPerBody * std::max(0, sizes.rigidBodiesCount) + 64;
    const int pairs =
        std::max(1, std::min({sizes.overlappedPairsCount, touching, kMaxPooledPairs}));
    info.m_defaultMaxPersistentManifoldPoolSize = pairs;
    info.m_defaultMaxCollisionAlgorithmPoolSize = pairs;
    return info;
}

BulletSimulator::BulletSimulator(const PhysSizeInfo& sizes, PhysV3 gravity)
    : gravity_(gravity), config_(ConstructionInfo(sizes)) {
    for (auto& row : table_) std::fill(std::begin(row), std::end(row), PHYS_RESPONSE_IMPULSE);
    dispatcher_ = std::make_unique<TableDispatcher>(&config_, table_);
    // Every primitive against the terrain reads its contacts from the grid.
    for (int shape : {BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE}) {
        for (bool swapped : {false, true}) {
            const int a = swapped ? TRIANGLE_MESH_SHAPE_PROXYTYPE : shape;
            const int b = swapped ? shape : TRIANGLE_MESH_SHAPE_PROXYTYPE;
            gridSolids_.push_back(std::make_unique<GridSolidTerrainCreateFunc>(
                &grid_, &terrainObject_, config_.getCollisionAlgorithmCreateFunc(a, b), swapped));
            dispatcher_->registerCollisionCreateFunc(a, b, gridSolids_.back().get());
        }
    }
    for (bool swapped : {false, true}) {
        const int a = swapped ? TRIANGLE_MESH_SHAPE_PROXYTYPE : COMPOUND_SHAPE_PROXYTYPE;
        const int b = swapped ? COMPOUND_SHAPE_PROXYTYPE : TRIANGLE_MESH_SHAPE_PROXYTYPE;
        gridSolids_.push_back(std::make_unique<GridCompoundTerrainCreateFunc>(
            &grid_, &terrainObject_, config_.getCollisionAlgorithmCreateFunc(a, b), swapped));
        dispatcher_->registerCollisionCreateFunc(a, b, gridSolids_.back().get());
    }
    // Bounds fattened ahead of a moving body: a car refits its broadphase leaf
    // (and looks for new pairs) every few dozen steps instead of every step.
    broadphase_.m_prediction = 0.5f;
    world_ = std::make_unique<RaceWorld>(dispatcher_.get(), &broadphase_, &solver_, &config_);
    world_->setGravity(ToBt(gravity));
    world_->getSolverInfo().m_numIterations = kSolverIterations;
    world_->setForceUpdateAllAabbs(false);
    // No body uses continuous collision: bounds then cover where a body is,
    // not also where it was predicted to go, and each is computed once.
    world_->getDispatchInfo().m_useContinuous = false;
    gContactAddedCallback = AdjustTerrainEdges;
    world_->Reserve(std::max(0, sizes.rigidBodiesCount), std::max(16, sizes.overlappedPairsCount));
    dispatcher_->Reserve(std::max(16, sizes.overlappedPairsCount));
    rigid_.reserve(size_t(std::max(0, sizes.rigidBodiesCount)));
    driven_.reserve(size_t(std::max(0, sizes.rigidBodiesCount)));
    animated_.reserve(size_t(std::max(0, sizes.animatedBodiesCount)));
    reports_.reserve(size_t(std::max(16, sizes.overlappedPairsCount)));
}

BulletSimulator::~BulletSimulator() {
    for (auto& body : rigid_) RemoveCore(body->core);
    for (auto& body : animated_) RemoveCore(body->core);
    ClearTerrain();
}

void BulletSimulator::InitCore(PhysBodyCore& core, PhysBody* self, bool rigid) {
    ++placements_;
    core.world = world_.get();
    core.placements = &placements_;
    core.self = self;
    core.rigid = rigid;
    core.shape = std::make_unique<btEmptyShape>();
    const float mass = rigid ? 1.0f : 0.0f;
    const btVector3 inertia = rigid ? ToBt(PhysBoxInertiaTensor(1, 1, 1, 1)) : btVector3(0, 0, 0);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, core.shape.get(), inertia);
    core.bt = std::make_unique<btRigidBody>(info);
    core.bt->setUserPointer(&core);
    core.bt->setUserIndex(0);
    if (rigid) core.bt->setRollingFriction(kLooseRollingFriction);
    InsertBody(core);
}

void BulletSimulator::RemoveCore(PhysBodyCore& core) {
    ++placements_;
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
    ++placements_;
    if (terrain_ && terrain_->isInWorld()) world_->removeRigidBody(terrain_.get());
    terrain_.reset();
    terrainObject_ = nullptr;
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
    // One walk over the vertices gives the bounds; left to itself the shape
    // finds them by walking every triangle six times.
    btVector3 lo(SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY), hi = -lo;
    for (size_t i = 0; i < floats; i += 3) {
        const btVector3 v(mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]);
        lo.setMin(v);
        hi.setMax(v);
    }
    terrainArray_->setPremadeAabb(lo, hi);
    if (grid) {
        // Every shape the bodies are made of meets the ground through the
        // grid, so the mesh needs no tree: building one was a large part of a
        // track load.
        terrainShape_ = std::make_unique<PlainMeshShape>(terrainArray_.get());
    } else {
        auto tree = std::make_unique<btBvhTriangleMeshShape>(terrainArray_.get(), true, true);
        // Shapes touching the mesh itself need its internal edges smoothed.
        terrainEdges_ = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(tree.get(), terrainEdges_.get());
        terrainShape_ = std::move(tree);
    }
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, terrainShape_.get());
    terrain_ = std::make_unique<btRigidBody>(info);
    terrain_->setUserPointer(nullptr);
    terrain_->setUserIndex(0);
    terrain_->setCollisionFlags(terrain_->getCollisionFlags() |
                                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    terrainObject_ = terrain_.get();
    AddFixedObject(world_.get(), terrain_.get(), btBroadphaseProxy::StaticFilter | kTerrainFilter,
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
    // Most bodies are loose objects with nothing to sense or apply; the few
    // that have are listed again only when bodies change.
    if (drivenAt_ != placements_) {
        driven_.clear();
        for (auto& body : rigid_)
            if (!body->sensors.empty() || !body->controllers.empty() || !IsZero(body->force) ||
                !IsZero(body->torque))
                driven_.push_back(body.get());
        drivenAt_ = placements_;
    }
    for (RigidImpl* body : driven_)
        if (!body->sensors.empty()) CastSensors(*body);
    for (RigidImpl* body : driven_) {
        if (body->controllers.empty() && IsZero(body->force) && IsZero(body->torque)) continue;
        RunControllers(*body, dt);
    }
    world_->stepSimulation(dt, 0, dt);
    // A body held by a force of its own may sleep; what was applied to it
    // goes, as Bullet clears every body's forces after a step.
    for (RigidImpl* body : driven_) body->core.bt->clearForces();
    ++stepCount_;
    if (callback_) ReportContacts();
}

const NearBodies& BulletSimulator::BodiesNear(RigidImpl& body, const btCollisionObject* skip,
                                              const btVector3& lo, const btVector3& hi) {
    NearCache& cache = body.near;
    const bool inside = lo.x() >= cache.lo.x() && lo.y() >= cache.lo.y() &&
                        lo.z() >= cache.lo.z() && hi.x() <= cache.hi.x() &&
                        hi.y() <= cache.hi.y() && hi.z() <= cache.hi.z();
    if (inside && cache.placements == placements_ && stepCount_ - cache.step < kNearReuseSteps)
        return cache.bodies;
    const btVector3 margin(kNearMargin, kNearMargin, kNearMargin);
    cache.lo = lo - margin;
    cache.hi = hi + margin;
    cache.bodies = NearBodies(body.core.bt.get(), skip);
    broadphase_.aabbTest(cache.lo, cache.hi, cache.bodies);
    cache.step = stepCount_;
    cache.placements = placements_;
    return cache.bodies;
}

void BulletSimulator::CastSensors(RigidImpl& body) {
    const btTransform& t = body.core.bt->getWorldTransform();
    const btCollisionObject* skip = grid_.Empty() ? nullptr : terrain_.get();
    // One broadphase query for all the body's lines: mostly no other body is
    // near, and the lines need only the grid.
    btVector3 lo(SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY), hi = -lo;
    // Sized again only when the body gains or loses sensors.
    body.lineEnds.resize(2 * body.sensors.size());
    btVector3* ends = body.lineEnds.data();
    for (auto& s : body.sensors) {
        const btVector3 from = t * ToBt(s->pos_);
        const btVector3 to = from + t.getBasis() * ToBt(s->line_);
        lo.setMin(from);
        lo.setMin(to);
        hi.setMax(from);
        hi.setMax(to);
        *ends++ = from;
        *ends++ = to;
    }
    const NearBodies& near = BodiesNear(body, skip, lo, hi);
    ends = body.lineEnds.data();
    for (auto& s : body.sensors) {
        const btVector3 from = *ends++;
        const btVector3 to = *ends++;
        float best = 2;  // above 1: nothing hit yet
        PhysV3 normal;
        PhysBodyCore* hit = nullptr;
        if (!grid_.Empty()) grid_.CastLine(FromBt(from), FromBt(to), &best, &normal);
        bool terrain = best <= 1;
        if (near.count > 0 || !skip) {
            SensorRay ray(from, to, body.core.bt.get(), skip);
            if (best <= 1) ray.m_closestHitFraction = best;  // only nearer bodies matter
            if (near.overflow || !skip) {
                world_->rayTest(from, to, ray);
            } else {
                // What the broadphase walk would do for these bodies.
                btTransform fromT, toT;
                fromT.setIdentity();
                fromT.setOrigin(from);
                toT.setIdentity();
                toT.setOrigin(to);
                for (int i = 0; i < near.count && ray.m_closestHitFraction > 0; ++i) {
                    btCollisionObject* object = near.list[i];
                    const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
                    btScalar param = 1;
                    btVector3 boxNormal;
                    if (!ray.needsCollision(object->getBroadphaseHandle()) ||
                        !btRayAabb(from, to, proxy->m_aabbMin, proxy->m_aabbMax, param, boxNormal))
                        continue;
                    btCollisionWorld::rayTestSingle(fromT, toT, object, object->getCollisionShape(),
                                                    object->getWorldTransform(), ray);
                }
            }
            if (ray.hasHit() && ray.m_closestHitFraction < best) {
                best = ray.m_closestHitFraction;
                normal = FromBt(ray.m_hitNormalWorld.normalized());
                hit = static_cast<PhysBodyCore*>(ray.m_collisionObject->getUserPointer());
                terrain = hit == nullptr;
            }
        }
        s->hit = hit;
        s->terrain = terrain;
        if (best <= 1) {
            s->depth_ = Length(s->line_) * (1 - best);
            s->normal_ = normal;
            s->contact_ = FromBt(from.lerp(to, best));
        } else {
            s->depth_ = 0;
            s->normal_ = {};
            s->contact_ = {};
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
    for (const btPersistentManifold* manifold : world_->Touched()) {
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
