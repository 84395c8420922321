#pragma once
// One large picture laid over the whole terrain after the ground: without a
// mask it multiplies the ground (a light or colour map); with a mask the
// ground is darkened by the mask and the picture added on top.

#include <vector>

#include "render/texture_cache.h"
#include "scene/fresh_on_copy.h"
#include "scene/node.h"
#include "terrain/terra.h"

class TNode_GFX_GlobalTerraShadow;

struct LayerQuad : OverlayQuad {
    TextureRef layer = {};
    TextureRef mask = {};  // index -1 without a mask
};

class TNode_GFX_TerraLayer : public TNode_GFX {
public:
    FreshOnCopy<int, 3> rebuildCounter;  // updates left that rebuild the meshes regardless
    int textureSize = 512;               // nominal texels, for the half-texel inset
    char layerName[128] = {};
    char maskName[128] = {};
    int quadCols = 0, quadRows = 0;
    std::vector<LayerQuad> quads;
    // The single quad's picture times the folded shadow's, texel by texel, so
    // the pass samples one picture instead of two; made after each bake.
    FreshOnCopy<TextureRef> shadowed;
    FreshOnCopy<int, -1> shadowedBake;  // the shadow's bake it was made from

    TNode_GFX_TerraLayer() = default;
    TNode_GFX_TerraLayer(const TNode_GFX_TerraLayer&) = default;
    TNode_GFX_TerraLayer& operator=(const TNode_GFX_TerraLayer&) = delete;

    void Load(SceneReader& in) override;
    void Attach(IDirect3DDevice8* device, TNode* node) override;
    void Update(float milliseconds) override;
    void Render(IDirect3DDevice8* device) override;
    void Release() override;
    const TNode_GFX_Desc* GetDesc() const override;

    bool HasMask() const;
    // The owner when it is a terrain; a layer on anything else stays idle.
    const TNode_Terra* Terra() const;
    // The baked shadow drawn just before this layer on the same ground, when
    // this layer multiplies it in with its own pass instead: both lie over the
    // same single quad, so one pass over the ground does the work of two.
    // Null when the shadow draws itself.
    const TNode_GFX_GlobalTerraShadow* FoldedShadow() const;
    // The combined picture when it is made from the folded shadow's latest bake.
    bool HasShadowedPicture() const;

private:
    void MakeShadowedPicture(const TNode_GFX_GlobalTerraShadow& shadow);
    struct LockedPicture;
    void CombinePictures(const LockedPicture& layer, const LockedPicture& shade,
                         const D3DLOCKED_RECT& out);
    // Kept between bakes: the layer widened, a filter's texels and weight per
    // column, and one row of the shadow, while the combined picture is made.
    struct Tap {
        int first = 0, second = 0;
        float weight = 0;
    };
    std::vector<float> layerRgb_;
    std::vector<Tap> columns_;
    std::vector<float> shadeRow_;
};

extern const GfxDesc<TNode_GFX_TerraLayer> kTerraLayerDesc;
