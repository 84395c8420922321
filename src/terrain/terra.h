#pragma once
// The track's ground: a regular height grid centred on the world origin, with
// a ground texture named per vertex, the height query every moving thing
// stands on, and the triangle emitters every terrain overlay draws with.

#include <cstdint>
#include <utility>
#include <vector>

#include "render/texture_cache.h"
#include "scene/node.h"

// Texture table entries; entry 0 is always the black base.
constexpr int kTerraTextureSlots = 50;
// Ground textures a patch keeps draw records for, entry 0 included.
constexpr int kTerraPatchTextures = 35;
// Largest grid accepted, in vertices: bigger grids would need gigabytes of
// vertex buffers and are refused as damaged data.
constexpr int64_t kMaxTerraVertices = 513 * 513;
// Sizes and heights beyond this many world units are refused: the plane maths
// of HeightAt would overflow.
constexpr float kMaxTerraExtent = 1.0e6f;

struct TerraTextureSlot {
    char name[128] = {};
    TextureRef texture = {};
};

struct TerraGridVertex {
    int32_t tex = 1;
    float x = 0, y = 0, z = 0;
    uint8_t shade = 255;
};

// FVF 338: position, normal, ARGB colour, one texture coordinate.
struct TerraRenderVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float tu, tv;
};
static_assert(sizeof(TerraRenderVertex) == 36, "FVF 338 is 36 bytes a vertex");

// The common part of every overlay quad (layers, road, shadows).
// A square of cells inside an overlay quad's buffer: its triangles are
// consecutive, so a quad draws only the blocks in view.
struct OverlayBlock {
    int firstTriangle = 0;
    int triCount = 0;
    float bounds[6] = {};  // max x, min x, max y, min y, max z, min z
};

struct OverlayQuad {
    int col0 = 0, row0 = 0;
    int w = 0, h = 0;
    float halfW = 0, halfD = 0;
    int triCount = 0;
    FreshOnCopy<int, -1> vb;
    float x0 = 0, z0 = 0;
    float bounds[6] = {};  // max x, min x, max y, min y, max z, min z
    // Vertices the buffer under vb was made for, so a rebuild of the same
    // quad refills it instead of making a new one.
    FreshOnCopy<int> vbVertices;
    std::vector<OverlayBlock> blocks;  // column of blocks outer, row inner
    int blockCells = 0;                // cells a side of a block
};

// Cells a side of the blocks overlay quads and ground patches are cut into:
// the view reaches a few of them, the terrain spans a dozen.
constexpr int kTerraBlockCells = 16;

// Draws the quad's blocks that lie in the view frustum from its buffer, which
// the caller has bound, with the caller's states; returns the triangles drawn.
// With wanted, only the blocks whose entry is set.
int DrawOverlayQuad(IDirect3DDevice8* device, const OverlayQuad& quad,
                    const std::vector<char>* wanted = nullptr);

struct TerraPatchTexture {
    int solidCount = 0;
    int blendCount = 0;
    int vb = -1;
    // First vertex of the blend section; the solid section starts at 0.
    int blendFirst = 0;
};

// Triangles whose corners name exactly two ground textures, drawn in one
// pass that mixes the two by vertex alpha where the device has the stages:
// the same picture as the black base and two added blend passes.
struct TerraPairSection {
    int first = 0, second = 0;  // ground textures, first < second; alpha weighs second
    int count = 0;              // triangles
    int vb = -1;
};

struct TerraPatch {
    int col0 = 0, row0 = 0;
    int w = 0, h = 0;
    float bounds[6] = {};  // max x, min x, max y, min y, max z, min z
    TerraPatchTexture textures[kTerraPatchTextures];
    std::vector<TerraPairSection> pairs;
};

// A texture stage state a pass sets for its draws and puts back after them.
struct StageState {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
    DWORD saved = 0;
};

// Keeps each state's current value, then sets the pass's.
template <size_t N>
void SetStageStates(IDirect3DDevice8* device, StageState (&states)[N]) {
    for (StageState& state : states) {
        device->GetTextureStageState(state.stage, state.type, &state.saved);
        device->SetTextureStageState(state.stage, state.type, state.value);
    }
}

template <size_t N>
void RestoreStageStates(IDirect3DDevice8* device, const StageState (&states)[N]) {
    for (const StageState& state : states)
        device->SetTextureStageState(state.stage, state.type, state.saved);
}

// Which two triangles a cell is drawn as; vertex orders are clockwise from above.
enum class TerraShape { A1, A2, B1, B2 };

class TNode_Terra : public TNode {
public:
    bool forceAntiDiagonal = false;
    float texScale = 0.5f;
    int textureCount = 0;
    TerraTextureSlot textures[kTerraTextureSlots];
    int32_t cols = 0, rows = 0;
    std::vector<TerraPatch> patches;
    // Whether the geometry was built with pair sections; set from the
    // device's texture stages when the geometry is built.
    bool pairPasses = false;
    // Patches in view this frame, nearest first, with their view depth.
    std::vector<std::pair<float, int>> patchOrder;
    std::vector<TerraGridVertex> vertices;  // vertex (c, r) at c + r * cols
    float width = 0, cellX = 0, depth = 0, cellZ = 0;

    TNode_Terra() = default;
    // A copy builds vertex buffers of its own.
    TNode_Terra(const TNode_Terra& other);
    TNode_Terra& operator=(const TNode_Terra&) = delete;

    void Init() override;
    void Load(SceneReader& in) override;
    void Render(IDirect3DDevice8* device) override;
    void Update(float milliseconds) override;
    void Release() override;
    const TNode_Desc* GetDesc() const override;

    // Ground height under a world point; points off the grid extrapolate the
    // nearest border cell. Needs a loaded grid.
    float HeightAt(float x, float z) const;
    D3DXVECTOR3 VertexNormalAt(int c, int r) const;
    bool UsesAntiDiagonal(int c, int r) const;
    const TerraGridVertex& VertexAt(int c, int r) const {
        return vertices[size_t(c) + size_t(r) * size_t(cols)];
    }
    bool HasGrid() const { return cols >= 2 && rows >= 2; }

    // Write three vertices of one triangle of cell (c, r) to out.
    void EmitSplatTriangle(TerraShape shape, int c, int r, int alpha0, int alpha1, int alpha2,
                           TerraRenderVertex* out) const;
    void EmitOverlayTriangle(TerraShape shape, int c, int r, float uLeft, float vTop, float uRight,
                             float vBottom, TerraRenderVertex* out) const;
    // Fills the quad's vertex buffer, triCount and bounds; textureSize sets
    // the half-texel inset at the quad's edges.
    void BuildOverlayQuadMesh(OverlayQuad* quad, int textureSize,
                              int blockCells = kTerraBlockCells) const;
    void GridBounds(int c0, int r0, int c1, int r1, float bounds[6]) const;
    // The overlay tiling of the grid into quads of quadCols x quadRows steps,
    // x outer and z inner.
    void TileOverlayQuads(int quadCols, int quadRows, std::vector<OverlayQuad>* quads) const;

    // The three grid vertices of a shape, in its vertex order.
    static void ShapeCorners(TerraShape shape, int c, int r, int (&cc)[3], int (&rr)[3]);

private:
    void CopyFrom(const TNode_Terra& other);
    void LoadGroundTexture(int slot, const char* name);
    void ResizeGrid(int newCols, int newRows);
    void SetupPatches();
    void BuildGeometry();
    void ReleasePatchBuffers();
    void RenderPairs(IDirect3DDevice8* device);
    void UnloadGroundTextures(int first);
};

extern const NodeDesc<TNode_Terra> kTerraDesc;

// Adds terrain/'s node and companion types to the registry: "Terra", then its
// companions "TerraLayer", "TerraRoad", "TerraDecal", "GlobalTerraShadow",
// "TerraShadow".
void RegisterTerrainNodeTypes();
