#pragma once
// Camera-facing quads written as two triangles of world-space vertices
// (FVF 338), shared by the dust and the bonus pictures.

#include "platform/d3dx8.h"

// A vertex of FVF 338: position, normal, colour, one texture coordinate.
struct BillboardVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(BillboardVertex) == 36, "FVF 338 is 36 bytes a vertex");

constexpr int kBillboardVertices = 6;

// The two triangles of corners (+-1, +-1, 0), clockwise as the camera sees
// them, with u from uLeft to uRight and v from 0 at the top to 1.
void BuildBillboardTemplate(BillboardVertex (&quad)[kBillboardVertices], float uLeft, float uRight);

// The world directions of the screen's right and up: the inverse of the
// view matrix's rotation applied to x and y.
struct BillboardAxes {
    D3DXVECTOR3 right, up;
};
BillboardAxes AxesFacing(const D3DXMATRIX& view);

// The template's corners turned by the axes, scaled by size and moved to
// centre, with one colour and u shifted by uShift.
void PlaceBillboard(const BillboardVertex (&quad)[kBillboardVertices], const BillboardAxes& axes,
                    const D3DXVECTOR3& centre, float size, D3DCOLOR colour, float uShift,
                    BillboardVertex* out);
