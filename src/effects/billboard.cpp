/*
 * Builds and places camera-facing quads. BuildBillboardTemplate makes a unit quad once, AxesFacing
 * derives the screen's right and up in world space from a view matrix, and PlaceBillboard combines
 * the two into six world-space vertices for each billboard.
 */
#include "effects/billboard.h"

void BuildBillboardTemplate(BillboardVertex (&quad)[kBillboardVertices], float uLeft,
                            float uRight) {
    // Bottom-left, top-left, bottom-right; bottom-right, top-left, top-right.
    const float corners[kBillboardVertices][2] = {{-1, -1}, {-1, 1}, {1, -1},
                                                  {1, -1},  {-1, 1}, {1, 1}};
    for (int i = 0; i < kBillboardVertices; ++i) {
        const float cx = corners[i][0], cy = corners[i][1];
        // With uLeft 0 and uRight 1, corner (-1, 1) gets u 0 and v 0, and corner (1, -1) gets u 1
        // and v 1. Every normal is (0, 0, -1).
        quad[i] = BillboardVertex{cx,
                                  cy,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  -1.0f,
                                  0xFFFFFFFF,
                                  cx < 0 ? uLeft : uRight,
                                  cy > 0 ? 0.0f : 1.0f};
    }
}

BillboardAxes AxesFacing(const D3DXMATRIX& view) {
    // The rotation is orthonormal: its inverse is its transpose, whose rows
    // are the view's first two columns.
    return BillboardAxes{D3DXVECTOR3(view._11, view._21, view._31),
                         D3DXVECTOR3(view._12, view._22, view._32)};
}

void PlaceBillboard(const BillboardVertex (&quad)[kBillboardVertices], const BillboardAxes& axes,
                    const D3DXVECTOR3& centre, float size, D3DCOLOR colour, float uShift,
                    BillboardVertex* out) {
    for (int i = 0; i < kBillboardVertices; ++i) {
        const BillboardVertex& t = quad[i];
        // Corner (1, 1) with size 2 lands at centre + 2 right + 2 up, so size is the half-width of
        // the quad.
        const D3DXVECTOR3 p = centre + (axes.right * t.x + axes.up * t.y) * size;
        out[i] = BillboardVertex{p.x, p.y, p.z, t.nx, t.ny, t.nz, colour, t.u + uShift, t.v};
    }
}
