/*
 * Lays pictures on the terrain as decals. Load reads each decal's place, size, angle and picture.
 * Update runs while the owner is a gridded terrain and the switch is on, and rebuilds every decal
 * whenever the terrain is dirty or rebuildCounter is still positive. RebuildDecal turns a decal
 * into terrain-shaped triangles over the cells under its rotated rectangle, and RebuildBatches
 * gathers the decals that share a picture into one vertex buffer and one bounds box. Render draws
 * each visible batch with blending and the alpha test, and Release frees the buffers and pictures.
 */
#include "terrain/companions/terra_decal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/buffer_pool.h"
#include "render/view_frustum.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "scene/scene_reader.h"

// GetDesc returns this descriptor's address, and type checks such as Terra() compare descriptor
// addresses rather than names.
const GfxDesc<TNode_GFX_TerraDecal> kTerraDecalDesc("TerraDecal", "Terra");

namespace {

// Folder handed to gTextureCache.Load with each decal's picture name.
constexpr const char* kDecalFolder = "Texture/TerraDecals/";
// Decal pictures are cut at this alpha: their edges and the transparent
// border outside the rectangle fall below it.
constexpr DWORD kDecalAlphaRef = 150;

// Maps a distance from the terrain's edge to a cell index on one axis, clamped to 0..last.
// Example: offset 25, cell 10, last 8 gives 2.5 and so cell 2; offset 95 gives 9.5, clamped to 8.
int CellIndex(float offset, float cell, int last) {
    // Truncated toward zero like the original, then kept on the grid.
    const float index = offset / cell;
    // The negated test sends zero, negative and NaN offsets to 0, since every comparison with NaN
    // is false.
    if (!(index > 0)) return 0;
    if (index >= float(last)) return last;
    return int(index);
}

}  // namespace

// Null unless the owner's descriptor is the terrain's and it has a grid, so the build steps can
// use the grid's cells without further checks.
const TNode_Terra* TNode_GFX_TerraDecal::Terra() const {
    if (!owner || owner->GetDesc() != &kTerraDesc) return nullptr;
    const auto* terra = static_cast<const TNode_Terra*>(owner);
    return terra->HasGrid() ? terra : nullptr;
}

// enabled starts at 1, and the answer is whatever GetGfxSwitch leaves in it; only zero turns the
// decals off.
bool TNode_GFX_TerraDecal::Enabled() {
    int enabled = 1;
    GetGfxSwitch("TerraDecal", &enabled);
    return enabled != 0;
}

void TNode_GFX_TerraDecal::Attach(IDirect3DDevice8* device, TNode* node) {
    TNode_GFX::Attach(device, node);
}

// Reads a count, then x, z, sizeX, sizeZ, angle and a picture name for each decal. A failed read
// stops at once, keeping the decals already pushed and leaving rebuildCounter untouched. A
// negative count or a size that is not positive (NaN included) is rejected through the reader.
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
        // The picture is loaded only after the size check, so every stored decal holds one loaded
        // picture for Release to unload.
        decal.texture = gTextureCache.Load(picture.c_str(), kDecalFolder, true);
        decals.push_back(decal);
    }
    // Two rebuilds are forced after a full load; Update counts them down.
    rebuildCounter = 2;
}

void TNode_GFX_TerraDecal::Update(float) {
    const TNode_Terra* terra = Terra();
    if (!terra || !Enabled()) return;
    // With a clean terrain and no forced rebuilds left, the batches and their buffers stay as they
    // are.
    if (terra->dirty <= 0 && rebuildCounter <= 0) return;
    RebuildBatches();
    if (rebuildCounter > 0) --rebuildCounter;
}

void TNode_GFX_TerraDecal::RebuildBatches() {
    // Only in the updates after loading (or after the terrain changed), never while racing.
    std::vector<TerraRenderVertex> vertices;
    // first[i] is where decal i's vertices start in the shared list; RebuildDecal appends six
    // vertices per covered cell.
    std::vector<size_t> first(decals.size());
    for (size_t i = 0; i < decals.size(); ++i) {
        first[i] = vertices.size();
        RebuildDecal(decals[i], &vertices);
    }
    // One batch per picture, in the order the pictures first appear; a
    // rebuild keeps the buffers of the batches it had.
    size_t used = 0;
    std::vector<int> batchOf(decals.size());
    for (size_t i = 0; i < decals.size(); ++i) {
        const TerraDecalItem& decal = decals[i];
        size_t b = 0;
        while (b < used && batches[b].texture.index != decal.texture.index) ++b;
        if (b == used) {
            if (used == batches.size()) batches.emplace_back();
            batches[b].texture = decal.texture;
            batches[b].triCount = 0;
            ++used;
        }
        DecalBatch& batch = batches[b];
        for (int axis = 0; axis < 3; ++axis) {
            // A batch's bounds are seeded from its first decal, whose triCount is still zero at
            // that point, and widen for each later decal. Bounds hold the max and then the min for
            // each axis.
            const bool firstDecal = batch.triCount == 0;
            float& high = batch.bounds[axis * 2];
            float& low = batch.bounds[axis * 2 + 1];
            if (firstDecal || decal.bounds[axis * 2] > high) high = decal.bounds[axis * 2];
            if (firstDecal || decal.bounds[axis * 2 + 1] < low) low = decal.bounds[axis * 2 + 1];
        }
        batch.triCount += decal.triCount;
        batchOf[i] = int(b);
    }
    // Batches left over from a rebuild that had more pictures give back their buffers before the
    // vector shrinks.
    for (size_t b = used; b < batches.size(); ++b) {
        if (batches[b].vb >= 0) gBufferPool.ReleaseVertexBuffer(batches[b].vb);
    }
    batches.resize(used);
    for (size_t b = 0; b < used; ++b) {
        DecalBatch& batch = batches[b];
        const int count = batch.triCount * 3;
        if (count <= 0) continue;
        // A new buffer is made only when there is none, when it was made for another vertex count,
        // or when the pool no longer holds it; otherwise it is refilled in place.
        if (batch.vb < 0 || batch.vbVertices != count || !gBufferPool.VertexBuffer(batch.vb)) {
            gBufferPool.CreateVertexBuffer(&batch.vb.Get(), kFvfWorld, UINT(count));
            batch.vbVertices = count;
        }
        auto* out = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(batch.vb));
        if (!out) continue;
        // Decals are copied in list order, each contributing triCount × 3 vertices taken from its
        // start in the shared list.
        for (size_t i = 0; i < decals.size(); ++i) {
            if (batchOf[i] != int(b)) continue;
            const size_t n = size_t(decals[i].triCount) * 3;
            std::copy(vertices.begin() + long(first[i]), vertices.begin() + long(first[i] + n),
                      out);
            out += n;
        }
        gBufferPool.UnlockVertices(batch.vb);
    }
}

// Covers whole cells, so the triangles reach past the rectangle; the texture coordinates place the
// picture inside it.
void TNode_GFX_TerraDecal::RebuildDecal(TerraDecalItem& decal,
                                        std::vector<TerraRenderVertex>* out) const {
    const TNode_Terra* terra = Terra();
    if (!terra) return;
    const float radians = decal.angle * 0.017453292f;
    const float c = std::cos(radians), s = std::sin(radians);
    // ex and ez are the world extents of the rotated rectangle's axis-aligned box. Example: sizeX
    // 4 and sizeZ 2 at 90 degrees give c = 0 and s = 1, so ex = 2 and ez = 4.
    const float ex = std::fabs(c) * decal.sizeX + std::fabs(s) * decal.sizeZ;
    const float ez = std::fabs(s) * decal.sizeX + std::fabs(c) * decal.sizeZ;
    // A grid of cols × rows vertices has (cols − 1) × (rows − 1) cells, so the last cell index is
    // cols − 2.
    const int lastCol = terra->cols - 2, lastRow = terra->rows - 2;
    const int c0 = CellIndex(terra->width / 2 + decal.x - ex / 2, terra->cellX, lastCol);
    const int c1 = CellIndex(terra->width / 2 + decal.x + ex / 2, terra->cellX, lastCol);
    // Rows count from the terrain's far z edge, so a larger z gives a smaller row and r0 comes
    // from the decal's high z side.
    const int r0 = CellIndex(terra->depth / 2 - decal.z - ez / 2, terra->cellZ, lastRow);
    const int r1 = CellIndex(terra->depth / 2 - decal.z + ez / 2, terra->cellZ, lastRow);

    decal.triCount = 0;

    // Bounds come from the corner vertices of every covered cell, which is one more row and column
    // than the cells; the first vertex seeds both max and min.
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

    for (int i = c0; i <= c1; ++i) {
        for (int j = r0; j <= r1; ++j) {
            out->resize(out->size() + 6);
            // The pointer is taken after the resize, so the growth of the vector cannot move the
            // vertices out from under it.
            TerraRenderVertex* cell = &*(out->end() - 6);
            // Each cell is split along the diagonal the terrain reports for it, so the decal's two
            // triangles follow the ground's.
            const bool anti = terra->UsesAntiDiagonal(i, j);
            terra->EmitOverlayTriangle(anti ? TerraShape::B1 : TerraShape::A1, i, j, 0, 0, 0, 0,
                                       cell);
            terra->EmitOverlayTriangle(anti ? TerraShape::B2 : TerraShape::A2, i, j, 0, 0, 0, 0,
                                       cell + 3);
            for (int k = 0; k < 6; ++k) {
                // The decal minus the vertex in x, the vertex minus the decal in z.
                const float dx = decal.x - cell[k].x, dz = cell[k].z - decal.z;
                // The offset is rotated into the picture's frame, divided by its size and shifted
                // by 0.5, so the decal centre maps to (0.5, 0.5) and the rectangle to 0..1.
                // Example at angle 0: a vertex at decal.x − sizeX / 2 has dx = sizeX / 2 and tu =
                // 1.
                cell[k].tu = (c * dx - s * dz) / decal.sizeX + 0.5f;
                cell[k].tv = (s * dx + c * dz) / decal.sizeZ + 0.5f;
            }
            decal.triCount += 2;
        }
    }
}

void TNode_GFX_TerraDecal::Render(IDirect3DDevice8* device) {
    if (!device || batches.empty() || !Enabled()) return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // With border addressing, coordinates outside 0..1 read the border colour instead of repeating
    // the picture over the rest of the covered cells.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
    device->SetRenderState(D3DRS_ALPHAREF, kDecalAlphaRef);
    for (const DecalBatch& batch : batches) {
        if (batch.triCount <= 0) continue;
        if (!BoundsInView(batch.bounds)) continue;
        gTextureCache.SetTexture(0, batch.texture);
        gBufferPool.UseVertices(0, batch.vb);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(batch.triCount));
        gSceneManager.AddTriangles(batch.triCount / 3);
    }
    // Afterwards blending and the alpha test are off, and stage 0 wraps again with its coordinate
    // index and texture transform reset.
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
    for (DecalBatch& batch : batches) {
        if (batch.vb >= 0) gBufferPool.ReleaseVertexBuffer(batch.vb);
    }
    batches.clear();
    for (TerraDecalItem& decal : decals) gTextureCache.Unload(decal.texture);
    decals.clear();
}

const TNode_GFX_Desc* TNode_GFX_TerraDecal::GetDesc() const {
    return &kTerraDecalDesc;
}
