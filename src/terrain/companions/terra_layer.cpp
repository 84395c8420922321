#include "terrain/companions/terra_layer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "render/buffer_pool.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"
#include "scene/scene_reader.h"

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
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const LayerQuad& quad : quads) {
        if (!BoundsInView(quad.bounds) || quad.triCount <= 0) continue;
        gBufferPool.UseVertices(0, quad.vb);
        int drawn = 0;
        if (masked) {
            // ground x (1 - mask), then + layer
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
            gTextureCache.SetTexture(0, quad.mask);
            DrawOverlayQuad(device, quad);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            gTextureCache.SetTexture(0, quad.layer);
            drawn = DrawOverlayQuad(device, quad);
        } else {
            // ground x layer
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
            gTextureCache.SetTexture(0, quad.layer);
            drawn = DrawOverlayQuad(device, quad);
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
