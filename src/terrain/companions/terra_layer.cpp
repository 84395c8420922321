#include "terrain/companions/terra_layer.h"

#include <algorithm>
#include <cmath>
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

bool TNode_GFX_TerraLayer::HasShadowedPicture() const {
    const TNode_GFX_GlobalTerraShadow* shadow = FoldedShadow();
    return shadow && gTextureCache.IsLoaded(shadowed.Get()) &&
           shadowedBake.Get() == shadow->BakeCount();
}

namespace {

bool IsReadable(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

}  // namespace

// A locked picture's texels as 0..255 red, green and blue, x and y wrapped
// as the stages wrap them; 5 and 6 bits widen as the device widens them.
struct TNode_GFX_TerraLayer::LockedPicture {
    D3DLOCKED_RECT rect;
    int width, height;
    D3DFORMAT format;

    void Rgb(int x, int y, float (&rgb)[3]) const {
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        const auto* row = static_cast<const BYTE*>(rect.pBits) + size_t(y) * size_t(rect.Pitch);
        if (format == D3DFMT_R5G6B5) {
            uint16_t t;
            std::memcpy(&t, row + size_t(x) * 2, 2);
            rgb[0] = float((t >> 11) & 31) * 255.0f / 31.0f;
            rgb[1] = float((t >> 5) & 63) * 255.0f / 63.0f;
            rgb[2] = float(t & 31) * 255.0f / 31.0f;
            return;
        }
        uint32_t t;
        std::memcpy(&t, row + size_t(x) * 4, 4);
        rgb[0] = float((t >> 16) & 0xFF);
        rgb[1] = float((t >> 8) & 0xFF);
        rgb[2] = float(t & 0xFF);
    }
};

// The layer picture filtered as the pass filters it where it is magnified,
// at each texel centre of the shadow's picture, times that texel. Both span
// the same quad, and on the ground both are magnified, so the pass's one
// filtered sample of this agrees with the product of its two but for
// rounding. The light and the shadow change little from texel to texel.
void TNode_GFX_TerraLayer::CombinePictures(const LockedPicture& layer, const LockedPicture& shade,
                                           const D3DLOCKED_RECT& out) {
    layerRgb_.resize(size_t(layer.width) * size_t(layer.height) * 3);
    for (int y = 0; y < layer.height; ++y) {
        for (int x = 0; x < layer.width; ++x) {
            float rgb[3];
            layer.Rgb(x, y, rgb);
            std::copy(rgb, rgb + 3, &layerRgb_[(size_t(y) * size_t(layer.width) + size_t(x)) * 3]);
        }
    }
    // The two layer texels and the weight of the second under texel i of
    // `to` over the same span, wrapped.
    auto taps = [](int i, int from, int to, Tap* tap) {
        const float at = (float(i) + 0.5f) * float(from) / float(to) - 0.5f;
        const int low = int(std::floor(at));
        tap->weight = at - float(low);
        tap->first = ((low % from) + from) % from;
        tap->second = (tap->first + 1) % from;
    };
    columns_.resize(size_t(shade.width));
    for (int x = 0; x < shade.width; ++x) taps(x, layer.width, shade.width, &columns_[size_t(x)]);
    shadeRow_.resize(size_t(shade.width) * 3);
    for (int y = 0; y < shade.height; ++y) {
        Tap tap;
        taps(y, layer.height, shade.height, &tap);
        const float* top = &layerRgb_[size_t(tap.first) * size_t(layer.width) * 3];
        const float* bottom = &layerRgb_[size_t(tap.second) * size_t(layer.width) * 3];
        for (int x = 0; x < shade.width; ++x) {
            float rgb[3];
            shade.Rgb(x, y, rgb);
            std::copy(rgb, rgb + 3, &shadeRow_[size_t(x) * 3]);
        }
        auto* row = static_cast<BYTE*>(out.pBits) + size_t(y) * size_t(out.Pitch);
        for (int x = 0; x < shade.width; ++x) {
            const Tap& column = columns_[size_t(x)];
            const float* s = &shadeRow_[size_t(x) * 3];
            const int a = column.first * 3, b = column.second * 3;
            uint32_t texel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const float t0 = top[a + c] + (top[b + c] - top[a + c]) * column.weight;
                const float t1 = bottom[a + c] + (bottom[b + c] - bottom[a + c]) * column.weight;
                const float light = t0 + (t1 - t0) * tap.weight;
                const float value = light * s[c] * (1.0f / 255.0f) + 0.5f;
                texel |= uint32_t(std::clamp(value, 0.0f, 255.0f)) << (16 - 8 * c);
            }
            std::memcpy(row + size_t(x) * 4, &texel, 4);
        }
    }
}

void TNode_GFX_TerraLayer::MakeShadowedPicture(const TNode_GFX_GlobalTerraShadow& shadow) {
    shadowedBake = shadow.BakeCount();
    IDirect3DSurface8* layerSurface = gTextureCache.GetSurface(quads[0].layer, 0);
    IDirect3DSurface8* shadowSurface = gTextureCache.GetSurface(shadow.quads[0].shadow, 0);
    D3DSURFACE_DESC layerDesc{}, shadowDesc{}, targetDesc{};
    IDirect3DSurface8* target = nullptr;
    if (layerSurface && shadowSurface && SUCCEEDED(layerSurface->GetDesc(&layerDesc)) &&
        SUCCEEDED(shadowSurface->GetDesc(&shadowDesc)) && IsReadable(layerDesc.Format) &&
        IsReadable(shadowDesc.Format)) {
        if (!gTextureCache.IsLoaded(shadowed.Get())) {
            shadowed = gTextureCache.CreateTexture(int(shadowDesc.Width), int(shadowDesc.Height),
                                                   TextureCache::kPlain, false);
        }
        target = gTextureCache.GetSurface(shadowed.Get(), 0);
    }
    const bool fits =
        target && SUCCEEDED(target->GetDesc(&targetDesc)) &&
        (targetDesc.Format == D3DFMT_X8R8G8B8 || targetDesc.Format == D3DFMT_A8R8G8B8) &&
        targetDesc.Width == shadowDesc.Width && targetDesc.Height == shadowDesc.Height;
    LockedPicture layer{{}, int(layerDesc.Width), int(layerDesc.Height), layerDesc.Format};
    LockedPicture shade{{}, int(shadowDesc.Width), int(shadowDesc.Height), shadowDesc.Format};
    D3DLOCKED_RECT out{};
    const bool layerLocked =
        fits && SUCCEEDED(layerSurface->LockRect(&layer.rect, nullptr, D3DLOCK_READONLY));
    const bool shadeLocked =
        layerLocked && SUCCEEDED(shadowSurface->LockRect(&shade.rect, nullptr, D3DLOCK_READONLY));
    const bool made = shadeLocked && SUCCEEDED(target->LockRect(&out, nullptr, 0));
    if (made) {
        CombinePictures(layer, shade, out);
        target->UnlockRect();
    }
    if (shadeLocked) shadowSurface->UnlockRect();
    if (layerLocked) layerSurface->UnlockRect();
    for (IDirect3DSurface8* surface : {layerSurface, shadowSurface, target}) {
        if (surface) surface->Release();
    }
    // Without it the pass multiplies the two pictures itself.
    if (!made) {
        gTextureCache.Unload(shadowed.Get());
        shadowed = TextureRef{};
    }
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
    // The shadow before this layer bakes in its own update, earlier in the frame.
    const TNode_GFX_GlobalTerraShadow* shadow = FoldedShadow();
    if (shadow && shadow->BakeCount() > 0 && !HasMask() && gTextureCache.IsLoaded(quads[0].layer) &&
        shadowedBake.Get() != shadow->BakeCount()) {
        MakeShadowedPicture(*shadow);
    }
}

void TNode_GFX_TerraLayer::Render(IDirect3DDevice8* device) {
    if (!device || quads.empty()) return;
    const bool masked = HasMask();
    const TNode_GFX_GlobalTerraShadow* shadow = FoldedShadow();
    const bool shadowedReady = !masked && HasShadowedPicture();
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
            if (shadowedReady) {
                gTextureCache.SetTexture(0, shadowed.Get());
                drawn = DrawOverlayQuad(device, quad);
            } else {
                gTextureCache.SetTexture(0, quad.layer);
                drawn = drawWithShadow(quad);
            }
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
    gTextureCache.Unload(shadowed.Get());
    shadowed = TextureRef{};
    shadowedBake = -1;
}

const TNode_GFX_Desc* TNode_GFX_TerraLayer::GetDesc() const {
    return &kTerraLayerDesc;
}
