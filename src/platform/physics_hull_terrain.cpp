#include "platform/physics_hull_terrain.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>
#include <cmath>

#include "platform/physics_bullet_internal.h"

namespace phys_bullet {
namespace {

// Edge points at most this many cells apart, so a ridge between two corners
// still meets the box.
constexpr float kEdgeSpacingCells = 0.5f;
constexpr int kMaxEdgeSegments = 8;
// Points around each rim of a cylinder.
constexpr int kRimPoints = 8;
// A box's corners and edge points, or a cylinder's rim and side points, and
// terrain vertices inside the shape.
constexpr int kMaxCandidates = 8 + 12 * (kMaxEdgeSegments - 1) + 64;
static_assert(kRimPoints * (kMaxEdgeSegments + 1) <= 8 + 12 * (kMaxEdgeSegments - 1));

struct Candidate {
    btVector3 onTerrain;  // world point on the terrain
    btVector3 normal;     // from the terrain towards the box
    btScalar distance;    // negative when the box is inside the ground
};

struct Candidates {
    Candidate list[kMaxCandidates];
    int count = 0;
    void Add(const btVector3& onTerrain, const btVector3& normal, btScalar distance) {
        if (count < kMaxCandidates) list[count++] = {onTerrain, normal, distance};
    }
};

// A point of the shape against the triangle under it.
void TestPoint(const PhysGridTerrain& grid, const btVector3& p, btScalar threshold,
               Candidates* out) {
    PhysV3 n, a;
    if (!grid.SurfaceAt(p.x(), p.z(), &n, &a)) return;
    const btVector3 normal = ToBt(n);
    const btScalar distance = normal.dot(p - ToBt(a));
    if (distance < threshold) out->Add(p - normal * distance, normal, distance);
}

// Up to four of the candidates that hold the box best: the deepest, the one
// farthest from it, then the two farthest on either side of their line. The
// same points are chosen step after step, so the manifold keeps them (and
// their warm-started impulses) instead of swapping points in and out.
int ChooseFour(const Candidates& c, int chosen[4]) {
    if (c.count == 0) return 0;
    int deepest = 0;
    for (int i = 1; i < c.count; ++i)
        if (c.list[i].distance < c.list[deepest].distance) deepest = i;
    chosen[0] = deepest;
    const btVector3& p0 = c.list[deepest].onTerrain;
    int far = -1;
    btScalar best = SIMD_EPSILON;
    for (int i = 0; i < c.count; ++i) {
        const btScalar d = (c.list[i].onTerrain - p0).length2();
        if (d > best) best = d, far = i;
    }
    if (far < 0) return 1;
    chosen[1] = far;
    const btVector3 axis = c.list[far].onTerrain - p0;
    const btVector3& up = c.list[deepest].normal;
    int side[2] = {-1, -1};
    btScalar extent[2] = {SIMD_EPSILON, SIMD_EPSILON};
    for (int i = 0; i < c.count; ++i) {
        const btScalar s = axis.cross(c.list[i].onTerrain - p0).dot(up);
        const int k = s > 0 ? 0 : 1;
        if (std::fabs(s) > extent[k]) extent[k] = std::fabs(s), side[k] = i;
    }
    int n = 2;
    for (int k : side)
        if (k >= 0) chosen[n++] = k;
    return n;
}

// Contacts of a box, cylinder or sphere placed at `t` with the ground, into
// the result's current manifold.
void CollideShape(const PhysGridTerrain& grid, const btCollisionShape* shape, const btTransform& t,
                  btScalar threshold, btManifoldResult* result);

class GridSolidTerrainAlgorithm : public btCollisionAlgorithm {
public:
    GridSolidTerrainAlgorithm(const btCollisionAlgorithmConstructionInfo& info, bool swapped,
                              const PhysGridTerrain* grid)
        : btCollisionAlgorithm(info), manifold_(info.m_manifold), swapped_(swapped), grid_(grid) {}
    ~GridSolidTerrainAlgorithm() override {
        if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                          btManifoldResult* result) override {
        const btCollisionObjectWrapper* solid = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* terrain = swapped_ ? body0 : body1;
        if (!manifold_) {
            // The normal and point handed on are the terrain's: it is body B.
            manifold_ = m_dispatcher->getNewManifold(solid->getCollisionObject(),
                                                     terrain->getCollisionObject());
            ownManifold_ = true;
        }
        result->setPersistentManifold(manifold_);
        CollideShape(*grid_, solid->getCollisionShape(), solid->getWorldTransform(),
                     manifold_->getContactBreakingThreshold(), result);
        if (ownManifold_ && manifold_->getNumContacts()) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && ownManifold_) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
    bool swapped_;
    const PhysGridTerrain* grid_;
};

// The shape's points tested against the ground, in its own frame: a box's
// corners and points along its edges; a cylinder's rims and its sides.
template <typename Visit>
void VisitSurfacePoints(bool cylinder, const btVector3& half, float spacing, Visit visit) {
    const auto segmentsOf = [spacing](btScalar length) {
        return std::clamp(int(std::ceil(length / spacing)), 1, kMaxEdgeSegments);
    };
    if (cylinder) {
        const btScalar radius = half.x(), h = half.y();
        const int sides = segmentsOf(2 * h);
        for (int k = 0; k < kRimPoints; ++k) {
            const btScalar a = SIMD_2_PI * btScalar(k) / btScalar(kRimPoints);
            const btScalar x = radius * btCos(a), z = radius * btSin(a);
            for (int i = 0; i <= sides; ++i)
                visit(btVector3(x, h * (2 * btScalar(i) / btScalar(sides) - 1), z));
        }
        return;
    }
    for (int i = 0; i < 8; ++i)
        visit(btVector3(i & 1 ? half.x() : -half.x(), i & 2 ? half.y() : -half.y(),
                        i & 4 ? half.z() : -half.z()));
    for (int axis = 0; axis < 3; ++axis) {
        const int segments = segmentsOf(2 * half[axis]);
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        for (int edge = 0; edge < 4; ++edge) {
            btVector3 local;
            local[a] = edge & 1 ? half[a] : -half[a];
            local[b] = edge & 2 ? half[b] : -half[b];
            for (int k = 1; k < segments; ++k) {
                local[axis] = half[axis] * (2 * btScalar(k) / btScalar(segments) - 1);
                visit(local);
            }
        }
    }
}

// How deep a point (in the shape's frame) lies inside the shape and the
// shape's outward direction (its frame) that gets it out soonest; false when
// it is outside.
bool InsideShape(bool cylinder, const btVector3& half, const btVector3& p, btScalar* depth,
                 btVector3* outward) {
    if (cylinder) {
        const btScalar radial = btSqrt(p.x() * p.x() + p.z() * p.z());
        const btScalar side = half.x() - radial, end = half.y() - std::fabs(p.y());
        if (side <= 0 || end <= 0) return false;
        if (end < side || radial < SIMD_EPSILON) {
            *depth = end;
            *outward = btVector3(0, p.y() > 0 ? 1 : -1, 0);
        } else {
            *depth = side;
            *outward = btVector3(p.x() / radial, 0, p.z() / radial);
        }
        return true;
    }
    int face = -1;
    btScalar inside = SIMD_INFINITY;
    for (int k = 0; k < 3; ++k) {
        const btScalar room = half[k] - std::fabs(p[k]);
        if (room <= 0) return false;
        if (room < inside) inside = room, face = k;
    }
    *depth = inside;
    *outward = btVector3(0, 0, 0);
    (*outward)[face] = p[face] > 0 ? 1 : -1;
    return true;
}

// A sphere touches the plane of the triangle under its centre.
void CollideSphere(const PhysGridTerrain& grid, const btSphereShape* sphere, const btTransform& t,
                   btScalar threshold, btManifoldResult* result) {
    const btScalar radius = sphere->getRadius();
    const btVector3 centre = t.getOrigin();
    PhysV3 n, a;
    if (!grid.SurfaceAt(centre.x(), centre.z(), &n, &a)) return;
    const btVector3 normal = ToBt(n);
    const btScalar distance = normal.dot(centre - ToBt(a)) - radius;
    if (distance < threshold)
        result->addContactPoint(normal, centre - normal * (distance + radius), distance);
}

void CollideShape(const PhysGridTerrain& grid, const btCollisionShape* shape, const btTransform& t,
                  btScalar threshold, btManifoldResult* result) {
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        CollideSphere(grid, static_cast<const btSphereShape*>(shape), t, threshold, result);
        return;
    }
    const bool cylinder = shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE;
    const btVector3 half =
        cylinder ? static_cast<const btCylinderShape*>(shape)->getHalfExtentsWithMargin()
                 : static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    const btMatrix3x3& basis = t.getBasis();

    // The grid vertices under the shape's bounds; the ground there is no
    // higher than the highest of them, so a shape above it touches nothing.
    const btVector3 reach = basis.absolute() * half;
    const btVector3 lo = t.getOrigin() - reach, hi = t.getOrigin() + reach;
    const float u0 = grid.GridU(lo.x()), u1 = grid.GridU(hi.x());
    const float w0 = grid.GridW(hi.z()), w1 = grid.GridW(lo.z());
    const int cols = grid.Cols(), rows = grid.Rows();
    if (!(u1 >= 0 && w1 >= 0 && u0 <= float(cols - 1) && w0 <= float(rows - 1))) return;
    const int c0 = std::max(0, int(std::floor(u0))), c1 = std::min(cols - 1, int(std::ceil(u1)));
    const int r0 = std::max(0, int(std::floor(w0))), r1 = std::min(rows - 1, int(std::ceil(w1)));
    float top = -SIMD_INFINITY;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) top = std::max(top, grid.Vertex(c, r).y);
    if (lo.y() > top + threshold) return;

    Candidates candidates;
    const btScalar above = top + threshold;
    const float spacing = kEdgeSpacingCells * std::min(grid.CellX(), grid.CellZ());
    // Most points are above the ground: their height alone, worked out as the
    // whole transform would, rules them out.
    const btVector3& row1 = basis[1];
    const btScalar originY = t.getOrigin().y();
    VisitSurfacePoints(cylinder, half, spacing, [&](const btVector3& local) {
        if (local.dot(row1) + originY <= above) TestPoint(grid, t * local, threshold, &candidates);
    });
    // Terrain vertices inside the shape (a peak or ridge between its sample
    // points) push it out through its nearest face.
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const btVector3 v = ToBt(grid.Vertex(c, r));
            if (v.y() < lo.y()) continue;
            btScalar depth;
            btVector3 outward;
            if (!InsideShape(cylinder, half, t.invXform(v), &depth, &outward)) continue;
            candidates.Add(v, -(basis * outward), -depth);
        }
    }

    int chosen[4];
    const int n = ChooseFour(candidates, chosen);
    for (int i = 0; i < n; ++i) {
        const Candidate& c = candidates.list[chosen[i]];
        result->addContactPoint(c.normal, c.onTerrain, c.distance);
    }
}

bool OnGrid(const btCollisionShape* shape) {
    const int type = shape->getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == CYLINDER_SHAPE_PROXYTYPE ||
           type == SPHERE_SHAPE_PROXYTYPE;
}

// A body of a few primitives against the ground: each primitive keeps its
// own manifold, as under Bullet's compound algorithm, without the child
// algorithms, bounds and transforms that one builds for every step.
class GridCompoundTerrainAlgorithm : public btCollisionAlgorithm {
public:
    GridCompoundTerrainAlgorithm(const btCollisionAlgorithmConstructionInfo& info, bool swapped,
                                 const PhysGridTerrain* grid)
        : btCollisionAlgorithm(info), swapped_(swapped), grid_(grid) {}
    ~GridCompoundTerrainAlgorithm() override {
        for (btPersistentManifold* m : manifolds_)
            if (m) m_dispatcher->releaseManifold(m);
    }

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                          btManifoldResult* result) override {
        const btCollisionObjectWrapper* solid = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* terrain = swapped_ ? body0 : body1;
        const auto* compound = static_cast<const btCompoundShape*>(solid->getCollisionShape());
        const int parts = std::min(compound->getNumChildShapes(), kGridCompoundParts);
        // The ground never moves: its bounds are found once.
        if (!groundKnown_) {
            terrain->getCollisionShape()->getAabb(terrain->getWorldTransform(), groundLo_,
                                                  groundHi_);
            groundKnown_ = true;
        }
        const btVector3& groundLo = groundLo_;
        const btVector3& groundHi = groundHi_;
        for (int i = 0; i < parts; ++i) {
            const btCollisionShape* part = compound->getChildShape(i);
            if (!OnGrid(part)) continue;
            btPersistentManifold*& manifold = manifolds_[i];
            const btTransform partWorld =
                solid->getWorldTransform() * compound->getChildTransform(i);
            // A part whose bounds leave the ground's loses its manifold, as
            // under Bullet's compound algorithm: over flat ground the bounds
            // part a little before the contact threshold would.
            btVector3 partLo, partHi;
            part->getAabb(partWorld, partLo, partHi);
            if (!TestAabbAgainstAabb2(partLo, partHi, groundLo, groundHi)) {
                if (manifold) m_dispatcher->releaseManifold(manifold);
                manifold = nullptr;
                continue;
            }
            // The normal and point handed on are the terrain's: it is body B.
            if (!manifold)
                manifold = m_dispatcher->getNewManifold(solid->getCollisionObject(),
                                                        terrain->getCollisionObject());
            result->setPersistentManifold(manifold);
            // Points that moved apart go before new ones take their places.
            if (manifold->getNumContacts()) result->refreshContactPoints();
            if (swapped_)
                result->setShapeIdentifiersB(-1, i);
            else
                result->setShapeIdentifiersA(-1, i);
            CollideShape(*grid_, part, partWorld, manifold->getContactBreakingThreshold(), result);
            if (manifold->getNumContacts()) result->refreshContactPoints();
        }
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        for (btPersistentManifold* m : manifolds_)
            if (m) manifolds.push_back(m);
    }

private:
    btPersistentManifold* manifolds_[kGridCompoundParts] = {};
    bool groundKnown_ = false;
    btVector3 groundLo_, groundHi_;
    bool swapped_;
    const PhysGridTerrain* grid_;
};

}  // namespace

btCollisionAlgorithm* GridCompoundTerrainCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    const btCollisionObjectWrapper* solid = m_swapped ? body1 : body0;
    const btCollisionObjectWrapper* terrain = m_swapped ? body0 : body1;
    const auto* compound = static_cast<const btCompoundShape*>(solid->getCollisionShape());
    bool fits = compound->getNumChildShapes() <= kGridCompoundParts;
    for (int i = 0; fits && i < compound->getNumChildShapes(); ++i)
        fits = OnGrid(compound->getChildShape(i));
    if (!fits || grid_->Empty() || terrain->getCollisionObject() != *terrain_)
        return fallback_->CreateCollisionAlgorithm(info, body0, body1);
    void* memory =
        info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(GridCompoundTerrainAlgorithm));
    return new (memory) GridCompoundTerrainAlgorithm(info, m_swapped, grid_);
}

btCollisionAlgorithm* GridSolidTerrainCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    const btCollisionObjectWrapper* terrain = m_swapped ? body0 : body1;
    if (grid_->Empty() || terrain->getCollisionObject() != *terrain_)
        return fallback_->CreateCollisionAlgorithm(info, body0, body1);
    void* memory =
        info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(GridSolidTerrainAlgorithm));
    return new (memory) GridSolidTerrainAlgorithm(info, m_swapped, grid_);
}

}  // namespace phys_bullet
