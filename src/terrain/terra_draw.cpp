// The ground's render geometry and its drawing. Each vertex names one ground
// texture; a triangle whose corners differ is drawn once per texture with
// vertex alpha fading that texture in at its own corners, added onto a black
// base, so the weights at every point sum to one.

#include <algorithm>

#include "render/buffer_pool.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"
#include "terrain/terra.h"

namespace {

// Where one triangle of a cell goes: the sections it is appended to.
struct SplatTarget {
    int texture;
    bool blend;
    int alpha[3];
};

// The splat rule for one triangle: at most four targets.
int SplatTargets(const int (&tex)[3], int pivot, SplatTarget (&targets)[4]) {
    const int p = tex[pivot];
    if (tex[0] == p && tex[1] == p && tex[2] == p) {
        targets[0] = SplatTarget{p, false, {255, 255, 255}};
        return 1;
    }
    SplatTarget own{p, true, {}};
    for (int i = 0; i < 3; ++i) own.alpha[i] = tex[i] == p ? 255 : 0;
    targets[0] = own;
    // The black base under the blend passes; its alphas have no effect.
    targets[1] = SplatTarget{0, false, {own.alpha[0], own.alpha[1], own.alpha[2]}};
    int count = 2;
    for (int i = 0; i < 3; ++i) {
        if (i == pivot || tex[i] == p) continue;
        SplatTarget other{tex[i], true, {0, 0, 0}};
        other.alpha[i] = 255;
        targets[count++] = other;
    }
    return count;
}

int PivotOf(TerraShape shape) {
    switch (shape) {
        case TerraShape::A1:
            return 0;
        case TerraShape::A2:
            return 1;
        case TerraShape::B1:
            return 1;
        case TerraShape::B2:
            return 2;
    }
    return 0;
}

}  // namespace

void TNode_Terra::ReleasePatchBuffers() {
    for (TerraPatch& patch : patches) {
        for (TerraPatchTexture& entry : patch.textures) {
            if (entry.vb >= 0) gBufferPool.ReleaseVertexBuffer(entry.vb);
            entry = TerraPatchTexture{};
        }
    }
}

void TNode_Terra::SetupPatches() {
    ReleasePatchBuffers();
    patches.clear();
    // One patch covering the grid: the overlay tiling with the grid's own size.
    std::vector<OverlayQuad> tiles;
    TileOverlayQuads(cols, rows, &tiles);
    for (const OverlayQuad& tile : tiles) {
        TerraPatch patch;
        patch.col0 = tile.col0;
        patch.row0 = tile.row0;
        patch.w = tile.w;
        patch.h = tile.h;
        patches.push_back(patch);
    }
}

// Sections are sized to what they hold: the blend section starts right after
// the solid one and grows with the data, so no layout of textures overflows it.
void TNode_Terra::BuildGeometry() {
    const int used = std::clamp(textureCount, 1, kTerraPatchTextures);
    auto texOf = [&](int c, int r) {
        const int t = VertexAt(c, r).tex;
        return t >= 0 && t < used ? t : 0;
    };
    // Visits every triangle of a patch in drawing order with its targets.
    auto forEachTarget = [&](const TerraPatch& patch, auto&& visit) {
        for (int r = patch.row0; r < patch.row0 + patch.h; ++r) {
            for (int c = patch.col0; c < patch.col0 + patch.w; ++c) {
                const bool anti = UsesAntiDiagonal(c, r);
                for (TerraShape shape : {anti ? TerraShape::B1 : TerraShape::A1,
                                         anti ? TerraShape::B2 : TerraShape::A2}) {
                    SplatTarget targets[4];
                    int count = 1;
                    if (used == 1) {
                        targets[0] = SplatTarget{0, false, {255, 255, 255}};
                    } else {
                        int cc[3], rr[3];
                        ShapeCorners(shape, c, r, cc, rr);
                        const int tex[3] = {texOf(cc[0], rr[0]), texOf(cc[1], rr[1]),
                                            texOf(cc[2], rr[2])};
                        count = SplatTargets(tex, PivotOf(shape), targets);
                    }
                    for (int i = 0; i < count; ++i) visit(shape, c, r, targets[i]);
                }
            }
        }
    };

    for (TerraPatch& patch : patches) {
        for (TerraPatchTexture& entry : patch.textures) {
            entry.solidCount = entry.blendCount = 0;
        }
        for (int r = patch.row0; r <= patch.row0 + patch.h; ++r) {
            for (int c = patch.col0; c <= patch.col0 + patch.w; ++c) {
                const TerraGridVertex& v = VertexAt(c, r);
                const float values[3] = {v.x, v.y, v.z};
                const bool first = r == patch.row0 && c == patch.col0;
                for (int axis = 0; axis < 3; ++axis) {
                    float& high = patch.bounds[axis * 2];
                    float& low = patch.bounds[axis * 2 + 1];
                    if (first || values[axis] > high) high = values[axis];
                    if (first || values[axis] < low) low = values[axis];
                }
            }
        }

        forEachTarget(patch, [&](TerraShape, int, int, const SplatTarget& target) {
            TerraPatchTexture& entry = patch.textures[target.texture];
            ++(target.blend ? entry.blendCount : entry.solidCount);
        });

        TerraRenderVertex* out[kTerraPatchTextures] = {};
        int solidNext[kTerraPatchTextures] = {}, blendNext[kTerraPatchTextures] = {};
        for (int t = 0; t < kTerraPatchTextures; ++t) {
            TerraPatchTexture& entry = patch.textures[t];
            const int triangles = entry.solidCount + entry.blendCount;
            if (triangles == 0) {
                if (entry.vb >= 0) gBufferPool.ReleaseVertexBuffer(entry.vb);
                entry.vb = -1;
                continue;
            }
            gBufferPool.CreateVertexBuffer(&entry.vb, kFvfWorld, UINT(triangles) * 3);
            entry.blendFirst = entry.solidCount * 3;
            out[t] = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(entry.vb));
        }

        forEachTarget(patch, [&](TerraShape shape, int c, int r, const SplatTarget& target) {
            const int t = target.texture;
            if (!out[t]) return;
            TerraPatchTexture& entry = patch.textures[t];
            const int vertex =
                target.blend ? entry.blendFirst + 3 * blendNext[t]++ : 3 * solidNext[t]++;
            EmitSplatTriangle(shape, c, r, target.alpha[0], target.alpha[1], target.alpha[2],
                              out[t] + vertex);
        });

        for (int t = 0; t < kTerraPatchTextures; ++t) {
            if (out[t]) gBufferPool.UnlockVertices(patch.textures[t].vb);
        }
    }
}

void TNode_Terra::Render(IDirect3DDevice8* device) {
    if (!device || !HasGrid()) return;
    const int used = std::clamp(textureCount, 0, kTerraPatchTextures);
    for (const TerraPatch& patch : patches) {
        if (!BoundsInView(patch.bounds)) continue;
        // Table order, solid before blend: texture 0's black base is down
        // before any blend pass adds onto it.
        for (int t = 0; t < used; ++t) {
            const TerraPatchTexture& entry = patch.textures[t];
            if (entry.solidCount <= 0 && entry.blendCount <= 0) continue;
            gBufferPool.UseVertices(0, entry.vb);
            gTextureCache.SetTexture(0, textures[t].texture);
            if (entry.solidCount > 0) {
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(entry.solidCount));
                gSceneManager.AddTriangles(entry.solidCount);
            }
            if (entry.blendCount > 0) {
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
                device->DrawPrimitive(D3DPT_TRIANGLELIST, UINT(entry.blendFirst),
                                      UINT(entry.blendCount));
                gSceneManager.AddTriangles(entry.blendCount);
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            }
        }
    }
}
