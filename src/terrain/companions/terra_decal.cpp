#include "terrain/companions/terra_decal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/buffer_pool.h"
#include "render/view_frustum.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "scene/scene_reader.h"

const GfxDesc<TNode_GFX_TerraDecal> kTerraDecalDesc("TerraDecal", "Terra");

namespace {

constexpr const char* kDecalFolder = "Texture/TerraDecals/";
// Decal pictures are cut at this alpha: their edges and the transparent
// border outside the rectangle fall below it.
constexpr DWORD kDecalAlphaRef = 150;

int CellIndex(float offset, float cell, int last) {
    // Truncated toward zero like the original, then kept on the grid.
    const float index = offset / cell;
    if (!(index > 0)) return 0;
    if (index >= float(last)) return last;
    return int(index);
}

}  // namespace

TNode_GFX_TerraDecal::TNode_GFX_TerraDecal(const TNode_GFX_TerraDecal& other)
    : TNode_GFX(other), decals(other.decals), rebuildCounter(2) {
    for (TerraDecalItem& decal : decals) {
        decal.vb = -1;
        decal.vbVertices = 0;
        decal.triCount = 0;
    }
}

const TNode_Terra* TNode_GFX_TerraDecal::Terra() const {
    if (!owner || owner->GetDesc() != &kTerraDesc) return nullptr;
    const auto* terra = static_cast<const TNode_Terra*>(owner);
    return terra->HasGrid() ? terra : nullptr;
}

bool TNode_GFX_TerraDecal::Enabled() {
    int enabled = 1;
    GetGfxSwitch("TerraDecal", &enabled);
    return enabled != 0;
}

void TNode_GFX_TerraDecal::Attach(IDirect3DDevice8* device, TNode* node) {
    TNode_GFX::Attach(device, node);
}

void TNode_GFX_TerraDecal::Load(SceneReader& in) {
    int count = 0;
    if (!in.Int(&count)) return;
    if (count < 0) {
        in.Reject("a decal list has a negative count");
        return;
    }
    for (int i = 0; i < count; ++i) {
        TerraDecalItem decal;
        std::string picture;
        if (!in.Float(&decal.x) || !in.Float(&decal.z) || !in.Float(&decal.sizeX) ||
            !in.Float(&decal.sizeZ) || !in.Float(&decal.angle) || !in.Token(&picture)) {
            return;
        }
        // The picture is stretched over the size: a zero size would divide by zero.
        if (!(decal.sizeX > 0) || !(decal.sizeZ > 0)) {
            in.Reject("decal " + picture + " needs a positive size");
            return;
        }
        decal.texture = gTextureCache.Load(picture.c_str(), kDecalFolder, true);
        decals.push_back(decal);
    }
    rebuildCounter = 2;
}

void TNode_GFX_TerraDecal::Update(float) {
    const TNode_Terra* terra = Terra();
    if (!terra || !Enabled()) return;
    if (terra->dirty <= 0 && rebuildCounter <= 0) return;
    for (TerraDecalItem& decal : decals) RebuildDecal(decal);
    if (rebuildCounter > 0) --rebuildCounter;
}

void TNode_GFX_TerraDecal::RebuildDecal(TerraDecalItem& decal) const {
    const TNode_Terra* terra = Terra();
    if (!terra) return;
    const float radians = decal.angle * 0.017453292f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float ex = std::fabs(c) * decal.sizeX + std::fabs(s) * decal.sizeZ;
    const float ez = std::fabs(s) * decal.sizeX + std::fabs(c) * decal.sizeZ;
    const int lastCol = terra->cols - 2, lastRow = terra->rows - 2;
    const int c0 = CellIndex(terra->width / 2 + decal.x - ex / 2, terra->cellX, lastCol);
    const int c1 = CellIndex(terra->width / 2 + decal.x + ex / 2, terra->cellX, lastCol);
    const int r0 = CellIndex(terra->depth / 2 - decal.z - ez / 2, terra->cellZ, lastRow);
    const int r1 = CellIndex(terra->depth / 2 - decal.z + ez / 2, terra->cellZ, lastRow);

    const int count = (c1 - c0 + 1) * (r1 - r0 + 1) * 6;
    // A rebuild refills the buffer it made before: nothing is allocated in frames.
    if (decal.vb < 0 || decal.vbVertices != count || !gBufferPool.VertexBuffer(decal.vb)) {
        gBufferPool.CreateVertexBuffer(&decal.vb, kFvfWorld, UINT(count));
        decal.vbVertices = count;
    }
    decal.triCount = 0;

    for (int r = r0; r <= r1 + 1; ++r) {
        for (int col = c0; col <= c1 + 1; ++col) {
            const TerraGridVertex& v = terra->VertexAt(col, r);
            const float values[3] = {v.x, v.y, v.z};
            const bool first = r == r0 && col == c0;
            for (int axis = 0; axis < 3; ++axis) {
                float& high = decal.bounds[axis * 2];
                float& low = decal.bounds[axis * 2 + 1];
                if (first || values[axis] > high) high = values[axis];
                if (first || values[axis] < low) low = values[axis];
            }
        }
    }

    auto* out = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(decal.vb));
    if (!out) return;
    for (int i = c0; i <= c1; ++i) {
        for (int j = r0; j <= r1; ++j) {
            TerraRenderVertex* cell = out + decal.triCount * 3;
            const bool anti = terra->UsesAntiDiagonal(i, j);
            terra->EmitOverlayTriangle(anti ? TerraShape::B1 : TerraShape::A1, i, j, 0, 0, 0, 0,
                                       cell);
            terra->EmitOverlayTriangle(anti ? TerraShape::B2 : TerraShape::A2, i, j, 0, 0, 0, 0,
                                       cell + 3);
            for (int k = 0; k < 6; ++k) {
                // The decal minus the vertex in x, the vertex minus the decal in z.
                const float dx = decal.x - cell[k].x, dz = cell[k].z - decal.z;
                cell[k].tu = (c * dx - s * dz) / decal.sizeX + 0.5f;
                cell[k].tv = (s * dx + c * dz) / decal.sizeZ + 0.5f;
            }
            decal.triCount += 2;
        }
    }
    gBufferPool.UnlockVertices(decal.vb);
}

void TNode_GFX_TerraDecal::Render(IDirect3DDevice8* device) {
    if (!device || decals.empty() || !Enabled()) return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
    device->SetRenderState(D3DRS_ALPHAREF, kDecalAlphaRef);
    for (const TerraDecalItem& decal : decals) {
        if (decal.triCount <= 0) continue;
        const float* b = decal.bounds;
        D3DXVECTOR3 corners[8];
        for (int i = 0; i < 8; ++i) {
            corners[i] =
                D3DXVECTOR3((i & 1) ? b[0] : b[1], (i & 2) ? b[2] : b[3], (i & 4) ? b[4] : b[5]);
        }
        if (!BoxInFrustum(corners, ViewFrustum)) continue;
        gTextureCache.SetTexture(0, decal.texture);
        gBufferPool.UseVertices(0, decal.vb);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(decal.triCount));
        gSceneManager.AddTriangles(decal.triCount / 3);
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

void TNode_GFX_TerraDecal::Release() {
    // Everything is released whatever the switch says now: a switch turned
    // off after loading must not strand the pictures and buffers.
    for (TerraDecalItem& decal : decals) {
        if (decal.vb >= 0) gBufferPool.ReleaseVertexBuffer(decal.vb);
        decal.vb = -1;
        gTextureCache.Unload(decal.texture);
    }
    decals.clear();
}

const TNode_GFX_Desc* TNode_GFX_TerraDecal::GetDesc() const {
    return &kTerraDecalDesc;
}
