#include "render/view_frustum.h"

#include <cmath>

FrustumPlane ViewFrustum[6] = {};

namespace {

constexpr float kTiny = 1e-6f;

// v minus its component along the unit vector view.
D3DXVECTOR3 Orthogonal(const D3DXVECTOR3& v, const D3DXVECTOR3& view) {
    return v - view * D3DXVec3Dot(&v, &view);
}

}  // namespace

HRESULT SetViewMatrix(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& at,
                      const D3DXVECTOR3& worldUp) {
    D3DXMatrixIdentity(out);
    D3DXVECTOR3 view = at - eye;
    const float length = D3DXVec3Length(&view);
    if (length < kTiny) return E_INVALIDARG;
    view /= length;

    D3DXVECTOR3 up = Orthogonal(worldUp, view);
    if (D3DXVec3Length(&up) < kTiny) up = Orthogonal({0.0f, 1.0f, 0.0f}, view);
    if (D3DXVec3Length(&up) < kTiny) up = Orthogonal({0.0f, 0.0f, 1.0f}, view);
    const float upLength = D3DXVec3Length(&up);
    if (upLength < kTiny) return E_INVALIDARG;
    up /= upLength;

    D3DXVECTOR3 right;
    D3DXVec3Cross(&right, &up, &view);

    *out = D3DXMATRIX(right.x, up.x, view.x, 0.0f,  //
                      right.y, up.y, view.y, 0.0f,  //
                      right.z, up.z, view.z, 0.0f,  //
                      -D3DXVec3Dot(&eye, &right), -D3DXVec3Dot(&eye, &up),
                      -D3DXVec3Dot(&eye, &view), 1.0f);
    return S_OK;
}

void FrustumFromMatrix(const D3DXMATRIX& m, FrustumPlane planes[6]) {
    // Column k of the row-vector matrix is the k-th output coordinate's plane.
    auto column = [&m](int k) { return FrustumPlane{m(0, k), m(1, k), m(2, k), m(3, k)}; };
    const FrustumPlane c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    auto combine = [](const FrustumPlane& p, const FrustumPlane& q, float sign) {
        return FrustumPlane{p.a + sign * q.a, p.b + sign * q.b, p.c + sign * q.c, p.d + sign * q.d};
    };
    planes[0] = combine(c4, c1, -1.0f);
    planes[1] = combine(c4, c1, 1.0f);
    planes[2] = combine(c4, c2, 1.0f);
    planes[3] = combine(c4, c2, -1.0f);
    planes[4] = combine(c4, c3, -1.0f);
    planes[5] = combine(c4, c3, 1.0f);
    for (int i = 0; i < 6; ++i) {
        FrustumPlane& p = planes[i];
        const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        // A degenerate camera leaves its plane unnormalised rather than NaN.
        if (length < kTiny) continue;
        p.a /= length;
        p.b /= length;
        p.c /= length;
        p.d /= length;
    }
}

void UpdateFrustum(IDirect3DDevice8* device, FrustumPlane planes[6]) {
    if (!device) return;
    D3DXMATRIX view, projection;
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    FrustumFromMatrix(view * projection, planes);
}

bool BoxInFrustum(const D3DXVECTOR3 corners[8], const FrustumPlane planes[6]) {
    for (int i = 0; i < 6; ++i) {
        const FrustumPlane& p = planes[i];
        bool allBehind = true;
        for (int k = 0; k < 8 && allBehind; ++k) {
            const D3DXVECTOR3& v = corners[k];
            allBehind = p.a * v.x + p.b * v.y + p.c * v.z + p.d < 0.0f;
        }
        if (allBehind) return false;
    }
    return true;
}
