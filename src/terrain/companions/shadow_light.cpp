/*
 * Places a light above and behind each caster, draws the caster's grey silhouette from it into a
 * target, works out and emits the patch of ground cells its shadow can reach, and sets up the
 * texture stage and blend that project the silhouette onto ground drawn from the main camera.
 * DrawSilhouette saves the device's targets, transforms, viewport, lighting and second stage,
 * draws, then puts them back. BeginShadowProjection must come before the ground is drawn and
 * EndShadowProjection after it. Both share ShadowLight's view and projection and the
 * clip-to-picture matrix, so the picture drawn and the picture read line up.
 */
#include "terrain/companions/shadow_light.h"

#include <cmath>

#include "render/view_frustum.h"

namespace {

constexpr float kPi = 3.14159265f;

// Clip space to the light's picture: u = 0.5 + x / 2w, v = 0.5 - y / 2w, with
// w carried in the third coordinate for the projective divide.
const D3DXMATRIX kPictureFromClip(0.5f, 0, 0, 0,   //
                                  0, -0.5f, 0, 0,  //
                                  0, 0, 0, 0,      //
                                  0.5f, 0.5f, 1, 1);

// A grid index from a world distance in cells, truncated and kept in [0, last];
// far-off or broken positions land on the border instead of overflowing.
int CellIndex(float cells, int last) {
    // A NaN fails this comparison too and lands on 0. For example, with last = 6, cells = -3 gives
    // 0, 3.7 gives 3 and 7.9 gives 6.
    if (!(cells > 0.0f)) return 0;
    if (cells >= float(last)) return last;
    return int(cells);
}

}  // namespace

void ShadowLight(const D3DXVECTOR3& at, D3DXMATRIX* view, D3DXMATRIX* projection) {
    const D3DXVECTOR3 eye(at.x - 25.0f, at.y + 60.0f, at.z - 25.0f);
    // +x is not parallel to the view direction (25, -60, 25), so the look-at basis is defined.
    const D3DXVECTOR3 up(1.0f, 0.0f, 0.0f);
    D3DXMatrixLookAtLH(view, &eye, &at, &up);
    // The eye is sqrt(25² + 60² + 25²) ≈ 69.6 units from `at`, inside the 1 to 100 depth range.
    // The aspect of 1 suits a square target.
    D3DXMatrixPerspectiveFovLH(projection, kPi / 5.0f, 1.0f, 1.0f, 100.0f);
}

// The target's pixels the caster's box covers as the light sees it, a few
// pixels wider; the whole target when part of the box is behind the light.
D3DRECT SilhouetteBounds(const TNode& caster, const D3DXMATRIX& lightViewProjection, UINT width,
                         UINT height) {
    const D3DRECT whole = {0, 0, LONG(width), LONG(height)};
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Bit 0 of the corner picks bounds[0] or [1] for x, bit 1 picks [2] or [3] for y, and bit 2
    // picks [4] or [5] for z. Corner 5 (binary 101) takes bounds[1], [2] and [5].
    for (int corner = 0; corner < 8; ++corner) {
        const float x = caster.position.x + caster.bounds[corner & 1 ? 1 : 0];
        const float y = caster.position.y + caster.bounds[corner & 2 ? 3 : 2];
        const float z = caster.position.z + caster.bounds[corner & 4 ? 5 : 4];
        const D3DXMATRIX& m = lightViewProjection;
        // Row-vector convention, as D3DX uses: w is the dot product with the matrix's fourth
        // column.
        const float w = x * m._14 + y * m._24 + z * m._34 + m._44;
        // Inside the near plane (1 unit) the projection no longer bounds anything.
        if (!(w > 1.0f)) return whole;
        // Clip x from -1 to 1 maps to 0..width, and y is flipped so +y is the top row. A corner at
        // clip x = 0 lands at width / 2.
        const float px =
            ((x * m._11 + y * m._21 + z * m._31 + m._41) / w * 0.5f + 0.5f) * float(width);
        const float py =
            (0.5f - (x * m._12 + y * m._22 + z * m._32 + m._42) / w * 0.5f) * float(height);
        // The first corner seeds the minima and maxima.
        if (corner == 0 || px < x0) x0 = px;
        if (corner == 0 || px > x1) x1 = px;
        if (corner == 0 || py < y0) y0 = py;
        if (corner == 0 || py > y1) y1 = py;
    }
    constexpr float kMargin = 4.0f;
    auto clampTo = [](float v, UINT limit) {
        return LONG(std::fmin(std::fmax(v, 0.0f), float(limit)));
    };
    // Example with width 1024: x0 = -2.3 floors to -7 after the margin and clamps to 0, while x1 =
    // 1020.2 ceils to 1025 and clamps to 1024.
    return D3DRECT{
        clampTo(std::floor(x0 - kMargin), width), clampTo(std::floor(y0 - kMargin), height),
        clampTo(std::ceil(x1 + kMargin), width), clampTo(std::ceil(y1 + kMargin), height)};
}

bool DrawSilhouette(IDirect3DDevice8* device, TNode* caster, IDirect3DSurface8* target,
                    IDirect3DSurface8* depth, const D3DRECT* clear, D3DRECT* drawn) {
    if (!device || !caster || !target) return false;
    D3DXMATRIX oldView, oldProjection, lightView, lightProjection;
    device->GetTransform(D3DTS_VIEW, &oldView);
    device->GetTransform(D3DTS_PROJECTION, &oldProjection);
    D3DVIEWPORT8 oldViewport{};
    device->GetViewport(&oldViewport);
    DWORD lighting = TRUE, stage1 = D3DTOP_DISABLE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->GetTextureStageState(1, D3DTSS_COLOROP, &stage1);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, kSilhouetteGrey);
    // One flat grey whatever the second stage holds.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Selecting the texture factor alone gives one flat grey, whatever texture or vertex colour
    // the caster carries.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);

    // GetRenderTarget and GetDepthStencilSurface add a reference each, released once the old
    // surfaces are bound again.
    IDirect3DSurface8 *oldTarget = nullptr, *oldDepth = nullptr;
    device->GetRenderTarget(&oldTarget);
    device->GetDepthStencilSurface(&oldDepth);
    const bool bound = SUCCEEDED(device->SetRenderTarget(target, depth));
    if (bound) {
        const DWORD clearFlags = D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0);
        // With no rectangle the whole target is cleared. An empty rectangle means the previous
        // caster covered no pixels, so nothing is cleared.
        if (!clear) {
            // Black, with depth at far (1.0), so the untouched target reads as "no shadow".
            device->Clear(0, nullptr, clearFlags, 0xFF000000, 1.0f, 0);
        } else if (clear->x2 > clear->x1 && clear->y2 > clear->y1) {
            device->Clear(1, clear, clearFlags, 0xFF000000, 1.0f, 0);
        }
        // The light follows this caster, so each silhouette is centred in its own view.
        ShadowLight(caster->position, &lightView, &lightProjection);
        if (drawn) {
            D3DSURFACE_DESC desc{};
            target->GetDesc(&desc);
            *drawn =
                SilhouetteBounds(*caster, lightView * lightProjection, desc.Width, desc.Height);
        }
        // The viewport is not set here: in Direct3D 8, binding a render target resets the viewport
        // to cover it.
        device->SetTransform(D3DTS_VIEW, &lightView);
        device->SetTransform(D3DTS_PROJECTION, &lightProjection);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Drawn whole: the main camera's frustum has nothing to say about the light's view.
        const bool drawFlag = caster->drawFlag;
        caster->drawFlag = false;
        caster->Render(device);
        caster->drawFlag = drawFlag;
    }
    // The restore runs whether or not the target was bound.
    device->SetRenderState(D3DRS_LIGHTING, lighting);
    device->SetTextureStageState(1, D3DTSS_COLOROP, stage1);
    device->SetRenderTarget(oldTarget, oldDepth);
    if (oldTarget) oldTarget->Release();
    if (oldDepth) oldDepth->Release();
    // The viewport comes back only after the old target is rebound, since rebinding resets it.
    device->SetViewport(&oldViewport);
    device->SetTransform(D3DTS_VIEW, &oldView);
    device->SetTransform(D3DTS_PROJECTION, &oldProjection);
    // Stage 0 is left modulating the texture by the diffuse colour.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    return bound;
}

ShadowFootprint FootprintOf(const TNode_Terra& terra, const TNode& caster, float heightDivisor) {
    ShadowFootprint f;
    const float mx = caster.bounds[0], my = caster.bounds[2], mz = caster.bounds[4];
    // Example: with half height my = 5 and divisor 10, stretch = 2. With mx = 2, width = 8 and
    // centreX = x + 2, so the box runs from x - 2 to x + 6. The -x edge stays put and all the
    // growth goes towards +x.
    const float stretch = 2.0f * my / heightDivisor + 1.0f;
    f.width = 2.0f * mx * stretch;
    f.depth = 2.0f * mz * stretch;
    f.centreX = (f.width - 2.0f * mx) / 2.0f + caster.position.x;
    f.centreZ = (f.depth - 2.0f * mz) / 2.0f + caster.position.z;
    // Cell indices are clamped to cols - 2 and rows - 2.
    const int lastCol = terra.cols - 2, lastRow = terra.rows - 2;
    // Columns count from the grid's -x edge at -width / 2.
    f.c0 = CellIndex((terra.width / 2 + f.centreX - f.width / 2) / terra.cellX, lastCol);
    f.c1 = CellIndex((terra.width / 2 + f.centreX + f.width / 2) / terra.cellX, lastCol);
    // Rows count down from the grid's +z edge, so the footprint's +z edge gives r0, the smaller
    // row.
    f.r0 = CellIndex((terra.depth / 2 - f.centreZ - f.depth / 2) / terra.cellZ, lastRow);
    f.r1 = CellIndex((terra.depth / 2 - f.centreZ + f.depth / 2) / terra.cellZ, lastRow);
    // A box turned inside out (negative maxima) covers its first cell only.
    if (f.c1 < f.c0) f.c1 = f.c0;
    if (f.r1 < f.r0) f.r1 = f.r0;
    return f;
}

int EmitFootprint(const TNode_Terra& terra, const ShadowFootprint& f,
                  const D3DXVECTOR3& casterPosition, bool flat, TerraRenderVertex* out) {
    // The draws generate their own coordinates; these only keep the picture's
    // layout for anyone who reads the buffer. A flat caster has no extent to divide by.
    const float ox = casterPosition.x - f.width / 2, oz = casterPosition.z + f.depth / 2;
    const float su = f.width > 0 ? 1.0f / f.width : 0.0f;
    const float sv = f.depth > 0 ? 1.0f / f.depth : 0.0f;
    int triangles = 0;
    // Each cell takes six vertices, so the cell's vertices start at triangles * 3.
    for (int c = f.c0; c <= f.c1; ++c) {
        const float xLeft = float(c) * terra.cellX - terra.width / 2;
        const float xRight = xLeft + terra.cellX;
        for (int r = f.r0; r <= f.r1; ++r) {
            const float zTop = terra.depth / 2 - float(r) * terra.cellZ;
            const float zBottom = zTop - terra.cellZ;
            const float uLeft = (xLeft - ox) * su, uRight = (xRight - ox) * su;
            const float vTop = (oz - zTop) * sv, vBottom = (oz - zBottom) * sv;
            // The B shapes are used where UsesAntiDiagonal holds and the A shapes otherwise.
            const bool anti = terra.UsesAntiDiagonal(c, r);
            TerraRenderVertex* next = out + size_t(triangles) * 3;
            terra.EmitOverlayTriangle(anti ? TerraShape::B1 : TerraShape::A1, c, r, uLeft, vTop,
                                      uRight, vBottom, next);
            terra.EmitOverlayTriangle(anti ? TerraShape::B2 : TerraShape::A2, c, r, uLeft, vTop,
                                      uRight, vBottom, next + 3);
            if (flat) {
                // Height 0 is applied after emission, so it overrides whatever heights
                // EmitOverlayTriangle wrote.
                for (int i = 0; i < 6; ++i) next[i].y = 0.0f;
            }
            triangles += 2;
        }
    }
    return triangles;
}

ShadowProjectionState BeginShadowProjection(IDirect3DDevice8* device, const D3DXMATRIX& cameraView,
                                            const D3DXMATRIX& lightView,
                                            const D3DXMATRIX& lightProjection) {
    ShadowProjectionState saved;
    device->GetRenderState(D3DRS_LIGHTING, &saved.lighting);
    D3DXMATRIX cameraToWorld;
    // If the view cannot be inverted, camera space is taken as world space.
    if (!D3DXMatrixInverse(&cameraToWorld, nullptr, &cameraView))
        D3DXMatrixIdentity(&cameraToWorld);
    // The chain runs from camera space to world, then to the light's clip space, then to the
    // picture. kPictureFromClip puts w in the third coordinate, which COUNT3 | PROJECTED divides
    // by.
    const D3DXMATRIX transform = cameraToWorld * lightView * lightProjection * kPictureFromClip;
    device->SetTransform(D3DTS_TEXTURE0, &transform);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS,
                                 D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
    // Blend result = dest × (1 - src). Under grey 0xBB the ground keeps 68 / 255 ≈ 27% of its
    // colour, and under black it keeps all of it.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Unlit, so the ground is darkened by the silhouette's grey alone, on any slope.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    return saved;
}

void EndShadowProjection(IDirect3DDevice8* device, const ShadowProjectionState& saved) {
    device->SetRenderState(D3DRS_LIGHTING, saved.lighting);

    // These are fixed resting values, not the ones Begin found; only lighting is restored from
    // `saved`.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}
