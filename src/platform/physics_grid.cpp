#include "platform/physics_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Corner {
    int dc, dr;
};

// Each cell's two triangles as corner offsets, in the order and winding of the
// collision mesh (both face +y).
constexpr Corner kMainSplit[2][3] = {{{0, 1}, {0, 0}, {1, 1}}, {{1, 1}, {0, 0}, {1, 0}}};
constexpr Corner kAntiSplit[2][3] = {{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}};

bool Finite(float v) {
    return std::isfinite(v);
}

// Slab clip of the segment's parameter range to lo <= p0 + t * d <= hi.
bool ClipSlab(double p0, double d, double lo, double hi, double* t0, double* t1) {
    if (d == 0) return p0 >= lo && p0 <= hi;
    double a = (lo - p0) / d, b = (hi - p0) / d;
    if (a > b) std::swap(a, b);
    *t0 = std::max(*t0, a);
    *t1 = std::min(*t1, b);
    return *t0 <= *t1;
}

}  // namespace

bool PhysGridTerrain::Set(const PhysTerrainGrid& grid) {
    Clear();
    if (grid.cols < 2 || grid.rows < 2 || !grid.heights) return false;
    if (!(grid.cellX > 0) || !(grid.cellZ > 0) || !Finite(grid.cellX) || !Finite(grid.cellZ) ||
        !Finite(grid.originX) || !Finite(grid.originZ))
        return false;
    // Keeps every index below comfortably inside an int.
    if (int64_t(grid.cols) * grid.rows > (int64_t(1) << 26)) return false;
    const size_t count = size_t(grid.cols) * size_t(grid.rows);
    if (!std::all_of(grid.heights, grid.heights + count, Finite)) return false;
    heights_.assign(grid.heights, grid.heights + count);
    if (grid.antiDiagonal)
        anti_.assign(grid.antiDiagonal,
                     grid.antiDiagonal + size_t(grid.cols - 1) * size_t(grid.rows - 1));
    cols_ = grid.cols;
    rows_ = grid.rows;
    originX_ = grid.originX;
    originZ_ = grid.originZ;
    cellX_ = grid.cellX;
    cellZ_ = grid.cellZ;
    normals_.resize(size_t(cols_ - 1) * size_t(rows_ - 1) * 2);
    for (int r = 0; r + 1 < rows_; ++r) {
        for (int c = 0; c + 1 < cols_; ++c) {
            const auto& split = AntiDiagonal(c, r) ? kAntiSplit : kMainSplit;
            for (int k = 0; k < 2; ++k) {
                const Corner* tri = split[k];
                const PhysV3 a = Vertex(c + tri[0].dc, r + tri[0].dr);
                const PhysV3 b = Vertex(c + tri[1].dc, r + tri[1].dr);
                const PhysV3 d = Vertex(c + tri[2].dc, r + tri[2].dr);
                const PhysV3 n = Cross(b - a, d - a);
                float length = Length(n);
                if (n.y < 0) length = -length;
                normals_[Cell(c, r) * 2 + size_t(k)] =
                    length > 0 || length < 0 ? n * (1 / length) : PhysV3{};
            }
        }
    }
    return true;
}

void PhysGridTerrain::Clear() {
    cols_ = rows_ = 0;
    heights_.clear();
    anti_.clear();
    normals_.clear();
}

bool PhysGridTerrain::CastCell(int c, int r, const double from[3], const double dir[3], double* t,
                               PhysV3* normal) const {
    const bool anti = AntiDiagonal(c, r);
    const auto& split = anti ? kAntiSplit : kMainSplit;
    // Inclusive edges, so a line down a shared edge or diagonal still hits.
    constexpr double kEdge = 1e-6;
    bool hit = false;
    for (int k = 0; k < 2; ++k) {
        // Where the line meets the triangle's plane...
        const PhysV3& n = normals_[Cell(c, r) * 2 + size_t(k)];
        const double denom = n.x * dir[0] + n.y * dir[1] + n.z * dir[2];
        if (std::fabs(denom) < 1e-14) continue;  // parallel, or a degenerate triangle
        const PhysV3 a = Vertex(c + split[k][0].dc, r + split[k][0].dr);
        const double tt =
            (n.x * (a.x - from[0]) + n.y * (a.y - from[1]) + n.z * (a.z - from[2])) / denom;
        if (tt < 0 || tt > 1 || (hit && tt >= *t)) continue;
        // ...if that point lies over the triangle's half of the cell.
        const double fu = (from[0] + tt * dir[0] - originX_) / cellX_ - c;
        const double fw = (originZ_ - (from[2] + tt * dir[2])) / cellZ_ - r;
        if (fu < -kEdge || fu > 1 + kEdge || fw < -kEdge || fw > 1 + kEdge) continue;
        const bool over = anti ? (k == 0 ? fu + fw <= 1 + kEdge : fu + fw >= 1 - kEdge)
                               : (k == 0 ? fw >= fu - kEdge : fw <= fu + kEdge);
        if (!over) continue;
        *t = tt;
        *normal = denom > 0 ? -n : n;  // facing the line's start
        hit = true;
    }
    return hit;
}

bool PhysGridTerrain::CastLine(PhysV3 from, PhysV3 to, float* fraction, PhysV3* normal) const {
    if (Empty()) return false;
    const double f[3] = {from.x, from.y, from.z};
    const double d[3] = {double(to.x) - from.x, double(to.y) - from.y, double(to.z) - from.z};
    // Grid coordinates: u along columns, w along rows.
    const double u0 = (f[0] - originX_) / cellX_, du = d[0] / cellX_;
    const double w0 = (originZ_ - f[2]) / cellZ_, dw = -d[2] / cellZ_;
    // A line that starts over the grid is tested first in the cell under its
    // start, as the walk below would: a wheel's short line mostly meets the
    // ground there, and the walk's set-up is then not needed.
    const bool inside = u0 >= 0 && u0 <= cols_ - 1 && w0 >= 0 && w0 <= rows_ - 1;
    const int startC = inside ? std::min(int(u0), cols_ - 2) : -1;
    const int startR = inside ? std::min(int(w0), rows_ - 2) : -1;
    if (inside) {
        double t = 0;
        if (CastCell(startC, startR, f, d, &t, normal)) {
            *fraction = float(t);
            return true;
        }
    }
    double tEnter = 0, tExit = 1;
    if (!ClipSlab(u0, du, 0, cols_ - 1, &tEnter, &tExit)) return false;
    if (!ClipSlab(w0, dw, 0, rows_ - 1, &tEnter, &tExit)) return false;

    const double uStart = u0 + du * tEnter, wStart = w0 + dw * tEnter;
    int c = std::clamp(int(std::floor(uStart)), 0, cols_ - 2);
    int r = std::clamp(int(std::floor(wStart)), 0, rows_ - 2);
    const int stepC = du > 0 ? 1 : -1, stepR = dw > 0 ? 1 : -1;
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const double deltaC = du != 0 ? std::fabs(1.0 / du) : kNever;
    const double deltaR = dw != 0 ? std::fabs(1.0 / dw) : kNever;
    double nextC = du != 0 ? ((du > 0 ? c + 1 : c) - u0) / du : kNever;
    double nextR = dw != 0 ? ((dw > 0 ? r + 1 : r) - w0) / dw : kNever;

    // Visiting cells in order along the line makes the first hit the nearest.
    for (;;) {
        double t = 0;
        if ((c != startC || r != startR) && CastCell(c, r, f, d, &t, normal)) {
            *fraction = float(t);
            return true;
        }
        if (nextC < nextR) {
            if (nextC > tExit) return false;
            c += stepC;
            nextC += deltaC;
        } else {
            if (nextR > tExit) return false;
            r += stepR;
            nextR += deltaR;
        }
        if (c < 0 || c > cols_ - 2 || r < 0 || r > rows_ - 2) return false;
    }
}

void PhysBuildGridMesh(const PhysTerrainGrid& grid, float* vertices, int32_t* triangles) {
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.cols; ++c) {
            float* v = vertices + (size_t(c) + size_t(r) * size_t(grid.cols)) * 3;
            v[0] = grid.originX + float(c) * grid.cellX;
            v[1] = grid.heights[size_t(c) + size_t(r) * size_t(grid.cols)];
            v[2] = grid.originZ - float(r) * grid.cellZ;
        }
    }
    for (int c = 0; c + 1 < grid.cols; ++c) {
        for (int r = 0; r + 1 < grid.rows; ++r) {
            const bool anti = grid.antiDiagonal &&
                              grid.antiDiagonal[size_t(c) + size_t(r) * size_t(grid.cols - 1)] != 0;
            for (const auto& tri : anti ? kAntiSplit : kMainSplit)
                for (const Corner& k : tri) *triangles++ = (c + k.dc) + (r + k.dr) * grid.cols;
        }
    }
}
