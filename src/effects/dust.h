#pragma once
// Dust raised by the cars: every ~45 ms each car that pushes harder than a
// drive force of 2.5 next to a dusty terrain cell puts one puff into the
// particle system.

#include <vector>

class TNode_Terra;
class ParticleSystem;

// The terrain cell under a world point, clamped to the grid's cells.
void TerrainCellAt(const TNode_Terra& terra, float x, float z, int* column, int* row);

// True when the dust list (column, row pairs) holds (c, r), (c + 1, r),
// (c, r + 1) or (c + 1, r + 1): a cell and its neighbours towards +column, +row.
bool DustNear(const std::vector<int>& dustCells, int column, int row);

// The race controller's dust step of one frame (dt in milliseconds): runs the
// dust timer, emits for the occupied cars on an emission pass, then moves the
// particles. Does nothing at dust level 0 or without a terrain grid.
void UpdateDust(int dustLevel, float* dustTimer, float dt, const TNode_Terra* terra,
                const std::vector<int>& dustCells, ParticleSystem& particles);
