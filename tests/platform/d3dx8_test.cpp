/*
 * Checks the D3DX8 math helpers against results worked out by hand, in D3DX's left-handed
 * row-vector convention: a point is multiplied on the left of a matrix, and the translation sits
 * in the fourth row. ExpectMatrixNear compares all sixteen elements within a tolerance and names
 * the first element that differs. The cases cover the view and projection builders, inversion with
 * its determinant and its singular case, the axis rotations and transpose, and the vector
 * transforms with dot, cross and normalise.
 */
#include "platform/d3dx8.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares every element so that a failure reports its row and column; the default tolerance of
// 1e-5 allows for float rounding in matrices built from trigonometry.
void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected,
                      float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance)
                << "at row " << r << " col " << c;
        }
    }
}

TEST(D3DXMatrix, LookAtLHPutsTheTargetOnThePositiveZAxis) {
    const D3DXVECTOR3 eye(0.0f, 0.0f, -5.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    ASSERT_EQ(D3DXMatrixLookAtLH(&view, &eye, &at, &up), &view);
    // The eye sits on the z axis looking at the origin, so the axes stay as they are and only the
    // translation row (0, 0, 5) moves the eye to the origin.
    ExpectMatrixNear(view, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));

    // Looking down +x from (1, 2, 3): world +x becomes view +z, world -z becomes view +x.
    const D3DXVECTOR3 eye2(1.0f, 2.0f, 3.0f), at2(11.0f, 2.0f, 3.0f);
    D3DXMatrixLookAtLH(&view, &eye2, &at2, &up);
    // Each camera axis fills a column: x = up cross forward = (0, 0, -1), y = (0, 1, 0), z = (1,
    // 0, 0). The last row is minus each axis dotted with the eye, which gives 3, -2 and -1.
    ExpectMatrixNear(view, D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, -2, -1, 1));
    D3DXVECTOR3 p(11.0f, 2.0f, 3.0f), out;
    // The target lies 10 units ahead of the eye, so it lands at view (0, 0, 10).
    D3DXVec3TransformCoord(&out, &p, &view);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, 10.0f, 1e-5f);
}

TEST(D3DXMatrix, PerspectiveFovLHMapsNearAndFarToZeroAndOne) {
    D3DXMATRIX projection;
    const float fov = 3.14159265f / 2.0f;
    // Aspect 2, near plane 1, far plane 101.
    D3DXMatrixPerspectiveFovLH(&projection, fov, 2.0f, 1.0f, 101.0f);
    // cot(45 degrees) = 1; x scaled by 1 / aspect.
    ExpectMatrixNear(projection, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 101.0f / 100.0f, 1, 0,
                                            0, -101.0f / 100.0f, 0));
    D3DXVECTOR3 nearPoint(0.0f, 0.0f, 1.0f), farPoint(0.0f, 1.0f, 101.0f), out;
    // The z column scales by 101/100 and adds -101/100, so z = 1 gives 1.01 - 1.01 = 0, with w =
    // 1.
    D3DXVec3TransformCoord(&out, &nearPoint, &projection);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    // The w divide: y at the far plane edge of the 90 degree frustum.
    D3DXVec3TransformCoord(&out, &farPoint, &projection);
    // At z = 101, z' = 101 x 1.01 - 1.01 = 101 and w = 101, so depth becomes 1 and y = 1 becomes
    // 1/101.
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f / 101.0f, 1e-6f);
}

TEST(D3DXMatrix, InverseUndoesAMatrixAndRejectsSingularOnes) {
    D3DXMATRIX rotation, translation, scaling, m, inverse, product, identity;
    D3DXMatrixRotationY(&rotation, 0.7f);
    D3DXMatrixTranslation(&translation, 3.0f, -2.0f, 8.0f);
    D3DXMatrixScaling(&scaling, 2.0f, 0.5f, 4.0f);
    // Row vectors take the product from left to right: scale first, then rotate, then translate.
    m = scaling * rotation * translation;
    float determinant = 0.0f;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &m), &inverse);
    // Rotation and translation each have determinant 1, so the determinant is the product of the
    // scales: 2 x 0.5 x 4 = 4.
    EXPECT_NEAR(determinant, 4.0f, 1e-4f);
    D3DXMatrixMultiply(&product, &m, &inverse);
    ExpectMatrixNear(product, *D3DXMatrixIdentity(&identity));

    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1.0f, 0.0f, 1.0f);
    D3DXMATRIX untouched = translation;
    // A y scale of zero makes the matrix singular. The call returns null, sets the determinant to
    // 0 and leaves the output matrix as it was.
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &determinant, &singular), nullptr);
    EXPECT_EQ(determinant, 0.0f);
    EXPECT_TRUE(untouched == translation);
}

TEST(D3DXMatrix, RowVectorRotationsTurnLeftHanded) {
    const float quarter = 3.14159265f / 2.0f;
    D3DXMATRIX r;
    D3DXVECTOR3 out;
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // In row-vector form, z times the Y rotation gives (sin, 0, cos), which is (1, 0, 0) for a
    // quarter turn.
    D3DXVec3TransformNormal(&out, &z, D3DXMatrixRotationY(&r, quarter));
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);  // +z turns to +x
    D3DXVec3TransformNormal(&out, &y, D3DXMatrixRotationX(&r, quarter));
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);  // +y turns to +z
    D3DXVec3TransformNormal(&out, &x, D3DXMatrixRotationZ(&r, quarter));
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);  // +x turns to +y
    D3DXMATRIX t, tt;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    // Transposing moves the translation from the fourth row into the fourth column.
    D3DXMatrixTranspose(&tt, &t);
    EXPECT_EQ(tt._14, 1.0f);
    EXPECT_EQ(tt._34, 3.0f);
}

TEST(D3DXVector, TransformsIgnoreOrUseTheTranslationRow) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 10.0f, 20.0f, 30.0f);
    m._44 = 2.0f;  // a w to divide by
    const D3DXVECTOR3 v(2.0f, 4.0f, 6.0f);
    D3DXVECTOR3 out;
    // Coord adds the translation row and then divides by w: (12, 24, 36) / 2.
    D3DXVec3TransformCoord(&out, &v, &m);
    EXPECT_TRUE(out == D3DXVECTOR3(6.0f, 12.0f, 18.0f));
    // Normal uses only the upper 3x3. Translation leaves that part as the identity, so v comes out
    // unchanged.
    D3DXVec3TransformNormal(&out, &v, &m);
    EXPECT_TRUE(out == v);

    D3DXVECTOR3 a(3.0f, 0.0f, 4.0f), b(0.0f, 1.0f, 0.0f), c, n;
    EXPECT_EQ(D3DXVec3Dot(&a, &b), 0.0f);
    D3DXVec3Cross(&c, &b, &a);  // y cross (3, 0, 4)
    // Worked out as (1x4 - 0x0, 0x3 - 0x4, 0x0 - 1x3).
    EXPECT_TRUE(c == D3DXVECTOR3(4.0f, 0.0f, -3.0f));
    D3DXVec3Normalize(&n, &a);
    // (3, 0, 4) has length 5.
    EXPECT_NEAR(n.x, 0.6f, 1e-6f);
    EXPECT_NEAR(n.z, 0.8f, 1e-6f);
    D3DXVECTOR3 zero;
    // The test expects a zero vector to normalise to zero rather than to a division by its zero
    // length.
    D3DXVec3Normalize(&n, &zero);
    EXPECT_TRUE(n == zero);
}

}  // namespace
