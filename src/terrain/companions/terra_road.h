#pragma once
// Roads painted onto the terrain rather than modelled: each path is a chain
// of cubic Bezier segments, tessellated into a flat ribbon and rendered from
// straight above into a colour picture and a mask per terrain quad. Every
// frame the quads darken the ground under the mask and add the road colour.
// The road has no geometry of its own in the world.

#include <cstdint>
#include <vector>

#include "render/texture_cache.h"
#include "scene/node.h"
#include "terrain/terra.h"

constexpr int kMaxRoadPaths = 25;
constexpr int kMaxRoadPoints = 150;

struct RoadPath {
    bool closed = false;  // a loop: no fades, and the ribbon closes on its first pair
    uint16_t pointCount = 0;
    float points[kMaxRoadPoints][3] = {};
    float groundPoints[kMaxRoadPoints][3] = {};  // points with y on the terrain
    int pairCount = 0;
    int ribbon = -1;         // BufferPool handle of the ribbon's vertices
    int ribbonVertices = 0;  // what the buffer under ribbon was made for
    float texLength = 1;     // world length of one texture repeat along the road
    float halfWidth = 0;
    int segmentCount = 0;  // segment k uses points 3k .. 3k+3
    TextureRef texture = {};
};

// A quad gets its two pictures and its mesh once a ribbon reaches it; one the
// road never crosses would only hold black, costs 8 bytes a texel and two
// draws a frame.
struct RoadQuad : OverlayQuad {
    TextureRef colour = {};
    TextureRef mask = {};
    bool reached = false;  // a ribbon of the last rebuild crosses it
    // Per block of the quad's mesh: a ribbon crosses it. Elsewhere the
    // pictures are clear and drawing them would change nothing.
    std::vector<char> roadBlocks;
};

// Cells a side of the road quads' blocks: single cells, since on a software
// renderer every pixel a pass covers costs, even where its pictures are clear.
constexpr int kRoadBlockCells = 1;

class TNode_GFX_TerraRoad : public TNode_GFX {
public:
    int rebuildCounter = 0;  // updates left that rebuild ribbons and paint the quads
    int stepsPerSegment = 25;
    int roadCount = 0;
    RoadPath paths[kMaxRoadPaths];
    int roadTexSize = 1024;
    int quadCols = 0, quadRows = 0;
    std::vector<RoadQuad> quads;
    TextureRef renderTarget = {};
    TextureRef depthSurface = {};

    TNode_GFX_TerraRoad() = default;
    // A copy keeps the paths and makes buffers and textures of its own when attached.
    TNode_GFX_TerraRoad(const TNode_GFX_TerraRoad& other);
    TNode_GFX_TerraRoad& operator=(const TNode_GFX_TerraRoad&) = delete;

    void Load(SceneReader& in) override;
    void Attach(IDirect3DDevice8* device, TNode* node) override;
    void Update(float milliseconds) override;
    void Render(IDirect3DDevice8* device) override;
    void Release() override;
    const TNode_GFX_Desc* GetDesc() const override;

    // The owner when it is a terrain with a grid; a road on anything else stays idle.
    const TNode_Terra* Terra() const;
    // Tessellates one path into its ribbon buffer (needs the owner terrain).
    void BuildRibbon(RoadPath& path);
    // Renders the ribbons into the quad's mask and colour textures.
    void PaintQuad(IDirect3DDevice8* device, RoadQuad& quad);

private:
    void DrawRibbons(IDirect3DDevice8* device);
    void MarkRoadBlocks(const TNode_Terra& terra, float x0, float x1, float z0, float z1,
                        RoadQuad* quad);
    void MarkReachedQuads(const TerraRenderVertex* ribbon, int pairCount);
    IDirect3DDevice8* device_ = nullptr;
};

// Texture edge for a road switch value: 2 gives 1024, 1 gives 512, anything else 256.
int RoadTextureSize(int switchValue);

extern const GfxDesc<TNode_GFX_TerraRoad> kTerraRoadDesc;
