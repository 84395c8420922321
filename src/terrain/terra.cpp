/*
 * Holds a terrain as a grid of cols by rows vertices, up to kTerraTextureSlots ground textures
 * loaded from "Texture/Terra/", and the patch buffers it draws from. Init resets it to an empty
 * grid with one black texture and a dirty count of 2. Update lowers that count by one per call,
 * and companions that rebuild while it is positive see the change for that many updates.
 * RegisterTerrainNodeTypes registers the terrain and its five companion descriptors.
 */
#include "terrain/terra.h"

#include <cstring>

#include "render/buffer_pool.h"
#include "scene/node_registry.h"
#include "terrain/companions/global_terra_shadow.h"
#include "terrain/companions/terra_decal.h"
#include "terrain/companions/terra_layer.h"
#include "terrain/companions/terra_road.h"
#include "terrain/companions/terra_shadow.h"

const NodeDesc<TNode_Terra> kTerraDesc("Terra", "GeomObj", false);

namespace {

constexpr const char* kGroundFolder = "Texture/Terra/";

}  // namespace

TNode_Terra::TNode_Terra(const TNode_Terra& other) : TNode(other) {
    CopyFrom(other);
}

void TNode_Terra::CopyFrom(const TNode_Terra& other) {
    forceAntiDiagonal = other.forceAntiDiagonal;
    texScale = other.texScale;
    textureCount = other.textureCount;
    for (int i = 0; i < kTerraTextureSlots; ++i) textures[i] = other.textures[i];
    cols = other.cols;
    rows = other.rows;
    vertices = other.vertices;
    width = other.width;
    cellX = other.cellX;
    depth = other.depth;
    cellZ = other.cellZ;
    // The copy draws from buffers of its own, never from the original's.
    patches.clear();
    // Buffers are only built when there is a grid to build them from.
    if (HasGrid()) {
        SetupPatches();
        BuildGeometry();
    }
}

void TNode_Terra::Init() {
    ReleasePatchBuffers();
    patches.clear();
    vertices.clear();
    cols = rows = 0;
    width = depth = cellX = cellZ = 0.0f;
    forceAntiDiagonal = false;
    texScale = 0.5f;
    // The brush table of "Data/Brushes.txt" is an editor's; the game never reads it.
    for (TerraTextureSlot& slot : textures) slot = TerraTextureSlot{};
    std::strcpy(textures[0].name, "Black.bmp");
    textures[0].texture = gTextureCache.Load(textures[0].name, kGroundFolder, true);
    textureCount = 1;
    dirty = 2;
}

void TNode_Terra::LoadGroundTexture(int slot, const char* name) {
    // A name longer than the slot is cut to fit, and the last byte is always a terminator.
    std::strncpy(textures[slot].name, name, sizeof textures[slot].name - 1);
    textures[slot].name[sizeof textures[slot].name - 1] = '\0';
    textures[slot].texture = gTextureCache.Load(textures[slot].name, kGroundFolder, true);
}

void TNode_Terra::UnloadGroundTextures(int first) {
    // Bounded by both the count and the slot array; each freed slot goes back to its empty state.
    for (int i = first; i < textureCount && i < kTerraTextureSlots; ++i) {
        gTextureCache.Unload(textures[i].texture);
        textures[i] = TerraTextureSlot{};
    }
    // The count only shrinks; a first beyond it leaves the count as it was.
    if (textureCount > first) textureCount = first;
}

void TNode_Terra::ResizeGrid(int newCols, int newRows) {
    std::vector<TerraGridVertex> grid(size_t(newCols) * size_t(newRows));
    // VertexAt still reads the old grid with the old cols here, which is why the copy happens
    // before the swap. Only the overlap is kept, and of it only tex and y: shrinking 4 by 4 to 3
    // by 5 keeps columns 0 to 2 of rows 0 to 3, while row 4 is new.
    for (int r = 0; r < newRows && r < rows; ++r) {
        for (int c = 0; c < newCols && c < cols; ++c) {
            const TerraGridVertex& old = VertexAt(c, r);
            // Row-major with the new width: column c of row r sits at c + r * newCols.
            TerraGridVertex& kept = grid[size_t(c) + size_t(r) * size_t(newCols)];
            kept.tex = old.tex;
            kept.y = old.y;
        }
    }
    vertices.swap(grid);
    cols = newCols;
    rows = newRows;
    // Patches are laid out again for the new size.
    SetupPatches();
}

void TNode_Terra::Update(float) {
    if (dirty > 0) --dirty;
}

void TNode_Terra::Release() {
    ReleasePatchBuffers();
    patches.clear();
    UnloadGroundTextures(0);
    // Zeroed after the unload, which only lowers the count when it was above 0.
    textureCount = 0;
    vertices.clear();
    cols = rows = 0;
}

const TNode_Desc* TNode_Terra::GetDesc() const {
    return &kTerraDesc;
}

void RegisterTerrainNodeTypes() {
    RegisterNodeDesc(&kTerraDesc);
    RegisterGfxDesc(&kTerraLayerDesc);
    RegisterGfxDesc(&kTerraRoadDesc);
    RegisterGfxDesc(&kTerraDecalDesc);
    RegisterGfxDesc(&kGlobalTerraShadowDesc);
    RegisterGfxDesc(&kTerraShadowDesc);
}
