#include "render/view_frustum.h"

#include <gtest/gtest.h>

namespace {

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-5) << what << " " << r << c;
}

TEST(SetViewMatrix, MatchesLookAtWhereverUpIsUsable) {
    struct Case {
        D3DXVECTOR3 eye, at, up;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{10, 5, -3}, {0, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, -5, 6}, {0.3f, 1, 0.1f}},  // up not orthogonal to the view
        {{0, 100, 0}, {0.1f, 0, 0}, {0, 1, 0}},    // steep look down, as the road camera
    };
    for (const Case& c : cases) {
        D3DXMATRIX ours, theirs;
        ASSERT_EQ(SetViewMatrix(&ours, c.eye, c.at, c.up), S_OK);
        D3DXMatrixLookAtLH(&theirs, &c.eye, &c.at, &c.up);
        ExpectMatrixNear(ours, theirs, "look-at");
    }
}

TEST(SetViewMatrix, FallsBackWhenUpIsParallelAndFailsWithoutADirection) {
    D3DXMATRIX m;
    // Straight down with up (0, 1, 0): up falls back to (0, 0, 1).
    ASSERT_EQ(SetViewMatrix(&m, {0, 10, 0}, {0, 0, 0}, {0, 1, 0}), S_OK);
    D3DXMATRIX expected;
    const D3DXVECTOR3 eye(0, 10, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&expected, &eye, &at, &up);
    ExpectMatrixNear(m, expected, "fallback");
    // Along x with up along x: (0, 1, 0) is used.
    ASSERT_EQ(SetViewMatrix(&m, {0, 0, 0}, {5, 0, 0}, {2, 0, 0}), S_OK);
    const D3DXVECTOR3 eye2(0, 0, 0), at2(5, 0, 0), up2(0, 1, 0);
    D3DXMatrixLookAtLH(&expected, &eye2, &at2, &up2);
    ExpectMatrixNear(m, expected, "fallback y");

    m(3, 0) = 42.0f;
    EXPECT_EQ(SetViewMatrix(&m, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}), E_INVALIDARG);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
}

// A box given by its min and max as the eight corners BoxInFrustum takes.
bool BoxVisible(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, const FrustumPlane planes[6]) {
    D3DXVECTOR3 corners[8];
    for (int k = 0; k < 8; ++k) {
        corners[k] = {(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
    }
    return BoxInFrustum(corners, planes);
}

TEST(BoxInFrustum, RejectsOnlyBoxesWhollyBehindOnePlane) {
    // Camera at the origin looking down +z, 90 degrees, near 1, far 100.
    D3DXMATRIX view, projection;
    ASSERT_EQ(SetViewMatrix(&view, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}), S_OK);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    FrustumPlane planes[6];
    FrustumFromMatrix(view * projection, planes);
    for (const FrustumPlane& p : planes) {
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5) << "normalised";
    }
    struct Case {
        const char* name;
        D3DXVECTOR3 lo, hi;
        bool visible;
    } cases[] = {
        {"in front", {-1, -1, 10}, {1, 1, 12}, true},
        {"touching the right side from inside", {8, -1, 10}, {10, 1, 10.5f}, true},
        {"just outside the right side", {10.01f, -1, 10}, {11, 1, 10}, false},
        {"straddling the left side", {-20, -1, 10}, {-5, 1, 10}, true},
        {"behind the camera", {-1, -1, -10}, {1, 1, -5}, false},
        {"beyond the far plane", {-1, -1, 101}, {1, 1, 120}, false},
        {"above", {-1, 30, 10}, {1, 40, 12}, false},
        {"around the camera", {-50, -50, -50}, {50, 50, 50}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxVisible(c.lo, c.hi, planes), c.visible) << c.name;
    }
    // Before any camera, every plane is zero and everything is in.
    const FrustumPlane none[6] = {};
    EXPECT_TRUE(BoxVisible({1e6f, 1e6f, 1e6f}, {2e6f, 2e6f, 2e6f}, none));
}

}  // namespace
