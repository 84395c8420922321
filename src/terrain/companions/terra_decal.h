#pragma once
// Small pictures laid on the ground (arrows, tyre marks, puddles) without
// touching the ground textures: each decal covers the terrain cells under
// its rotated rectangle with terrain-shaped triangles whose texture
// coordinates place the picture in the rectangle; outside it the border
// colour is transparent and the alpha test cuts it away. Decals that share a
// picture are drawn from one buffer in one draw.

#include <vector>

#include "render/texture_cache.h"
#include "scene/node.h"
#include "terrain/terra.h"

struct TerraDecalItem {
    float angle = 0;  // degrees about the vertical axis
    float x = 0, z = 0;
    float sizeX = 0, sizeZ = 0;  // along the picture's u and v axes, world units
    FreshOnCopy<int> triCount;
    int vb = -1;  // unused: the decal's triangles live in its picture's batch
    TextureRef texture = {};
    float bounds[6] = {};  // max x, min x, max y, min y, max z, min z
};

// Every decal of one picture: their triangles in one buffer.
struct DecalBatch {
    TextureRef texture = {};
    FreshOnCopy<int> triCount;
    FreshOnCopy<int, -1> vb;
    FreshOnCopy<int> vbVertices;  // what the buffer under vb was made for
    float bounds[6] = {};         // around all its decals
};

class TNode_GFX_TerraDecal : public TNode_GFX {
public:
    std::vector<TerraDecalItem> decals;
    FreshOnCopy<int, 2> rebuildCounter;
    std::vector<DecalBatch> batches;

    TNode_GFX_TerraDecal() = default;
    TNode_GFX_TerraDecal(const TNode_GFX_TerraDecal&) = default;
    TNode_GFX_TerraDecal& operator=(const TNode_GFX_TerraDecal&) = delete;

    void Load(SceneReader& in) override;
    void Attach(IDirect3DDevice8* device, TNode* node) override;
    void Update(float milliseconds) override;
    void Render(IDirect3DDevice8* device) override;
    void Release() override;
    const TNode_GFX_Desc* GetDesc() const override;

    // The owner when it is a terrain with a grid.
    const TNode_Terra* Terra() const;
    // The companion switch: decals are built and drawn only while it is non-zero.
    static bool Enabled();
    // Appends the triangles of the cells under the decal's rectangle, with
    // its texture coordinates, and sets its triangle count and bounds.
    void RebuildDecal(TerraDecalItem& decal, std::vector<TerraRenderVertex>* out) const;
    // Rebuilds every decal and gathers them into one batch per picture.
    void RebuildBatches();
};

extern const GfxDesc<TNode_GFX_TerraDecal> kTerraDecalDesc;
