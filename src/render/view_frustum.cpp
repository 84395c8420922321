/*
 * Builds a left-handed look-at matrix in double precision, extracts the six frustum planes from a
 * view times projection matrix, and tests boxes by their corners. UpdateFrustum fills ViewFrustum
 * from the device's current transforms, which BoundsInView and the octree's culling read. The test
 * rejects a box only when a single plane has every corner behind it, so some boxes outside near a
 * frustum edge still pass.
 */
#include "render/view_frustum.h"

#include <cmath>

FrustumPlane ViewFrustum[6] = {};

namespace {

constexpr double kTiny = 1e-6;

// Worked in double: with up nearly along the view, removing the view's share
// of it cancels almost everything, and floats would lose the rest.
struct Vec {
    double x, y, z;
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
    double Length() const { return std::sqrt(Dot(*this)); }
};

Vec FromD3D(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}

// v minus its component along the unit vector view.
Vec Orthogonal(const Vec& v, const Vec& view) {
    return v - view * v.Dot(view);
}

}  // namespace

HRESULT SetViewMatrix(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& at,
                      const D3DXVECTOR3& worldUp) {
    D3DXMatrixIdentity(out);
    Vec view = FromD3D(at) - FromD3D(eye);
    const double length = view.Length();
    // Eye and at closer than 1e-6 give no view direction.
    if (length < kTiny) return E_INVALIDARG;
    view = view * (1.0 / length);

    Vec up = Orthogonal(FromD3D(worldUp), view);
    // Looking along z with worldUp (0, 0, 2) leaves nothing once the view's share is removed, so
    // (0, 1, 0) is used instead.
    if (up.Length() < kTiny) up = Orthogonal({0.0, 1.0, 0.0}, view);
    if (up.Length() < kTiny) up = Orthogonal({0.0, 0.0, 1.0}, view);
    const double upLength = up.Length();
    if (upLength < kTiny) return E_INVALIDARG;
    up = up * (1.0 / upLength);

    // right = up × view: for view (0, 0, 1) and up (0, 1, 0) this gives (1, 0, 0).
    const Vec right = {up.y * view.z - up.z * view.y, up.z * view.x - up.x * view.z,
                       up.x * view.y - up.y * view.x};
    // The bottom row moves the eye to the origin: each axis's translation is minus the eye's
    // distance along that axis.
    const Vec e = FromD3D(eye);
    *out = D3DXMATRIX(float(right.x), float(up.x), float(view.x), 0.0f,  //
                      float(right.y), float(up.y), float(view.y), 0.0f,  //
                      float(right.z), float(up.z), float(view.z), 0.0f,  //
                      float(-e.Dot(right)), float(-e.Dot(up)), float(-e.Dot(view)), 1.0f);
    return S_OK;
}

void FrustumFromMatrix(const D3DXMATRIX& m, FrustumPlane planes[6]) {
    // Column k of the row-vector matrix is the k-th output coordinate's plane.
    auto column = [&m](int k) { return FrustumPlane{m(0, k), m(1, k), m(2, k), m(3, k)}; };
    const FrustumPlane c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    auto combine = [](const FrustumPlane& p, const FrustumPlane& q, float sign) {
        return FrustumPlane{p.a + sign * q.a, p.b + sign * q.b, p.c + sign * q.c, p.d + sign * q.d};
    };
    // Each plane is w plus or minus one clip coordinate, which is non-negative on the inside of
    // that clip bound; the six come in the header's order.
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
        if (length < 1e-6f) continue;
        // Dividing all four terms keeps the same plane while making its value a true distance.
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
    // With row vectors the view is applied first, so it stands on the left.
    FrustumFromMatrix(view * projection, planes);
}

bool BoxInFrustum(const D3DXVECTOR3 corners[8], const FrustumPlane planes[6]) {
    for (int i = 0; i < 6; ++i) {
        const FrustumPlane& p = planes[i];
        bool allBehind = true;
        // Stops at the first corner in front; a corner exactly on the plane counts as inside.
        for (int k = 0; k < 8 && allBehind; ++k) {
            const D3DXVECTOR3& v = corners[k];
            allBehind = p.a * v.x + p.b * v.y + p.c * v.z + p.d < 0.0f;
        }
        if (allBehind) return false;
    }
    return true;
}

bool BoundsInView(const float b[6]) {
    D3DXVECTOR3 corners[8];
    // Here a set bit picks the max; the order of the corners does not matter to the test.
    for (int i = 0; i < 8; ++i) {
        corners[i] =
            D3DXVECTOR3((i & 1) ? b[0] : b[1], (i & 2) ? b[2] : b[3], (i & 4) ? b[4] : b[5]);
    }
    return BoxInFrustum(corners, ViewFrustum);
}
