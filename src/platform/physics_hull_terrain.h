#pragma once
// Box-, cylinder- and sphere-versus-terrain contacts read from the height grid instead
// of Bullet's convex-versus-triangle-mesh narrow phase: a car hull resting on
// the ground would otherwise run GJK against every triangle under it on every
// step. Included by physics_bullet.cpp only.

#include <btBulletDynamicsCommon.h>

#include "platform/physics_grid.h"

namespace phys_bullet {

// Registered on the dispatcher for boxes, cylinders and spheres against triangle
// meshes (both orders, one instance per shape type and order). They use the
// grid against the terrain body while it is set; everything else goes to
// `fallback`, Bullet's own algorithm for the pair.
struct GridSolidTerrainCreateFunc : btCollisionAlgorithmCreateFunc {
    GridSolidTerrainCreateFunc(const PhysGridTerrain* grid, const btCollisionObject* const* terrain,
                               btCollisionAlgorithmCreateFunc* fallback, bool swapped)
        : grid_(grid), terrain_(terrain), fallback_(fallback) {
        m_swapped = swapped;
    }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;

protected:
    const PhysGridTerrain* grid_;
    const btCollisionObject* const* terrain_;  // the simulator's current terrain body
    btCollisionAlgorithmCreateFunc* fallback_;
};

// The same for bodies of up to kGridCompoundParts boxes, cylinders and
// spheres (Bullet compounds) against the terrain: one manifold per part.
// Larger or other compounds go to `fallback`.
constexpr int kGridCompoundParts = 4;
struct GridCompoundTerrainCreateFunc : GridSolidTerrainCreateFunc {
    using GridSolidTerrainCreateFunc::GridSolidTerrainCreateFunc;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
};

}  // namespace phys_bullet
