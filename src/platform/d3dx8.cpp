/*
 * Implements 3-vector operators and helpers, 4x4 matrix algebra (product, transpose, inverse and
 * transforms), standard rotation, camera and projection matrices, and a texture creator, all on
 * the types of d3d8.h. Matrices follow the p * M row-vector rule, so translation lives in row 4
 * and a product applies its left operand first. The cross, transform, multiply, transpose and
 * inverse helpers build their result in a local and write out last, so out may alias an input.
 * D3DXCreateTexture normalises the size and format, probes the device with a 4x4 one-level
 * texture, then creates the real one.
 */
#include "platform/d3dx8.h"

#include <cmath>

// ---- vector and matrix operators ------------------------------------------------

D3DXVECTOR3& D3DXVECTOR3::operator+=(const D3DXVECTOR3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

D3DXVECTOR3& D3DXVECTOR3::operator-=(const D3DXVECTOR3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

D3DXVECTOR3& D3DXVECTOR3::operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

D3DXVECTOR3& D3DXVECTOR3::operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

// Zero-initialises the base first, then stores argument mRC in row R, column C.
D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                       float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                       float m43, float m44)
    : D3DMATRIX{} {
    _11 = m11, _12 = m12, _13 = m13, _14 = m14;
    _21 = m21, _22 = m22, _23 = m23, _24 = m24;
    _31 = m31, _32 = m32, _33 = m33, _34 = m34;
    _41 = m41, _42 = m42, _43 = m43, _44 = m44;
}

// Under row vectors a * b applies a first, then b.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX result;
    D3DXMatrixMultiply(&result, this, &other);
    return result;
}

// this is both out and first operand; Multiply builds a local result, so the inputs are fully read
// before this changes.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}

// Exact comparison: -0.0 equals 0.0, and a NaN element makes a matrix unequal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != other.m[r][c]) return false;
        }
    }
    return true;
}

// ---- vectors ------------------------------------------------------------------

float D3DXVec3Length(const D3DXVECTOR3* v) {
    return std::sqrt(D3DXVec3Dot(v, v));
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// Built in a local so out may be a or b; (1, 0, 0) x (0, 1, 0) gives (0, 0, 1).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                        a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float length = D3DXVec3Length(v);
    // A zero-length vector gets a default-constructed vector instead of a division by zero; (3, 0,
    // 4) has length 5 and becomes (0.6, 0, 0.8).
    if (length == 0.0f) {
        *out = D3DXVECTOR3();
    } else {
        *out = *v / length;
    }
    return out;
}

// Treats v as (x, y, z, 1) and divides by the resulting w; a w of 0 makes inv 0, so the result is
// (0, 0, 0) rather than infinities.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
    const float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
    const float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
    const float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
    const float inv = w != 0.0f ? 1.0f / w : 0.0f;
    *out = D3DXVECTOR3(x * inv, y * inv, z * inv);
    return out;
}

// Only the upper 3x3 is used, so the row-4 translation has no effect: a direction is rotated and
// scaled but not moved.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

// ---- matrices -------------------------------------------------------------------

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX();
    out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
    return out;
}

// Exact equality, so a product such as RotationX(a) * RotationX(-a) that misses by rounding is not
// reported as identity.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return *m == identity;
}

// r.m[i][j] is row i of a dotted with column j of b; computing into r lets out alias a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                        a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
        }
    }
    *out = r;
    return out;
}

// The local allows out == m for an in-place transpose.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    }
    *out = r;
    return out;
}

namespace {

// Cofactors of a 4x4 matrix (by 2x2 sub-determinants of the top and bottom row pairs).
void Adjugate(const D3DXMATRIX& a, D3DXMATRIX* adj, float* det) {
    // s0 to s5 are the 2x2 determinants of rows 0-1 and c0 to c5 those of rows 2-3, over column
    // pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3) for s and the reverse order for c, so s_k and
    // c_(5-k) use complementary columns.
    const float(*m)[4] = a.m;
    const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    *det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // adj receives the adjugate (transposed cofactors), unscaled; dividing it by det gives the
    // inverse. The determinant above pairs each s_k with c_(5-k); for the identity only s0 and c5
    // are 1, so det is 1.
    float(*r)[4] = adj->m;
    r[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    r[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    r[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    r[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
    r[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    r[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    r[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    r[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
    r[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    r[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    r[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    r[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
    r[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    r[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    r[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    r[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
}

}  // namespace

// Writes det through determinant even for a singular matrix, then returns nullptr and leaves out
// unchanged when det is 0 or not finite; a tiny nonzero det still inverts. Scaling(2, 2, 2) has
// det 8 and inverts to Scaling(0.5, 0.5, 0.5).
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    D3DXMATRIX adj;
    float det = 0.0f;
    Adjugate(*m, &adj, &det);
    if (determinant) *determinant = det;
    if (det == 0.0f || !std::isfinite(det)) return nullptr;
    const float inv = 1.0f / det;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) adj.m[i][j] *= inv;
    }
    *out = adj;
    return out;
}

// Offsets go in row 4 because points are row vectors: (1, 2, 3, 1) times Translation(10, 0, 0) is
// (11, 2, 3, 1).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX();
    out->_11 = x;
    out->_22 = y;
    out->_33 = z;
    out->_44 = 1.0f;
    return out;
}

// Row-vector form: (0, 1, 0) maps to (0, c, s), so an angle of pi/2 turns +Y into +Z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

// (0, 0, 1) maps to (s, 0, c), so an angle of pi/2 turns +Z into +X.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// (1, 0, 0) maps to (c, s, 0), so an angle of pi/2 turns +X into +Y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// Forward is eye to at, right is up x forward, and the true up is forward x right. The axes go in
// as columns, and row 4 holds minus each axis dotted with eye, so eye maps to the origin. Eye (0,
// 0, -5), at the origin and up (0, 1, 0) give identity axes and row 4 (0, 0, 5). eye equal to at,
// or up parallel to forward, leaves a zero axis.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 zaxis = *at - *eye, xaxis, yaxis;
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0.0f,  //
                      xaxis.y, yaxis.y, zaxis.y, 0.0f,  //
                      xaxis.z, yaxis.z, zaxis.z, 0.0f,  //
                      -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye),
                      -D3DXVec3Dot(&zaxis, eye), 1.0f);
    return out;
}

// _34 = 1 copies view z into w for the divide, and _33 and _43 map zn to depth 0 and zf to 1: with
// zn 1 and zf 101, _33 = 1.01 and _43 = -1.01, so z = 1 gives 0/1 and z = 101 gives 101/101. A
// fovY of pi/2 gives yScale 1, and aspect 4/3 gives xScale 0.75.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn,
                                       float zf) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    *out = D3DXMATRIX();
    out->_11 = xScale;
    out->_22 = yScale;
    out->_33 = zf / (zf - zn);
    out->_34 = 1.0f;
    out->_43 = -zn * zf / (zf - zn);
    return out;
}

// ---- textures -------------------------------------------------------------------

namespace {

// Asks for one mip level; on success the caller owns the texture left in *texture.
bool DeviceTakes(IDirect3DDevice8* device, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool, IDirect3DTexture8** texture) {
    return SUCCEEDED(device->CreateTexture(width, height, 1, usage, format, pool, texture));
}

// Lists only the formats known to lack alpha; every other format, DXT and depth ones included,
// counts as having alpha.
bool HasAlpha(D3DFORMAT format) {
    return format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5 && format != D3DFMT_X1R5G5B5 &&
           format != D3DFMT_R8G8B8 && format != D3DFMT_L8;
}

}  // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) {
    // Checked before *texture is written, so a null out pointer is never dereferenced.
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Both zero picks 256 by 256; a single zero becomes 1, so (0, 64) becomes (1, 64).
    if (width == 0 && height == 0) width = height = 256;
    if (width == 0) width = 1;
    if (height == 0) height = 1;
    D3DCAPS8 caps{};
    // Clamps to the device maximum only when the caps are read and report a width limit, so 4096
    // with a 2048 limit becomes 2048. Sizes are not rounded to powers of two.
    if (SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth > 0) {
        if (width > caps.MaxTextureWidth) width = caps.MaxTextureWidth;
        if (height > caps.MaxTextureHeight) height = caps.MaxTextureHeight;
    }
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
    // Probe with a one-level texture, falling back to the closest 32-bit format.
    IDirect3DTexture8* probe = nullptr;
    // A rejected format is replaced once: A4R4G4B4 falls back to A8R8G8B8 and R5G6B5 to X8R8G8B8.
    // If that also fails, the call returns D3DERR_INVALIDCALL with *texture still null.
    if (!DeviceTakes(device, 4, 4, usage, format, pool, &probe)) {
        format = HasAlpha(format) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        if (!DeviceTakes(device, 4, 4, usage, format, pool, &probe)) return D3DERR_INVALIDCALL;
    }
    // The probe only tested the format; releasing it gives back the reference DeviceTakes handed
    // over.
    probe->Release();
    // mipLevels goes through unchanged and the device's result is returned as is, with *texture as
    // CreateTexture leaves it.
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture);
}
