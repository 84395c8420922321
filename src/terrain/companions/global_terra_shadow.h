#pragma once
// Shadows of the static scenery baked into one picture per terrain quad in
// the first updates after loading: every caster's silhouette seen from a light
// above it is projected onto the flat ground under it and multiplied into the
// quad's picture, which then darkens the ground every frame. Loose objects
// (rigid bodies) move, so they cast no baked shadow.

#include <cstdint>
#include <vector>

#include "render/texture_cache.h"
#include "scene/node.h"
#include "terrain/terra.h"

struct ShadowQuad : OverlayQuad {
    TextureRef shadow = {};  // render target of its own, quadTextureSize square
    // Per block of the mesh: the baked picture holds some shadow there.
    // Elsewhere it is white, and multiplying by it would change nothing.
    // Empty until a bake is read: every block is drawn.
    std::vector<char> shadowBlocks;
};

// Cells a side of the shadow quads' blocks: about a tree's shadow.
constexpr int kShadowBlockCells = 8;

class TNode_GFX_GlobalTerraShadow : public TNode_GFX {
public:
    // A caster whose dirty counter is positive also bakes again. Never set by scenes.
    bool followMovers = false;
    float footprintScale = 10.0f;  // height divisor of the footprint
    int mapSize = 1024;
    int quadTextureSize = 1024;
    float footprint[4] = {};  // centre x, centre z, width, depth of the last caster
    int footprintTriCount = 0;
    int footprintBuffer = -1;
    int bakeCounter = 0;  // updates left that bake
    int quadCols = 0, quadRows = 0;
    int lastCasterCount = -1;  // object-list entries after the terrain at the last check
    std::vector<ShadowQuad> quads;
    TextureRef depthSurface = {};
    TextureRef shadowMap = {};
    TextureRef clearSource = {};  // may be the same target as the shadow map

    TNode_GFX_GlobalTerraShadow() = default;
    // A copy keeps the settings and makes its own quads and targets when attached.
    TNode_GFX_GlobalTerraShadow(const TNode_GFX_GlobalTerraShadow& other);
    TNode_GFX_GlobalTerraShadow& operator=(const TNode_GFX_GlobalTerraShadow&) = delete;

    void Attach(IDirect3DDevice8* device, TNode* node) override;
    void Update(float milliseconds) override;
    void Render(IDirect3DDevice8* device) override;
    void Release() override;
    const TNode_GFX_Desc* GetDesc() const override;

    // The owner when it is a terrain with a grid; the node stays idle otherwise.
    const TNode_Terra* Terra() const;
    // The layer drawn next on the same ground multiplies this shadow in with
    // its own pass, so this one draws nothing.
    bool FoldedIntoLayer() const;
    // Every caster again, then the pictures written; false without a device or targets.
    bool Bake(IDirect3DDevice8* device);

    // How the bakes went, for the log and for tests.
    int BakeCount() const { return bakeCount_; }
    // Bakes whose pictures came from the cache of an earlier run's.
    int CachedBakes() const { return cachedBakes_; }
    int SkippedBakes() const { return skippedBakes_; }
    int LastBakeCasters() const { return lastBakeCasters_; }
    double LastBakeMs() const { return lastBakeMs_; }
    double TotalBakeMs() const { return totalBakeMs_; }
    // The whole process's CPU time: the renderer's threads draw the bake.
    double TotalBakeCpuMs() const { return totalBakeCpuMs_; }

private:
    bool AnyCasterUnplaced() const;
    uint64_t CasterSignature(const TNode_Terra& terra) const;
    // Everything the pictures are drawn from, files included, stable from run
    // to run: the name of the pictures in the cache.
    uint64_t BakeKey(const TNode_Terra& terra) const;
    bool QuadSurfaces(std::vector<IDirect3DSurface8*>* surfaces) const;
    bool TakeCachedPictures(uint64_t key);
    void StorePictures(uint64_t key);
    bool Whiten(IDirect3DDevice8* device);
    void BakeCaster(IDirect3DDevice8* device, const TNode_Terra& terra, TNode* caster,
                    IDirect3DSurface8* map, IDirect3DSurface8* depth, const D3DRECT* clear,
                    D3DRECT* drawn);
    void ProjectIntoQuad(IDirect3DDevice8* device, ShadowQuad& quad, TNode* caster,
                         IDirect3DSurface8* depth);
    void FindShadowedBlocks();
    void SavePictures();
    void ReleaseTargets();

    int footprintVertices_ = 0;  // capacity of the footprint buffer
    int bakeCount_ = 0;
    int cachedBakes_ = 0;
    int skippedBakes_ = 0;
    int placementWaits_ = 0;  // updates a bake has waited for casters to be placed
    uint64_t bakedSignature_ = 0;
    int lastBakeCasters_ = 0;
    double lastBakeMs_ = 0;
    double totalBakeMs_ = 0;
    double totalBakeCpuMs_ = 0;
    bool saveFailureLogged_ = false;
};

// Scenery that casts a baked shadow: mesh nodes after the terrain, except
// those given a loose (rigid) physics body.
bool CastsBakedShadow(const TNode* node);

extern const GfxDesc<TNode_GFX_GlobalTerraShadow> kGlobalTerraShadowDesc;
