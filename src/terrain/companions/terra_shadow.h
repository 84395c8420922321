#pragma once
// A live shadow for one mesh object: its silhouette from a light above it in
// a small target of its own, projected every frame onto a patch of
// terrain-shaped triangles under it. Both are made again only when the object
// or the terrain has changed, so a resting object costs one draw a frame.
// Off (created and attached, but idle) while its companion switch is 0.

#include "render/texture_cache.h"
#include "scene/node.h"
#include "terrain/terra.h"

class TNode_GFX_TerraShadow : public TNode_GFX {
public:
    static constexpr int kSilhouetteSize = 64;

    // GFX bounds hold the patch's box: max x, min x, max y, min y, max z, min z.
    float footprint[4] = {};       // width, depth, centre x, centre z
    float footprintScale = 25.0f;  // height divisor of the footprint
    int triCount = 0;
    int patchBuffer = -1;
    TextureRef silhouette = {};    // render target of its own
    TextureRef depthSurface = {};  // shared with other targets of this size or larger

    TNode_GFX_TerraShadow() = default;
    // A copy keeps the settings and makes its own target and patch when attached.
    TNode_GFX_TerraShadow(const TNode_GFX_TerraShadow& other);
    TNode_GFX_TerraShadow& operator=(const TNode_GFX_TerraShadow&) = delete;

    void Attach(IDirect3DDevice8* device, TNode* node) override;
    void Update(float milliseconds) override;
    void Render(IDirect3DDevice8* device) override;
    void Release() override;
    const TNode_GFX_Desc* GetDesc() const override;

    // The companion switch, 1 when the front end never set it.
    static bool SwitchedOn();
    // The linked terrain, or null.
    TNode_Terra* Terra() const;
    // How many times silhouette and patch were made, for tests.
    int RebuildCount() const { return rebuildCount_; }

private:
    bool active_ = false;    // the switch was on when attached
    int patchVertices_ = 0;  // capacity of the patch buffer
    int rebuildCount_ = 0;
    D3DXVECTOR3 lightAt_;  // where the owner stood when its silhouette was drawn
    // The silhouette's surface, kept so a moving object's redraws allocate
    // nothing; texture_ tells when a device reset has replaced the target.
    IDirect3DTexture8* texture_ = nullptr;
    IDirect3DSurface8* surface_ = nullptr;

    IDirect3DSurface8* SilhouetteSurface();
    void Rebuild(IDirect3DDevice8* device, const TNode_Terra& terra);
    void ForgetSurface();
};

extern const GfxDesc<TNode_GFX_TerraShadow> kTerraShadowDesc;
