#pragma once
// Small worlds for the physics tests: a simulator with a grid terrain built
// the way the race builds it, and bodies with one box.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics.h"

struct TestTerrain {
    PhysTerrainGrid grid;
    std::vector<float> heights;
    std::vector<uint8_t> antiDiagonal;
    std::vector<float> vertices;
    std::vector<int32_t> triangles;

    // cols x rows vertices, all at `height`, every cell split the same way.
    TestTerrain(int cols, int rows, float cellX, float cellZ, float height, bool anti);
    float& Height(int c, int r) { return heights[size_t(c + r * grid.cols)]; }
    PhysV3 Vertex(int c, int r) const;
    // Rebuilds the triangle list after heights or splits changed.
    void Build();
    // Hands the mesh to the simulator, with the grid or as a bare triangle list.
    bool Install(PhysSimulator& sim, bool withGrid);
};

std::unique_ptr<PhysSimulator> MakeSimulator(PhysV3 gravity = {0, -10, 0});

PhysRigidBody* AddBox(PhysSimulator& sim, PhysV3 size, float mass, PhysV3 pos);
PhysAnimatedBody* AddFixedBox(PhysSimulator& sim, PhysV3 size, PhysV3 pos);

PhysM3 RotationY(float radians);
