// The race controller's block in a scene file: the waypoint path and the
// terrain cells that raise dust.

#include <cmath>
#include <string>

#include "race/game_logic.h"
#include "scene/scene_reader.h"
#include "terrain/terra.h"

namespace {

// No terrain is larger than this many vertices a side.
constexpr int kMaxDustCell = 513;
// 513 * 513 = 263169, every vertex of the largest terrain.
constexpr int kMaxDustCells = 513 * 513;

// Rejects coordinates farther than kMaxTerraExtent from the origin on any axis.
bool ReasonableCoordinate(float value) {
    return std::fabs(value) <= kMaxTerraExtent;
}

}  // namespace

// Every failure leaves waypoints and dustCells empty; a bad value is passed to Reject with a
// reason, while a failed read just returns.
void TNode_GameLogic::Load(SceneReader& in) {
    waypoints.clear();
    dustCells.clear();
    int count = 0;
    if (!in.Int(&count)) return;
    if (count < 2 || count > kMaxWaypoints) {
        in.Reject("GameLogic: " + std::to_string(count) + " waypoints; a track needs 2 to 65535");
        return;
    }
    for (int i = 0; i < count; ++i) {
        Waypoint w;
        if (!in.Float(&w.x) || !in.Float(&w.y) || !in.Float(&w.z) || !in.Int(&w.UseTr) ||
            !in.Float(&w.Spd_L)) {
            waypoints.clear();
            return;
        }
        if (!ReasonableCoordinate(w.x) || !ReasonableCoordinate(w.y) ||
            !ReasonableCoordinate(w.z)) {
            waypoints.clear();
            in.Reject("GameLogic: waypoint " + std::to_string(i) + " lies beyond any terrain");
            return;
        }
        waypoints.push_back(w);
    }
    // A path whose points all coincide has no direction and no lap to drive.
    float pathLength = 0.0f;
    // The path is closed: the last segment runs from the last waypoint back to the first. Only the
    // horizontal x, z distance counts.
    for (size_t i = 0; i < waypoints.size(); ++i) {
        const Waypoint& a = waypoints[i];
        const Waypoint& b = waypoints[(i + 1) % waypoints.size()];
        pathLength += std::hypot(b.x - a.x, b.z - a.z);
    }
    // Written as a negation so a NaN length, which fails every comparison, is rejected too.
    if (!(pathLength >= 1.0f)) {
        waypoints.clear();
        in.Reject("GameLogic: the waypoints lie at one point; the track has no path to race");
        return;
    }
    int cells = 0;
    if (!in.Int(&cells)) {
        waypoints.clear();
        return;
    }
    // Zero cells is allowed: the track then raises no dust.
    if (cells < 0 || cells > kMaxDustCells) {
        waypoints.clear();
        in.Reject("GameLogic: " + std::to_string(cells) + " dust cells");
        return;
    }
    for (int i = 0; i < cells; ++i) {
        int column = 0, row = 0;
        if (!in.Int(&column) || !in.Int(&row)) {
            waypoints.clear();
            dustCells.clear();
            return;
        }
        // Each cell is stored as a column, row pair, both in 0..512.
        if (column < 0 || row < 0 || column >= kMaxDustCell || row >= kMaxDustCell) {
            waypoints.clear();
            dustCells.clear();
            in.Reject("GameLogic: dust cell " + std::to_string(i) + " lies off any terrain");
            return;
        }
        dustCells.push_back(column);
        dustCells.push_back(row);
    }
    // Heights come from the terrain when it is already loaded, and the path is published only for
    // the current race.
    ApplyTerrainHeights();
    PublishPath();
}

// Writes the same layout Load reads: the waypoint count, one line per waypoint, then the cell
// count and one column, row line per cell.
void TNode_GameLogic::Save(FILE* out) {
    std::fprintf(out, "%zu\n", waypoints.size());
    for (const Waypoint& w : waypoints) {
        std::fprintf(out, "%g %g %g %i %g\n", double(w.x), double(w.y), double(w.z), w.UseTr,
                     double(w.Spd_L));
    }
    std::fprintf(out, "%zu\n", dustCells.size() / 2);
    // An odd last entry in dustCells is not written.
    for (size_t i = 0; i + 1 < dustCells.size(); i += 2) {
        std::fprintf(out, "%i %i\n", dustCells[i], dustCells[i + 1]);
    }
}

// Each waypoint's y is replaced by the terrain height beneath it; without a terrain grid the
// loaded y is kept.
void TNode_GameLogic::ApplyTerrainHeights() {
    const TNode_Terra* terra = Terra();
    if (!terra || !terra->HasGrid()) return;
    for (Waypoint& w : waypoints) w.y = terra->HeightAt(w.x, w.z);
}

void TNode_GameLogic::PublishPath() {
    if (gCurrentRace != this) return;
    gRaceWaypoints = waypoints.empty() ? nullptr : waypoints.data();
    gRaceWaypointCount = static_cast<int>(waypoints.size());
}
