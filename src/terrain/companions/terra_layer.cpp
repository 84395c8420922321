#include "terrain/companions/terra_layer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "render/buffer_pool.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"
#include "scene/scene_reader.h"
#include "terrain/companions/global_terra_shadow.h"

const GfxDesc<TNode_GFX_TerraLayer> kTerraLayerDesc("TerraLayer", "Terra");

namespace {

constexpr const char* kLayerFolder = "Texture/TerraLayers/";

void CopyName(char (&target)[128], const std::string& source) {
    std::strncpy(target, source.c_str(), sizeof target - 1);
    target[sizeof target - 1] = '\0';
}

// base name + quad index + ".jpg"
TextureRef LoadQuadPicture(const char* base, size_t index) {
    char file[160];
    std::snprintf(file, sizeof file, "%s%zu.jpg", base, index);
    return gTextureCache.Load(file, kLayerFolder, true);
}

}  // namespace

const TNode_Terra* TNode_GFX_TerraLayer::Terra() const {
    if (!owner || owner->GetDesc() != &kTerraDesc) return nullptr;
    return static_cast<const TNode_Terra*>(owner);
}

const TNode_GFX_GlobalTerraShadow* TNode_GFX_TerraLayer::FoldedShadow() const {
    if (!owner || quads.size() != 1 || quads[0].triCount <= 0) return nullptr;
    const TNode_GFX* before = owner->CompanionBeside(this, -1);
    if (!before || before->GetDesc() != &kGlobalTerraShadowDesc) return nullptr;
    const auto* shadow = static_cast<const TNode_GFX_GlobalTerraShadow*>(before);
    if (shadow->quads.size() != 1 || !gTextureCache.IsLoaded(shadow->quads[0].shadow))
        return nullptr;
    const OverlayQuad &a = quads[0], &b = shadow->quads[0];
    const bool sameQuad = a.col0 == b.col0 && a.row0 == b.row0 && a.w == b.w && a.h == b.h;
    return sameQuad ? shadow : nullptr;
}

bool TNode_GFX_TerraLayer::HasMask() const {
    return std::strcmp(maskName, "none") != 0;
}

void TNode_GFX_TerraLayer::Attach(IDirect3DDevice8* device, TNode* node) {
    TNode_GFX::Attach(device, node);
    rebuildCounter = 3;
    textureSize = 512;
    quads.clear();
    const TNode_Terra* terra = Terra();
    if (!terra || !terra->HasGrid()) return;
    // Quads of the grid's own size: one quad over all cells, one grid step
    // larger than the terrain, so the picture's last texels fall off its far edges.
    quadCols = terra->cols;
    quadRows = terra->rows;
    std::vector<OverlayQuad> tiles;
    terra->TileOverlayQuads(quadCols, quadRows, &tiles);
    quads.reserve(tiles.size());
    for (const OverlayQuad& tile : tiles) {
        LayerQuad quad;
        static_cast<OverlayQuad&>(quad) = tile;
        quads.push_back(quad);
    }
}

void TNode_GFX_TerraLayer::Load(SceneReader& in) {
    std::string layer, mask;
    if (!in.Token(&layer) || !in.Token(&mask)) return;
    if (layer.size() >= sizeof layerName || mask.size() >= sizeof maskName) {
        in.Reject("a terrain layer's picture name is longer than " +
                  std::to_string(sizeof layerName - 1) + " characters");
        return;
    }
    CopyName(layerName, layer);
    CopyName(maskName, mask);
    for (size_t i = 0; i < quads.size(); ++i) {
        quads[i].layer = LoadQuadPicture(layerName, i);
        if (HasMask()) quads[i].mask = LoadQuadPicture(maskName, i);
    }
}

void TNode_GFX_TerraLayer::Update(float) {
    const TNode_Terra* terra = Terra();
    // Only drawing uses the layer's meshes.
    if (!terra || gSceneManager.drawsNothing) return;
    if (terra->dirty > 0 || rebuildCounter > 0) {
        for (LayerQuad& quad : quads) terra->BuildOverlayQuadMesh(&quad, textureSize);
    }
    if (rebuildCounter > 0) --rebuildCounter;
}

void TNode_GFX_TerraLayer::Render(IDirect3DDevice8* device) {
    if (!device || quads.empty()) return;
    const bool masked = HasMask();
    const TNode_GFX_GlobalTerraShadow* shadow = FoldedShadow();
    // The folded shadow is one more multiply of the ground, so it joins the
    // pass that multiplies: the layer's own, or the mask's. The layer's
    // coordinates serve it too, since both pictures span the same quad.
    StageState stage1[] = {
        {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {1, D3DTSS_COLORARG2, DWORD(masked ? D3DTA_CURRENT | D3DTA_COMPLEMENT : D3DTA_CURRENT)},
        {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {1, D3DTSS_TEXCOORDINDEX, 0},
    };
    // Draws the quad with the shadow multiplied in when it is folded.
    auto drawWithShadow = [&](const LayerQuad& quad) {
        if (!shadow) return DrawOverlayQuad(device, quad);
        SetStageStates(device, stage1);
        gTextureCache.SetTexture(1, shadow->quads[0].shadow);
        const int drawn = DrawOverlayQuad(device, quad);
        RestoreStageStates(device, stage1);
        // Stage 1 holds no texture outside the cars' reflections.
        device->SetTexture(1, nullptr);
        return drawn;
    };
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const LayerQuad& quad : quads) {
        if (!BoundsInView(quad.bounds) || quad.triCount <= 0) continue;
        gBufferPool.UseVertices(0, quad.vb);
        int drawn = 0;
        if (masked) {
            // ground x (1 - mask), then + layer; with the shadow folded in, the
            // first pass is ground x shadow x (1 - mask)
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            device->SetRenderState(D3DRS_DESTBLEND,
                                   shadow ? D3DBLEND_SRCCOLOR : D3DBLEND_INVSRCCOLOR);
            gTextureCache.SetTexture(0, quad.mask);
            drawWithShadow(quad);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            gTextureCache.SetTexture(0, quad.layer);
            drawn = DrawOverlayQuad(device, quad);
        } else {
            // ground x layer (x shadow)
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
            gTextureCache.SetTexture(0, quad.layer);
            drawn = drawWithShadow(quad);
        }
        // The original counts a third of the triangles here; kept for the statistics text.
        gSceneManager.AddTriangles(drawn / 3);
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void TNode_GFX_TerraLayer::Release() {
    const bool masked = HasMask();
    for (LayerQuad& quad : quads) {
        if (quad.vb >= 0) gBufferPool.ReleaseVertexBuffer(quad.vb);
        quad.vb = -1;
        gTextureCache.Unload(quad.layer);
        if (masked) gTextureCache.Unload(quad.mask);
    }
    quads.clear();
}

const TNode_GFX_Desc* TNode_GFX_TerraLayer::GetDesc() const {
    return &kTerraLayerDesc;
}
