// The grid's services without a device: height query, cell split, normals,
// the triangle emitters and the overlay tiling.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "terra_fixtures.h"

namespace {

TerraPtr Terrain(float width, float depth, int cols, int rows,
                 const std::function<float(float x, float z)>& height) {
    // The cell sizes match GridX and GridZ, so each vertex samples the function at its scene
    // place. With 80 x 40 over 9 x 5 vertices, cells are 10 by 10, column 0 lies at x -40 and row
    // 0 at z 20. The function needs at least two columns and two rows, or the division is by zero.
    const float cellX = width / float(cols - 1), cellZ = depth / float(rows - 1);
    return LoadTerra(TerraBlock({}, width, depth, cols, rows, [&](int c, int r) {
        return GroundVertex{0, height(float(c) * cellX - width / 2, depth / 2 - float(r) * cellZ)};
    }));
}

// Any split of a cell reproduces a plane exactly, so HeightAt must match it at vertices, inside
// both kinds of cell and on diagonals. The grid spans x -40..40 and z -20..20, so the last five
// points test the border cells' planes carried outward.
TEST(TerraHeight, FollowsAPlaneEverywhereAndExtrapolatesTheBorderCellsOffTheGrid) {
    auto plane = [](float x, float z) { return 0.5f * x + 0.25f * z + 3.0f; };
    TerraPtr terra = Terrain(80, 40, 9, 5, plane);
    const struct {
        const char* where;
        float x, z;
    } points[] = {
        {"a vertex", 10, 10},
        {"inside a main-diagonal cell", -33, 14},
        {"inside an anti-diagonal cell", -23, 14},
        {"on a cell diagonal", 5, 5},
        {"the far corner", 40, -20},
        {"left of the grid", -75, 3},
        {"right of the grid", 90, -7},
        {"before the grid", 12, 60},
        {"beyond the grid", -6, -45},
        {"off a corner", 100, 100},
    };
    for (const auto& p : points) {
        EXPECT_NEAR(terra->HeightAt(p.x, p.z), plane(p.x, p.z), 1e-3) << p.where;
    }
}

TEST(TerraHeight, AnswersWithTheCornerWhereThePlanePassesThroughTheOrigin) {
    // Flat at h: h everywhere. Flat at 0 and a slope through the origin: the
    // plane determinant is zero and the answer is the cell's corner (f, o).
    const struct {
        const char* name;
        std::function<float(float, float)> height;
        float x, z, expected;
    } cases[] = {
        {"flat at 2", [](float, float) { return 2.0f; }, 13, -7, 2.0f},
        {"flat at 2 off the grid", [](float, float) { return 2.0f; }, -300, 300, 2.0f},
        {"flat at 0", [](float, float) { return 0.0f; }, 13, -7, 0.0f},
        // Cell (5, 2) has its corner at x = 10, z = 0: height 5, not 6.5.
        {"slope through the origin", [](float x, float) { return 0.5f * x; }, 13, -7, 5.0f},
        {"slope through the origin, left", [](float x, float) { return 0.5f * x; }, -37, 19,
         -20.0f},
    };
    // Each case loads its own terrain, since the heights differ.
    for (const auto& c : cases) {
        TerraPtr terra = Terrain(80, 40, 9, 5, c.height);
        // The left case traced: x -37 lies in column 0 (corner x -40) and z 19 lies in row 0 (z
        // 20). The answer is the corner's 0.5 * -40 = -20, not the plane's -18.5.
        EXPECT_FLOAT_EQ(terra->HeightAt(c.x, c.z), c.expected) << c.name;
    }
}

TEST(TerraHeight, SplitsEveryCellAlongItsMainDiagonalUnlikeTheDrawnSurface) {
    // 3 x 2 vertices; cell (1, 0) has c + r odd and is drawn split along its
    // anti-diagonal. Its main-diagonal corners are raised to 4.
    TerraPtr terra = LoadTerra(TerraBlock({}, 20, 10, 3, 2, [](int c, int r) {
        // With 3 x 2 vertices over 20 x 10, cell (1, 0) has corners (1, 0) and (2, 1) on its main
        // diagonal. Only those two vertices are raised.
        const bool raised = (c == 1 && r == 0) || (c == 2 && r == 1);
        return GroundVertex{0, raised ? 4.0f : 0.0f};
    }));
    // This guards the premise. If this cell used its main diagonal, the drawn surface and the
    // query would agree and the contrast below would test nothing.
    ASSERT_TRUE(terra->UsesAntiDiagonal(1, 0));
    // Cell (1, 0) spans x 0..10, z 5..-5; its centre lies on both diagonals.
    EXPECT_NEAR(terra->HeightAt(5, 0), 4.0f, 1e-4);
    // The drawn surface there is the anti-diagonal's midpoint: 0.
    TerraRenderVertex drawn[3];
    // B1 writes corners (c, r+1), (c, r), (c+1, r), so drawn[0] and drawn[2] are vertices (1, 1)
    // and (2, 0). Both sit at height 0.
    terra->EmitSplatTriangle(TerraShape::B1, 1, 0, 255, 255, 255, drawn);
    EXPECT_FLOAT_EQ((drawn[0].y + drawn[2].y) / 2, 0.0f);
    // Off the diagonal: the triangle (1,0) (2,0) (2,1) gives 4 - 0.4 * 8 + 0.4 * 2 at x 8, z 3.
    EXPECT_NEAR(terra->HeightAt(8, 3), 1.6f, 1e-4);
}

// The default split follows c + r: odd cells use the anti-diagonal and even cells the main one.
TEST(TerraGrid, SplitsCellsInACheckerboard) {
    TerraPtr terra = Terrain(80, 40, 9, 5, [](float, float) { return 1.0f; });
    const struct {
        int c, r;
        bool anti;
    } cells[] = {{0, 0, false}, {1, 0, true}, {0, 1, true},
                 {1, 1, false}, {3, 2, true}, {7, 3, false}};
    for (const auto& cell : cells) {
        EXPECT_EQ(terra->UsesAntiDiagonal(cell.c, cell.r), cell.anti) << cell.c << "," << cell.r;
    }
    // forceAntiDiagonal is a plain field read on each query, so setting it after load turns the
    // even cells too.
    terra->forceAntiDiagonal = true;
    EXPECT_TRUE(terra->UsesAntiDiagonal(0, 0));
    EXPECT_TRUE(terra->UsesAntiDiagonal(1, 1));
}

TEST(TerraGrid, SumsTheQuadrantsThatExistForAVertexNormal) {
    // 3 x 3 vertices 10 apart, only the middle vertex raised by 5.
    TerraPtr terra = LoadTerra(TerraBlock({}, 20, 20, 3, 3, [](int c, int r) {
        return GroundVertex{0, c == 1 && r == 1 ? 5.0f : 0.0f};
    }));
    const struct {
        const char* where;
        int c, r;
        D3DXVECTOR3 expected;
    } cases[] = {
        {"corner: one quadrant, away from the raised vertex", 0, 0, {0, 1, 0}},
        // Edge (1, 0): two quadrants, both rising towards the raised vertex at -z.
        {"top edge", 1, 0, D3DXVECTOR3(0, 10, 5) / std::sqrt(125.0f)},
        {"left edge", 0, 1, D3DXVECTOR3(-5, 10, 0) / std::sqrt(125.0f)},
        {"the raised vertex: four quadrants, symmetric", 1, 1, {0, 1, 0}},
    };
    // The flat corner shows that each quadrant's normal comes from the vertex's two edges to its
    // grid neighbours, not from the diagonal vertex. At (1, 0), the edge towards (1, 1) rises 5
    // over 10 towards -z, which tilts the normal to +z as (0, 10, 5) before normalising.
    for (const auto& c : cases) {
        const D3DXVECTOR3 n = terra->VertexNormalAt(c.c, c.r);
        EXPECT_NEAR(n.x, c.expected.x, 1e-5) << c.where;
        EXPECT_NEAR(n.y, c.expected.y, 1e-5) << c.where;
        EXPECT_NEAR(n.z, c.expected.z, 1e-5) << c.where;
    }
}

TEST(TerraEmitters, WriteTheShapesClockwiseFromAboveWithTheirCornersAndCoordinates) {
    TerraPtr terra = Terrain(80, 40, 9, 5, [](float, float) { return 0.0f; });
    const int c = 3, r = 2;
    const struct {
        TerraShape shape;
        int corners[3][2];  // (column, row) per vertex
    } shapes[] = {
        {TerraShape::A1, {{c, r}, {c + 1, r}, {c + 1, r + 1}}},
        {TerraShape::A2, {{c, r + 1}, {c, r}, {c + 1, r + 1}}},
        {TerraShape::B1, {{c, r + 1}, {c, r}, {c + 1, r}}},
        {TerraShape::B2, {{c, r + 1}, {c + 1, r}, {c + 1, r + 1}}},
    };
    for (const auto& s : shapes) {
        TerraRenderVertex splat[3], overlay[3];
        // Alpha 0x1FF comes back as 0xFF, so the stored byte stays within 0..255. Each colour is
        // white with the given alpha in its top byte.
        terra->EmitSplatTriangle(s.shape, c, r, 0x1FF, 0, 128, splat);
        // The overlay's u0, v0, u1, v1 go to the corners by column and row: 0.1 at column c, 0.3
        // at c+1, 0.2 at row r, 0.4 at r+1. Its colour is opaque white.
        terra->EmitOverlayTriangle(s.shape, c, r, 0.1f, 0.2f, 0.3f, 0.4f, overlay);
        const uint32_t alphas[3] = {0xFF, 0, 128};
        for (int i = 0; i < 3; ++i) {
            const int vc = s.corners[i][0], vr = s.corners[i][1];
            SCOPED_TRACE(testing::Message() << "shape " << int(s.shape) << " vertex " << i);
            EXPECT_FLOAT_EQ(splat[i].x, GridX(*terra, vc));
            EXPECT_FLOAT_EQ(splat[i].z, GridZ(*terra, vr));
            EXPECT_FLOAT_EQ(splat[i].ny, 1.0f);
            EXPECT_EQ(splat[i].colour, (alphas[i] << 24) | 0xFFFFFFu);
            // For splats tu comes from the row and tv from the column, half a unit per cell. At
            // vertex (3, 2) that gives tu -1 and tv 1.5.
            EXPECT_FLOAT_EQ(splat[i].tu, -0.5f * float(vr));
            EXPECT_FLOAT_EQ(splat[i].tv, 0.5f * float(vc));
            EXPECT_FLOAT_EQ(overlay[i].x, splat[i].x);
            EXPECT_FLOAT_EQ(overlay[i].z, splat[i].z);
            EXPECT_EQ(overlay[i].colour, 0xFFFFFFFFu);
            EXPECT_FLOAT_EQ(overlay[i].tu, vc == c ? 0.1f : 0.3f);
            EXPECT_FLOAT_EQ(overlay[i].tv, vr == r ? 0.2f : 0.4f);
        }
        // Clockwise seen from above in the left-handed world: (v1 - v0) x (v2 - v0) points up.
        const float ax = splat[1].x - splat[0].x, az = splat[1].z - splat[0].z;
        const float bx = splat[2].x - splat[0].x, bz = splat[2].z - splat[0].z;
        // This is the y part of the cross product. For A1 at c 3, r 2, v0 is (-10, 0), v1 is (0,
        // 0) and v2 is (0, -10), giving 0 * 10 - 10 * -10 = 100 > 0.
        EXPECT_GT(az * bx - ax * bz, 0.0f) << "shape " << int(s.shape);
    }
}

TEST(TerraOverlay, TilesTheGridXOuterAndShrinksTheLastQuads) {
    TerraPtr terra = Terrain(80, 40, 9, 5, [](float, float) { return 0.0f; });
    const struct {
        int quadCols, quadRows;
        // col0, row0, w, h per quad in list order
        std::vector<std::array<int, 4>> quads;
    } cases[] = {
        {9, 5, {{0, 0, 8, 4}}},
        {4,
         4,
         {{0, 0, 4, 4}, {0, 4, 4, 0}, {4, 0, 4, 4}, {4, 4, 4, 0}, {8, 0, 0, 4}, {8, 4, 0, 0}}},
        {5,
         2,
         {{0, 0, 5, 2}, {0, 2, 5, 2}, {0, 4, 5, 0}, {5, 0, 3, 2}, {5, 2, 3, 2}, {5, 4, 3, 0}}},
    };
    // Quads start at every multiple of the quad size up to cols - 1 = 8 and rows - 1 = 4, columns
    // outer. The last ones shrink to the cells left, even to zero. For 4 x 4 the columns start at
    // 0, 4 and 8 (w 4, 4, 0) and the rows at 0 and 4 (h 4, 0), which makes six quads.
    for (const auto& c : cases) {
        std::vector<OverlayQuad> quads;
        terra->TileOverlayQuads(c.quadCols, c.quadRows, &quads);
        ASSERT_EQ(quads.size(), c.quads.size()) << c.quadCols << "x" << c.quadRows;
        for (size_t i = 0; i < quads.size(); ++i) {
            const OverlayQuad& q = quads[i];
            SCOPED_TRACE(testing::Message() << c.quadCols << "x" << c.quadRows << " quad " << i);
            EXPECT_EQ(q.col0, c.quads[i][0]);
            EXPECT_EQ(q.row0, c.quads[i][1]);
            EXPECT_EQ(q.w, c.quads[i][2]);
            EXPECT_EQ(q.h, c.quads[i][3]);
            // halfW and halfD keep the nominal quad size even when a quad shrinks. A 5-cell quad
            // is 50 units wide, so halfW is 25.
            EXPECT_FLOAT_EQ(q.halfW, float(c.quadCols) * 10 / 2);
            EXPECT_FLOAT_EQ(q.halfD, float(c.quadRows) * 10 / 2);
            EXPECT_FLOAT_EQ(q.x0, GridX(*terra, q.col0));
            EXPECT_FLOAT_EQ(q.z0, GridZ(*terra, q.row0));
            // A freshly tiled quad has no vertex buffer (-1) and no triangles.
            EXPECT_EQ(q.vb, -1);
            EXPECT_EQ(q.triCount, 0);
        }
    }
}

}  // namespace
