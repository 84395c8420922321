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

// The one-pass mix takes three stages: the first texture, the second mixed
// in by vertex alpha, then the light.
bool DeviceMixesTwoTextures() {
    IDirect3DDevice8* device = gSceneManager.device;
    D3DCAPS8 caps{};
    return device && SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxSimultaneousTextures >= 2 &&
           caps.MaxTextureBlendStages >= 3;
}

// The two textures of a triangle whose corners name exactly two, lower first.
bool TwoTextures(const int (&tex)[3], int* first, int* second) {
    const int a = tex[0];
    const int b = tex[1] != a ? tex[1] : tex[2];
    if (b == a) return false;
    for (int t : tex) {
        if (t != a && t != b) return false;
    }
    *first = std::min(a, b);
    *second = std::max(a, b);
    return true;
}

int FindPair(const std::vector<TerraPairSection>& pairs, int first, int second) {
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first == first && pairs[i].second == second) return int(i);
    }
    return -1;
}

}  // namespace

void TNode_Terra::ReleasePatchBuffers() {
    for (TerraPatch& patch : patches) {
        for (TerraPatchTexture& entry : patch.textures) {
            if (entry.vb >= 0) gBufferPool.ReleaseVertexBuffer(entry.vb);
            entry = TerraPatchTexture{};
        }
        for (TerraPairSection& pair : patch.pairs) {
            if (pair.vb >= 0) gBufferPool.ReleaseVertexBuffer(pair.vb);
        }
        patch.pairs.clear();
    }
}

void TNode_Terra::SetupPatches() {
    ReleasePatchBuffers();
    patches.clear();
    // Patches of a few hundred units a side: the view reaches a handful of
    // them, and the rest are culled before any vertex work.
    std::vector<OverlayQuad> tiles;
    TileOverlayQuads(kTerraBlockCells, kTerraBlockCells, &tiles);
    for (const OverlayQuad& tile : tiles) {
        TerraPatch patch;
        patch.col0 = tile.col0;
        patch.row0 = tile.row0;
        patch.w = tile.w;
        patch.h = tile.h;
        patches.push_back(patch);
    }
    patchOrder.reserve(patches.size());
}

// Sections are sized to what they hold: the blend section starts right after
// the solid one and grows with the data, so no layout of textures overflows it.
void TNode_Terra::BuildGeometry() {
    const int used = std::clamp(textureCount, 1, kTerraPatchTextures);
    auto texOf = [&](int c, int r) {
        const int t = VertexAt(c, r).tex;
        return t >= 0 && t < used ? t : 0;
    };
    pairPasses = used > 1 && DeviceMixesTwoTextures();
    // Visits every triangle of a patch in drawing order: a triangle of two
    // textures goes to its pair section when the device mixes them in one
    // pass, every other one to its splat targets.
    auto forEachTarget = [&](const TerraPatch& patch, auto&& visit, auto&& visitPair) {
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
                        int first = 0, second = 0;
                        if (pairPasses && TwoTextures(tex, &first, &second)) {
                            const int alpha[3] = {tex[0] == second ? 255 : 0,
                                                  tex[1] == second ? 255 : 0,
                                                  tex[2] == second ? 255 : 0};
                            visitPair(shape, c, r, first, second, alpha);
                            continue;
                        }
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
        for (TerraPairSection& pair : patch.pairs) {
            if (pair.vb >= 0) gBufferPool.ReleaseVertexBuffer(pair.vb);
        }
        patch.pairs.clear();
        GridBounds(patch.col0, patch.row0, patch.col0 + patch.w, patch.row0 + patch.h,
                   patch.bounds);

        forEachTarget(
            patch,
            [&](TerraShape, int, int, const SplatTarget& target) {
                TerraPatchTexture& entry = patch.textures[target.texture];
                ++(target.blend ? entry.blendCount : entry.solidCount);
            },
            [&](TerraShape, int, int, int first, int second, const int(&)[3]) {
                const int i = FindPair(patch.pairs, first, second);
                if (i >= 0) {
                    ++patch.pairs[size_t(i)].count;
                } else {
                    patch.pairs.push_back(TerraPairSection{first, second, 1, -1});
                }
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
        std::vector<TerraRenderVertex*> pairOut(patch.pairs.size(), nullptr);
        std::vector<int> pairNext(patch.pairs.size(), 0);
        for (size_t i = 0; i < patch.pairs.size(); ++i) {
            TerraPairSection& pair = patch.pairs[i];
            gBufferPool.CreateVertexBuffer(&pair.vb, kFvfWorld, UINT(pair.count) * 3);
            pairOut[i] = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(pair.vb));
        }

        forEachTarget(
            patch,
            [&](TerraShape shape, int c, int r, const SplatTarget& target) {
                const int t = target.texture;
                if (!out[t]) return;
                TerraPatchTexture& entry = patch.textures[t];
                const int vertex =
                    target.blend ? entry.blendFirst + 3 * blendNext[t]++ : 3 * solidNext[t]++;
                EmitSplatTriangle(shape, c, r, target.alpha[0], target.alpha[1], target.alpha[2],
                                  out[t] + vertex);
            },
            [&](TerraShape shape, int c, int r, int first, int second, const int(&alpha)[3]) {
                const size_t i = size_t(FindPair(patch.pairs, first, second));
                if (!pairOut[i]) return;
                EmitSplatTriangle(shape, c, r, alpha[0], alpha[1], alpha[2],
                                  pairOut[i] + 3 * pairNext[i]++);
            });

        for (int t = 0; t < kTerraPatchTextures; ++t) {
            if (out[t]) gBufferPool.UnlockVertices(patch.textures[t].vb);
        }
        for (size_t i = 0; i < patch.pairs.size(); ++i) {
            if (pairOut[i]) gBufferPool.UnlockVertices(patch.pairs[i].vb);
        }
    }
}

void TNode_Terra::Render(IDirect3DDevice8* device) {
    if (!device || !HasGrid()) return;
    const int used = std::clamp(textureCount, 0, kTerraPatchTextures);
    // Nearest first, so hills hidden behind nearer ground fail the depth test
    // instead of being shaded and then drawn over.
    D3DXMATRIX view;
    device->GetTransform(D3DTS_VIEW, &view);
    patchOrder.clear();
    for (int i = 0; i < int(patches.size()); ++i) {
        const float* b = patches[size_t(i)].bounds;
        if (!BoundsInView(b)) continue;
        const float x = (b[0] + b[1]) / 2, y = (b[2] + b[3]) / 2, z = (b[4] + b[5]) / 2;
        patchOrder.emplace_back(x * view._13 + y * view._23 + z * view._33 + view._43, i);
    }
    std::sort(patchOrder.begin(), patchOrder.end());
    for (const auto& entry : patchOrder) {
        const TerraPatch& patch = patches[size_t(entry.second)];
        // Table order, solid before blend: texture 0's black base is down
        // before any blend pass adds onto it.
        for (int t = 0; t < used; ++t) {
            const TerraPatchTexture& texture = patch.textures[t];
            if (texture.solidCount <= 0 && texture.blendCount <= 0) continue;
            gBufferPool.UseVertices(0, texture.vb);
            gTextureCache.SetTexture(0, textures[t].texture);
            if (texture.solidCount > 0) {
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(texture.solidCount));
                gSceneManager.AddTriangles(texture.solidCount);
            }
            if (texture.blendCount > 0) {
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
                device->DrawPrimitive(D3DPT_TRIANGLELIST, UINT(texture.blendFirst),
                                      UINT(texture.blendCount));
                gSceneManager.AddTriangles(texture.blendCount);
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            }
        }
    }
    if (pairPasses) RenderPairs(device);
}

// Each pair section in one opaque pass: the first texture, the second mixed
// in by the vertex alpha, then the lit vertex colour, as the black base and
// the two added blend passes would have drawn it.
void TNode_Terra::RenderPairs(IDirect3DDevice8* device) {
    StageState states[] = {
        {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {1, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA},
        {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {1, D3DTSS_COLORARG2, D3DTA_CURRENT},
        {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {1, D3DTSS_TEXCOORDINDEX, 0},
        {2, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {2, D3DTSS_COLORARG1, D3DTA_CURRENT},
        {2, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {2, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    bool any = false;
    for (const auto& entry : patchOrder) any = any || !patches[size_t(entry.second)].pairs.empty();
    if (!any) return;
    SetStageStates(device, states);
    for (const auto& entry : patchOrder) {
        for (const TerraPairSection& pair : patches[size_t(entry.second)].pairs) {
            gBufferPool.UseVertices(0, pair.vb);
            gTextureCache.SetTexture(0, textures[pair.first].texture);
            gTextureCache.SetTexture(1, textures[pair.second].texture);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(pair.count));
            gSceneManager.AddTriangles(pair.count);
        }
    }
    RestoreStageStates(device, states);
    // Stage 1 holds no texture outside the cars' reflections.
    device->SetTexture(1, nullptr);
}
