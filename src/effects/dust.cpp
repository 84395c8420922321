/*
 * Decides when cars raise dust. UpdateDust counts down a timer the caller keeps, and when it runs
 * out it maps each fast enough car's position to a terrain cell with TerrainCellAt. If DustNear
 * finds a dusty cell there, EmitPuff adds one random puff. The particles are then moved every
 * frame, whether or not an emission pass ran.
 */
#include "effects/dust.h"

#include <cstdlib>

#include "core/random.h"
#include "effects/particle_system.h"
#include "terrain/terra.h"
#include "vehicle/race_car.h"

namespace {

constexpr float kDustDriveForce = 2.5f;

// Truncates toward zero, then clamps to 0..last (NaN to 0).
int CellIndex(float f, int last) {
    // Negative values, zero and NaN all fail this comparison and give cell 0.
    if (!(f > 0.0f)) return 0;
    if (f >= float(last)) return last;
    return int(f);
}

void EmitPuff(const D3DXVECTOR3& where, ParticleSystem& particles) {
    // One fresh number per property, in this order.
    const float r1 = RandomFraction(), r2 = RandomFraction(), r3 = RandomFraction(),
                r4 = RandomFraction(), r5 = RandomFraction(), r6 = RandomFraction();
    // Sideways drift falls in -0.375..0.375 on x and z, and the puff always moves up on y.
    const D3DXVECTOR3 velocity(0.75f * r1 - 0.375f, 1.0f, 0.75f * r2 - 0.375f);
    particles.Emit(where, velocity, 0.1f + 0.3f * r3, 2.0f + 3.0f * r4, 5.5f + 3.0f * r5,
                   8.0f + 6.0f * r6, 255.0f, -1.0f, 255, 255, 255);
}

}  // namespace

// With width 100 and cellX 10, x = -50 gives column 0, x = 0 gives 5, and x = 60 gives 11, which
// is clamped to cols - 2. Rows count from the +z edge toward -z.
void TerrainCellAt(const TNode_Terra& terra, float x, float z, int* column, int* row) {
    *column = CellIndex((terra.width / 2.0f + x) / terra.cellX, terra.cols - 2);
    *row = CellIndex((terra.depth / 2.0f - z) / terra.cellZ, terra.rows - 2);
}

bool DustNear(const std::vector<int>& dustCells, int column, int row) {
    for (size_t i = 0; i + 1 < dustCells.size(); i += 2) {
        const int dc = dustCells[i] - column, dr = dustCells[i + 1] - row;
        if ((dc == 0 || dc == 1) && (dr == 0 || dr == 1)) return true;
    }
    return false;
}

void UpdateDust(int dustLevel, float* dustTimer, float dt, const TNode_Terra* terra,
                const std::vector<int>& dustCells, ParticleSystem& particles) {
    if (dustLevel <= 0 || !terra || !terra->HasGrid()) return;
    *dustTimer -= dt / 100.0f;
    if (*dustTimer < 0.0f) {
        *dustTimer = dustLevel < 2 ? 0.55f : 0.45f;
        for (int slot = 0; slot < kCarSlots; ++slot) {
            if (!CarSlotUsed(slot)) continue;
            const RaceCar& car = gRaceCars[slot];
            // Because the test is a negated comparison, a NaN drive force emits nothing.
            if (!(car.driveForce > kDustDriveForce)) continue;
            int column, row;
            TerrainCellAt(*terra, car.position.x, car.position.z, &column, &row);
            if (DustNear(dustCells, column, row)) EmitPuff(car.position, particles);
        }
    }
    particles.UpdateParticles(dt / 100.0f);
}
