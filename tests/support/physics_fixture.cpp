/*
 * Builds a flat height grid centred on the origin. It owns the heights and split flags the grid
 * points at, and PhysBuildGridMesh expands them into vertex and triangle arrays for the simulator.
 * The grid holds raw pointers into the vectors, so Build must run again after they change; Install
 * does this itself.
 */
#include "support/physics_fixture.h"

#include <cmath>

TestTerrain::TestTerrain(int cols, int rows, float cellX, float cellZ, float height, bool anti) {
    grid.cols = cols;
    grid.rows = rows;
    grid.cellX = cellX;
    grid.cellZ = cellZ;
    // Centred on the origin: 5 columns 2 apart give originX -4, so x spans -4 to 4.
    grid.originX = -0.5f * cellX * float(cols - 1);
    // z starts at +originZ and falls as the row grows, because Vertex subtracts r * cellZ.
    grid.originZ = 0.5f * cellZ * float(rows - 1);
    heights.assign(size_t(cols * rows), height);
    antiDiagonal.assign(size_t((cols - 1) * (rows - 1)), anti ? 1 : 0);
    Build();
}

PhysV3 TestTerrain::Vertex(int c, int r) const {
    return {grid.originX + float(c) * grid.cellX, heights[size_t(c + r * grid.cols)],
            grid.originZ - float(r) * grid.cellZ};
}

void TestTerrain::Build() {
    grid.heights = heights.data();
    grid.antiDiagonal = antiDiagonal.data();
    vertices.resize(size_t(grid.cols * grid.rows * 3));
    // Each cell holds two triangles of three indices each.
    triangles.resize(size_t((grid.cols - 1) * (grid.rows - 1) * 6));
    PhysBuildGridMesh(grid, vertices.data(), triangles.data());
}

bool TestTerrain::Install(PhysSimulator& sim, bool withGrid) {
    Build();
    PhysTriangleMesh mesh;
    mesh.vertices = vertices.data();
    mesh.vertexCount = grid.cols * grid.rows;
    mesh.triangles = triangles.data();
    mesh.triangleCount = int(triangles.size() / 3);
    return sim.SetTerrainMesh(mesh, withGrid ? &grid : nullptr);
}

std::unique_ptr<PhysSimulator> MakeSimulator(PhysV3 gravity) {
    return PhysSimulator::Create(PhysSizeInfo{}, gravity);
}

PhysRigidBody* AddBox(PhysSimulator& sim, PhysV3 size, float mass, PhysV3 pos) {
    PhysRigidBody* body = sim.CreateRigidBody();
    body->AddGeometry()->SetBoxSize(size);
    body->UpdateBoundingInfo();
    body->SetInertiaTensor(PhysBoxInertiaTensor(size, mass));
    body->SetMass(mass);
    body->SetPos(pos);
    return body;
}

PhysAnimatedBody* AddFixedBox(PhysSimulator& sim, PhysV3 size, PhysV3 pos) {
    PhysAnimatedBody* body = sim.CreateAnimatedBody();
    body->AddGeometry()->SetBoxSize(size);
    body->UpdateBoundingInfo();
    body->SetPos(pos);
    return body;
}

PhysM3 RotationY(float a) {
    // Rows are the body axes; a turn about y keeps y.
    PhysM3 m;
    // Rows are the body axes: x turns to (cos a, 0, -sin a), so a = 0 gives the identity.
    m.axis[0] = {std::cos(a), 0, -std::sin(a)};
    m.axis[1] = {0, 1, 0};
    m.axis[2] = {std::sin(a), 0, std::cos(a)};
    return m;
}
