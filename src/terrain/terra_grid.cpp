// The grid's services: height query, normals, the cell split rule, the
// triangle emitters and the overlay meshes built from them.

#include <algorithm>
#include <cmath>

#include "render/buffer_pool.h"
#include "render/view_frustum.h"
#include "terrain/terra.h"

namespace {

// Answers grid queries and builds overlay meshes over the shared grid vertices, cell sizes and
// extents. HeightAt intersects the plane of one cell triangle with a vertical line. VertexNormalAt
// averages the faces around a vertex. ShapeCorners fixes each triangle's corners, which both
// emitters use to write lit, coloured vertices. TileOverlayQuads cuts the grid into quads and
// BuildOverlayQuadMesh fills a quad's buffer block by block, recording where each block's
// triangles start so DrawOverlayQuad can draw only the blocks in view from the buffer the caller
// bound.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h,
            double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Truncates toward zero and clamps to [0, last]; NaN lands on 0.
int CellIndex(double value, int last) {
    // The negated test sends negatives and NaN to 0; with last 5, 3.7 gives 3 and 7.9 gives 5.
    if (!(value >= 0.0)) return 0;
    if (value >= double(last)) return last;
    return int(value);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

D3DXVECTOR3 Position(const TerraGridVertex& v) {
    return D3DXVECTOR3(v.x, v.y, v.z);
}

}  // namespace

float TNode_Terra::HeightAt(float x, float z) const {
    if (!HasGrid()) return 0.0f;
    // Columns count from the west edge at -width/2 and rows from the north edge at +depth/2, rows
    // growing as z falls; width 100, cellX 10, x -3 gives 4.7, column 4. Clamping to cols - 2
    // keeps f + 1 on the grid.
    const int f = CellIndex((double(width) / 2 + x) / cellX, cols - 2);
    const int o = CellIndex((double(depth) / 2 - z) / cellZ, rows - 2);
    // World position of the cell's corner vertex (f, o), the origin of the in-cell offsets below.
    const double x0 = -double(width) / 2 + f * double(cellX);
    const double z0 = double(depth) / 2 - o * double(cellZ);

    // Every cell is split along its main diagonal here, whatever its parity:
    // in anti-diagonal cells the answer differs from the drawn surface. Kept
    // on purpose; the race and the physics were tuned against it.
    const TerraGridVertex& p1 = VertexAt(f, o);
    // Offsets into the cell pick the triangle: with x - x0 = 3 and z0 - z = 6 the point is below
    // the diagonal, so the lower-left corner (f, o + 1) is used, else the upper-right (f + 1, o).
    const TerraGridVertex& p2 = (z0 - z) > (x - x0) ? VertexAt(f, o + 1) : VertexAt(f + 1, o);
    const TerraGridVertex& p3 = VertexAt(f + 1, o + 1);

    // The plane a*x + b*y + c*z = 1 through the three corners, by Cramer's rule.
    const double h = Det3(p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z);
    // A near-zero determinant means the three corners are coplanar with the world origin, so no
    // plane of the form a*x + b*y + c*z = 1 exists; the corner height stands in.
    if (h >= -0.0001 && h <= 0.0001) return p1.y;
    const double a = Det3(1, p1.y, p1.z, 1, p2.y, p2.z, 1, p3.y, p3.z) / h;
    const double b = Det3(p1.x, 1, p1.z, p2.x, 1, p2.z, p3.x, 1, p3.z) / h;
    const double c = Det3(p1.x, p1.y, 1, p2.x, p2.y, 1, p3.x, p3.y, 1) / h;
    // A zero b is a vertical plane, which gives no single height.
    if (b == 0.0) return p1.y;
    // Solving the plane for y; points off the grid use the clamped border cell's plane, hence the
    // extrapolation.
    return float((1.0 - a * x - c * z) / b);
}

D3DXVECTOR3 TNode_Terra::VertexNormalAt(int c, int r) const {
    const D3DXVECTOR3 p = Position(VertexAt(c, r));
    // Border vertices sum only the quadrants inside the grid; a corner vertex has one.
    const bool left = c > 0, up = r > 0, right = c + 1 < cols, down = r + 1 < rows;
    D3DXVECTOR3 sum(0, 0, 0);
    // The quadrant products are summed unnormalised, as the ground was lit
    // this way from the start.
    if (left && up) {
        // Each pair runs anticlockwise from above, so on flat ground every product is (0, cellX *
        // cellZ, 0) and all of them point up.
        sum += Cross(Position(VertexAt(c - 1, r)) - p, Position(VertexAt(c, r - 1)) - p);
    }
    if (up && right) {
        sum += Cross(Position(VertexAt(c, r - 1)) - p, Position(VertexAt(c + 1, r)) - p);
    }
    if (right && down) {
        sum += Cross(Position(VertexAt(c + 1, r)) - p, Position(VertexAt(c, r + 1)) - p);
    }
    if (down && left) {
        sum += Cross(Position(VertexAt(c, r + 1)) - p, Position(VertexAt(c - 1, r)) - p);
    }
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    // A zero or NaN length falls back to straight up.
    if (!(length > 0.0f)) return D3DXVECTOR3(0, 1, 0);
    return sum / length;
}

bool TNode_Terra::UsesAntiDiagonal(int c, int r) const {
    // A checkerboard: cell (2, 3) uses the anti-diagonal, (2, 2) the main one; forceAntiDiagonal
    // makes every cell anti-diagonal.
    return forceAntiDiagonal || ((c + r) & 1) != 0;
}

// A1 and A2 share the main diagonal (c, r)-(c+1, r+1), B1 and B2 the anti-diagonal (c, r+1)-(c+1,
// r).
void TNode_Terra::ShapeCorners(TerraShape shape, int c, int r, int (&cc)[3], int (&rr)[3]) {
    switch (shape) {
        case TerraShape::A1:
            cc[0] = c, rr[0] = r, cc[1] = c + 1, rr[1] = r, cc[2] = c + 1, rr[2] = r + 1;
            break;
        case TerraShape::A2:
            cc[0] = c, rr[0] = r + 1, cc[1] = c, rr[1] = r, cc[2] = c + 1, rr[2] = r + 1;
            break;
        case TerraShape::B1:
            cc[0] = c, rr[0] = r + 1, cc[1] = c, rr[1] = r, cc[2] = c + 1, rr[2] = r;
            break;
        case TerraShape::B2:
            cc[0] = c, rr[0] = r + 1, cc[1] = c + 1, rr[1] = r, cc[2] = c + 1, rr[2] = r + 1;
            break;
    }
}

void TNode_Terra::EmitSplatTriangle(TerraShape shape, int c, int r, int alpha0, int alpha1,
                                    int alpha2, TerraRenderVertex* out) const {
    int cc[3], rr[3];
    ShapeCorners(shape, c, r, cc, rr);
    const int alphas[3] = {alpha0, alpha1, alpha2};
    for (int i = 0; i < 3; ++i) {
        const TerraGridVertex& v = VertexAt(cc[i], rr[i]);
        const D3DXVECTOR3 n = VertexNormalAt(cc[i], rr[i]);
        // Alpha fills the top byte and shade is repeated into red, green and blue, so alpha 255
        // and shade 200 give 0xFFC8C8C8. tu follows the negated row and tv the column, scaled by
        // texScale, so at 0.5 the texture repeats every two cells.
        out[i] = TerraRenderVertex{v.x,
                                   v.y,
                                   v.z,
                                   n.x,
                                   n.y,
                                   n.z,
                                   (uint32_t(alphas[i] & 0xFF) << 24) + v.shade * 0x010101u,
                                   -float(rr[i]) * texScale,
                                   float(cc[i]) * texScale};
    }
}

void TNode_Terra::EmitOverlayTriangle(TerraShape shape, int c, int r, float uLeft, float vTop,
                                      float uRight, float vBottom, TerraRenderVertex* out) const {
    int cc[3], rr[3];
    ShapeCorners(shape, c, r, cc, rr);
    for (int i = 0; i < 3; ++i) {
        const TerraGridVertex& v = VertexAt(cc[i], rr[i]);
        const D3DXVECTOR3 n = VertexNormalAt(cc[i], rr[i]);
        // Overlay vertices are always opaque; each corner takes the left or top coordinate when it
        // lies on the cell's own column or row.
        out[i] = TerraRenderVertex{v.x,
                                   v.y,
                                   v.z,
                                   n.x,
                                   n.y,
                                   n.z,
                                   0xFF000000u + v.shade * 0x010101u,
                                   cc[i] == c ? uLeft : uRight,
                                   rr[i] == r ? vTop : vBottom};
    }
}

void TNode_Terra::TileOverlayQuads(int quadCols, int quadRows,
                                   std::vector<OverlayQuad>* quads) const {
    quads->clear();
    if (!HasGrid() || quadCols <= 0 || quadRows <= 0) return;
    // Rounds up: cols 100 and quadCols 16 give 7 quads across, the last at column 96 with 100 - 96
    // - 1 = 3 cells.
    const int nx = (cols + quadCols - 1) / quadCols;
    const int nz = (rows + quadRows - 1) / quadRows;
    quads->reserve(size_t(nx) * size_t(nz));
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < nz; ++j) {
            OverlayQuad quad;
            quad.col0 = i * quadCols;
            quad.row0 = j * quadRows;
            quad.w = quad.col0 + quadCols >= cols ? cols - quad.col0 - 1 : quadCols;
            quad.h = quad.row0 + quadRows >= rows ? rows - quad.row0 - 1 : quadRows;
            // Half sizes come from the full step, not w or h, so a short border quad of 3 cells
            // maps only u 0 to 3/16 of its texture.
            quad.halfW = float(quadCols) * cellX / 2;
            quad.halfD = float(quadRows) * cellZ / 2;
            // World position of the quad's north-west corner, the origin of its texture
            // coordinates.
            quad.x0 = -width / 2 + float(quad.col0) * cellX;
            quad.z0 = depth / 2 - float(quad.row0) * cellZ;
            quads->push_back(quad);
        }
    }
}

void TNode_Terra::BuildOverlayQuadMesh(OverlayQuad* quad, int textureSize, int blockCells) const {
    if (!HasGrid()) return;
    // Quads come from the tiling; one from elsewhere is kept inside the grid.
    const int col0 = std::clamp(quad->col0, 0, cols - 1);
    const int row0 = std::clamp(quad->row0, 0, rows - 1);
    const int w = std::clamp(quad->w, 0, cols - 1 - col0);
    const int h = std::clamp(quad->h, 0, rows - 1 - row0);
    // Two triangles of three vertices per cell.
    const int count = w * h * 6;
    // A rebuild of the same quad refills its buffer: rebuilding runs inside
    // frames, where nothing may be allocated.
    if (quad->vb < 0 || quad->vbVertices != count || !gBufferPool.VertexBuffer(quad->vb)) {
        gBufferPool.CreateVertexBuffer(&quad->vb.Get(), kFvfWorld, UINT(count));
        quad->vbVertices = count;
    }
    quad->triCount = 0;
    quad->blockCells = std::max(blockCells, 1);
    // Rounds up: w 40 with 16-cell blocks gives 3 block columns, the last 8 cells wide.
    const int blockCols = (w + quad->blockCells - 1) / quad->blockCells;
    const int blockRows = (h + quad->blockCells - 1) / quad->blockCells;
    // Sized once per quad; a rebuild of the same quad keeps the storage.
    quad->blocks.resize(size_t(blockCols) * size_t(blockRows));

    // Half a texel: a 256-texel texture gives 0.5 / 256, about 0.002.
    const float inset = 0.5f / float(textureSize > 0 ? textureSize : 1);
    auto* out = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(quad->vb));
    OverlayBlock* block = quad->blocks.data();
    for (int bc = 0; bc < blockCols; ++bc) {
        // Column-outer, row-inner matches the blocks' order, so each block's triangles directly
        // follow the previous block's.
        for (int br = 0; br < blockRows; ++br, ++block) {
            const int c0 = col0 + bc * quad->blockCells;
            const int r0 = row0 + br * quad->blockCells;
            const int c1 = std::min(c0 + quad->blockCells, col0 + w);
            const int r1 = std::min(r0 + quad->blockCells, row0 + h);
            GridBounds(c0, r0, c1, r1, block->bounds);
            block->firstTriangle = quad->triCount;
            for (int c = c0; c < c1; ++c) {
                for (int r = r0; r < r1; ++r) {
                    const float xLeft = -width / 2 + float(c) * cellX;
                    const float xRight = -width / 2 + float(c + 1) * cellX;
                    const float zTop = depth / 2 - float(r) * cellZ;
                    const float zBottom = depth / 2 - float(r + 1) * cellZ;
                    // The fraction across the full quad: quadCols * cellX is 2 * halfW, so the
                    // cell at col0 + 4 of a 16-step quad starts at u 0.25.
                    float uLeft = (xLeft - quad->x0) * 0.5f / quad->halfW;
                    float uRight = (xRight - quad->x0) * 0.5f / quad->halfW;
                    float vTop = (quad->z0 - zTop) * 0.5f / quad->halfD;
                    float vBottom = (quad->z0 - zBottom) * 0.5f / quad->halfD;
                    // Coordinates near the quad's edges are pulled half a texel inside the
                    // texture.
                    if (uLeft < 0.02f) uLeft = inset;
                    if (uRight > 0.98f) uRight = 1.0f - inset;
                    if (vTop < 0.02f) vTop = inset;
                    if (vBottom > 0.98f) vBottom = 1.0f - inset;
                    const bool anti = UsesAntiDiagonal(c, r);
                    // Without a locked buffer the counts still advance, so block ranges keep the
                    // layout the mesh would have.
                    if (out) {
                        TerraRenderVertex* next = out + size_t(quad->triCount) * 3;
                        EmitOverlayTriangle(anti ? TerraShape::B1 : TerraShape::A1, c, r, uLeft,
                                            vTop, uRight, vBottom, next);
                        EmitOverlayTriangle(anti ? TerraShape::B2 : TerraShape::A2, c, r, uLeft,
                                            vTop, uRight, vBottom, next + 3);
                    }
                    quad->triCount += 2;
                }
            }
            block->triCount = quad->triCount - block->firstTriangle;
        }
    }
    if (out) gBufferPool.UnlockVertices(quad->vb);
    // The quad's box spans its whole clamped area, all its blocks together.
    GridBounds(col0, row0, col0 + w, row0 + h, quad->bounds);
}

// The box over the grid vertices of cells [c0, c1) x [r0, r1), their far
// edges included.
void TNode_Terra::GridBounds(int c0, int r0, int c1, int r1, float bounds[6]) const {
    // Inclusive loops: cells 0 to 16 need vertex columns 0 to 16, 17 in all. The first vertex
    // seeds both ends, so earlier contents of bounds never count.
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const TerraGridVertex& v = VertexAt(c, r);
            const float values[3] = {v.x, v.y, v.z};
            const bool first = r == r0 && c == c0;
            for (int axis = 0; axis < 3; ++axis) {
                float& high = bounds[axis * 2];
                float& low = bounds[axis * 2 + 1];
                if (first || values[axis] > high) high = values[axis];
                if (first || values[axis] < low) low = values[axis];
            }
        }
    }
}

int DrawOverlayQuad(IDirect3DDevice8* device, const OverlayQuad& quad,
                    const std::vector<char>* wanted) {
    // Blocks sit back to back in the buffer, so a run of blocks in view is one range: blocks of
    // 512 triangles at 0 and 512, both visible, go out as one draw of 1024 from vertex 0.
    int drawn = 0, runFirst = 0, runCount = 0;
    auto flush = [&] {
        if (runCount <= 0) return;
        device->DrawPrimitive(D3DPT_TRIANGLELIST, UINT(runFirst) * 3, UINT(runCount));
        drawn += runCount;
        runCount = 0;
    };
    // Neighbouring blocks in view go out as one draw.
    for (size_t i = 0; i < quad.blocks.size(); ++i) {
        const OverlayBlock& block = quad.blocks[i];
        // Blocks past the end of wanted count as unset and are skipped.
        const bool skipped = wanted && (i >= wanted->size() || !(*wanted)[i]);
        if (skipped || block.triCount <= 0 || !BoundsInView(block.bounds)) {
            flush();
            continue;
        }
        if (runCount == 0) runFirst = block.firstTriangle;
        runCount += block.triCount;
    }
    flush();
    return drawn;
}
