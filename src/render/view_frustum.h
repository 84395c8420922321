#pragma once
// The camera's view matrix and the six planes of its view frustum, with the
// box test every culled drawing uses.

#include "platform/d3dx8.h"

// Windows' "invalid argument" result, which the view matrix builder returns.
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// a·x + b·y + c·z + d, with (a, b, c) of length 1; negative means outside.
struct FrustumPlane {
    float a, b, c, d;
};

// The current camera's planes: right, left, bottom, top, far, near. All zero
// (everything inside) until the first UpdateFrustum.
extern FrustumPlane ViewFrustum[6];

// A left-handed look-at matrix; where worldUp is parallel to the view it falls
// back to (0, 1, 0), then (0, 0, 1). On E_INVALIDARG the matrix is identity.
HRESULT SetViewMatrix(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& at,
                      const D3DXVECTOR3& worldUp);

// Reads view and projection back from the device and extracts the planes.
void UpdateFrustum(IDirect3DDevice8* device, FrustumPlane planes[6]);
// The same from a view × projection matrix.
void FrustumFromMatrix(const D3DXMATRIX& viewProjection, FrustumPlane planes[6]);

// False only when one plane has all eight corners strictly behind it.
bool BoxInFrustum(const D3DXVECTOR3 corners[8], const FrustumPlane planes[6]);
// The same for a box given as max x, min x, max y, min y, max z, min z, against
// the current view.
bool BoundsInView(const float bounds[6]);
