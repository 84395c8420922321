#pragma once
// Line casts against the terrain straight from its height grid: the cells a
// segment crosses are walked in order and only their two triangles are
// tested, the same triangles as the terrain's collision mesh.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/physics.h"

class PhysGridTerrain {
public:
    // Copies the grid; false (and empty) when it is malformed.
    bool Set(const PhysTerrainGrid& grid);
    void Clear();
    bool Empty() const { return cols_ == 0; }
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }

    // The first crossing of the segment from..to with the terrain: fraction
    // along the segment and the unit surface normal facing `from`.
    bool CastLine(PhysV3 from, PhysV3 to, float* fraction, PhysV3* normal) const;

    // The plane of the triangle under (x, z): its unit normal (facing +y) and
    // a point on it; false outside the grid.
    bool SurfaceAt(float x, float z, PhysV3* normal, PhysV3* point) const {
        if (Empty()) return false;
        const float u = GridU(x), w = GridW(z);
        if (!(u >= 0 && w >= 0 && u <= float(cols_ - 1) && w <= float(rows_ - 1))) return false;
        const int c = std::min(int(u), cols_ - 2), r = std::min(int(w), rows_ - 2);
        const float fu = u - float(c), fw = w - float(r);
        // The triangle of the cell that holds the point, as the mesh splits it
        // (first or second of the split's pair).
        const bool anti = AntiDiagonal(c, r);
        const int k = anti ? (fu + fw <= 1 ? 0 : 1) : (fw >= fu ? 0 : 1);
        const PhysV3& n = normals_[Cell(c, r) * 2 + size_t(k)];
        if (!(n.y > 0)) return false;
        *normal = n;
        // The triangle's first corner: (c, r) then (c+1, r) across the
        // anti-diagonal, (c, r+1) then (c+1, r+1) across the diagonal.
        *point = Vertex(c + k, anti ? r : r + 1);
        return true;
    }
    // Grid coordinates of a world point: u along columns, w along rows.
    float GridU(float x) const { return (x - originX_) / cellX_; }
    float GridW(float z) const { return (originZ_ - z) / cellZ_; }
    float CellX() const { return cellX_; }
    float CellZ() const { return cellZ_; }

    PhysV3 Vertex(int c, int r) const {
        return {originX_ + float(c) * cellX_, heights_[size_t(c) + size_t(r) * size_t(cols_)],
                originZ_ - float(r) * cellZ_};
    }
    bool AntiDiagonal(int c, int r) const {
        return !anti_.empty() && anti_[size_t(c) + size_t(r) * size_t(cols_ - 1)] != 0;
    }

private:
    size_t Cell(int c, int r) const { return size_t(c) + size_t(r) * size_t(cols_ - 1); }
    bool CastCell(int c, int r, const double from[3], const double dir[3], double* t,
                  PhysV3* normal) const;

    int cols_ = 0, rows_ = 0;
    float originX_ = 0, originZ_ = 0, cellX_ = 1, cellZ_ = 1;
    std::vector<float> heights_;
    std::vector<uint8_t> anti_;
    // Unit normals (facing +y) of each cell's two triangles, in the order of
    // the split's table; zero for a degenerate triangle.
    std::vector<PhysV3> normals_;
};
