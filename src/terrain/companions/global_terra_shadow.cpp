/*
 * Bakes the shadows of the scene's mesh objects onto the terrain as one picture per quad, then
 * multiplies those pictures over the ground. Attach creates the render targets and one ShadowQuad
 * per overlay tile. Update decides when to bake: it waits for casters to place themselves and
 * skips a repeat bake whose CasterSignature is unchanged. Bake either loads the pictures from a
 * cache keyed by BakeKey, or whitens the quads and, for each caster, draws its silhouette into
 * shadowMap and projects it through its footprint mesh into every quad. After either path the
 * pictures are saved and their shadowed blocks are found, and Render draws only those blocks.
 */
#include "terrain/companions/global_terra_shadow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>

#include "core/log_file.h"
#include "physics/physics_node.h"
#include "platform/d3dx8_texture.h"
#include "platform/files.h"
#include "platform/picture_cache.h"
#include "platform/system.h"
#include "render/buffer_pool.h"
#include "render/emd_node.h"
#include "render/mesh_cache.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"
#include "terrain/companions/shadow_light.h"
#include "terrain/companions/terra_layer.h"

const GfxDesc<TNode_GFX_GlobalTerraShadow> kGlobalTerraShadowDesc("TerraGlobalShadow", "Terra");

namespace {

// Multiplies an angle given in degrees, as the angles in QuadView are.
constexpr float kDegrees = 0.017453292f;
// The number of updates a bake may be put off while a caster is still unplaced. After three, the
// bake goes ahead anyway.
constexpr int kMaxPlacementWaits = 3;
constexpr const char* kPictureFolder = "Texture/TerraLayers/";
// One bitmap per quad, numbered by the quad's position in quads, inside kPictureFolder.
constexpr const char* kPictureFormat = "Texture/TerraLayers/ShQuad%d.bmp";

// Looks straight down (a hair off vertical, so "up" still means +z) at the
// quad's centre from 100 units up.
D3DXMATRIX QuadView(const OverlayQuad& quad) {
    // With a yaw of 90 degrees, the tiny horizontal part of the look direction points along +z.
    const float a = -89.9f * kDegrees, yaw = 90.0f * kDegrees;
    // The eye is over the quad's centre. Quads run from z0 towards smaller z, hence z0 minus
    // halfD.
    const D3DXVECTOR3 eye(quad.x0 + quad.halfW, 100.0f, quad.z0 - quad.halfD);
    const D3DXVECTOR3 at =
        eye + D3DXVECTOR3(std::cos(a) * std::cos(yaw), std::sin(a), std::cos(a) * std::sin(yaw));
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    return view;
}

// The quad's nominal extent fills the target. The odd 100.82 and the w that
// grows with depth + 1 are the game's own numbers, kept as they are.
D3DXMATRIX QuadProjection(const OverlayQuad& quad) {
    // Depth becomes q*(z - 1) before the divide by w = z + 1, so a point at z = 1 lands at depth
    // 0.
    const float q = 1000.0f / 999.0f;
    return D3DXMATRIX(100.82f / quad.halfW, 0, 0, 0,  //
                      0, 100.82f / quad.halfD, 0, 0,  //
                      0, 0, q, 1,                     //
                      0, 0, -q, 1);
}

// The device's targets, put back when this goes out of scope.
class SavedTargets {
public:
    // Each Get call adds a reference to the surface it returns, and the destructor releases those
    // references after setting the targets back.
    explicit SavedTargets(IDirect3DDevice8* device) : device_(device) {
        device->GetRenderTarget(&target_);
        device->GetDepthStencilSurface(&depth_);
        device->GetViewport(&viewport_);
    }
    ~SavedTargets() {
        device_->SetRenderTarget(target_, depth_);
        if (target_) target_->Release();
        if (depth_) depth_->Release();
        device_->SetViewport(&viewport_);
    }
    SavedTargets(const SavedTargets&) = delete;
    SavedTargets& operator=(const SavedTargets&) = delete;

private:
    IDirect3DDevice8* device_;
    IDirect3DSurface8* target_ = nullptr;
    IDirect3DSurface8* depth_ = nullptr;
    D3DVIEWPORT8 viewport_{};
};

}  // namespace

// Counts only meshes, and leaves out any mesh whose physics companion has a non-zero bodyKind.
bool CastsBakedShadow(const TNode* node) {
    // Only meshes: the octree node draws the other meshes again, and would
    // lay a second, misplaced shadow of all of them around the origin.
    if (!node || node->GetDesc() != &kEmdDesc) return false;
    for (const TNode_GFX* gfx : node->companions) {
        if (gfx && gfx->GetDesc() == &kPhysicsDesc &&
            static_cast<const TNode_GFX_Physics*>(gfx)->bodyKind != 0) {
            return false;
        }
    }
    return true;
}

// Copies only the settings; the targets, quads and bake state are not copied and are made by
// Attach.
TNode_GFX_GlobalTerraShadow::TNode_GFX_GlobalTerraShadow(const TNode_GFX_GlobalTerraShadow& other)
    : TNode_GFX(other),
      followMovers(other.followMovers),
      footprintScale(other.footprintScale),
      mapSize(other.mapSize),
      quadTextureSize(other.quadTextureSize) {}

const TNode_Terra* TNode_GFX_GlobalTerraShadow::Terra() const {
    // Only a terrain owner that has a grid qualifies. Update, Bake and the block search all return
    // early on null.
    if (!owner || owner->GetDesc() != &kTerraDesc) return nullptr;
    const auto* terra = static_cast<const TNode_Terra*>(owner);
    return terra->HasGrid() ? terra : nullptr;
}

void TNode_GFX_GlobalTerraShadow::Attach(IDirect3DDevice8* device, TNode* node) {
    // Attach may run on a node that already holds targets, so the old ones are released first.
    ReleaseTargets();
    TNode_GFX::Attach(device, node);
    followMovers = false;
    placementWaits_ = 0;
    // Asks for two bakes in a row. lastCasterCount of -1 makes Update treat the first nonzero
    // object count as a change.
    bakeCounter = 2;
    lastCasterCount = -1;
    mapSize = 1024;
    quadTextureSize = 1024;
    footprintScale = 10.0f;
    shadowMap = gTextureCache.CreateTexture(mapSize, mapSize, TextureCache::kRenderTarget, true);
    // clearSource becomes a white picture that is copied into every quad to blank it, and
    // depthSurface serves both the silhouette pass and the projection.
    clearSource = gTextureCache.CreateTexture(mapSize, mapSize, TextureCache::kRenderTarget, true);
    depthSurface = gTextureCache.CreateTexture(mapSize, mapSize, TextureCache::kDepthSurface, true);
    const TNode_Terra* terra = Terra();
    if (!terra) return;
    // One quad over the whole grid, one step larger than the terrain.
    quadCols = terra->cols;
    quadRows = terra->rows;
    std::vector<OverlayQuad> tiles;
    terra->TileOverlayQuads(quadCols, quadRows, &tiles);
    quads.reserve(tiles.size());
    for (const OverlayQuad& tile : tiles) {
        ShadowQuad quad;
        // Only the OverlayQuad base part of the quad is overwritten with the tile's placement.
        static_cast<OverlayQuad&>(quad) = tile;
        quad.shadow = gTextureCache.CreateTexture(quadTextureSize, quadTextureSize,
                                                  TextureCache::kRenderTarget, false);
        quads.push_back(quad);
    }
}

void TNode_GFX_GlobalTerraShadow::Update(float) {
    const TNode_Terra* terra = Terra();
    if (!terra || gSceneManager.drawsNothing) return;
    // A changed terrain rebuilds every quad's mesh, in blocks of kShadowBlockCells cells, before
    // any bake uses it.
    if (terra->dirty > 0) {
        for (ShadowQuad& quad : quads) {
            terra->BuildOverlayQuadMesh(&quad, quadTextureSize, kShadowBlockCells);
        }
    }
    const int objects = gSceneManager.CountSceneObjects();
    // lastCasterCount holds the object count minus the terrain entry. For example, 5 objects after
    // 4 gives 5 != 4, so bakeCounter returns to 2 and lastCasterCount becomes 4.
    if (objects != lastCasterCount + 1) {
        bakeCounter = 2;
        lastCasterCount = objects - 1;
    }
    if (bakeCounter == 0) {
        // With both bakes done, a new bake only happens when followMovers is set and some object
        // after the terrain has dirty > 0.
        if (!followMovers) return;
        bool moved = false;
        const std::vector<TNode*>& list = gSceneManager.sceneObjects.children;
        for (size_t i = 1; i < list.size() && !moved; ++i) moved = list[i]->dirty > 0;
        if (!moved) return;
    }
    // Casters place themselves in their own updates, which come after this
    // one: in the first update after loading none has yet (a bake would draw
    // them all at the origin), and the race moves its start line when it
    // starts. The bake waits for them, a few updates at most.
    if (placementWaits_ < kMaxPlacementWaits && AnyCasterUnplaced()) {
        ++placementWaits_;
        return;
    }
    // The second bake of a pair draws the same picture again when nothing has
    // moved since the first, so it is left out.
    const uint64_t signature = CasterSignature(*terra);
    // bakeCount_ > 0 ensures that a picture already exists to be kept.
    if (bakeCounter == 1 && bakeCount_ > 0 && signature == bakedSignature_) {
        bakeCounter = 0;
        ++skippedBakes_;
        return;
    }
    // bakedSignature_ changes only when Bake succeeds, while bakeCounter counts down either way.
    if (Bake(gSceneManager.device)) bakedSignature_ = signature;
    if (bakeCounter > 0) --bakeCounter;
}

bool TNode_GFX_GlobalTerraShadow::AnyCasterUnplaced() const {
    const std::vector<TNode*>& list = gSceneManager.sceneObjects.children;
    for (size_t i = 1; i < list.size(); ++i) {
        // A mesh caster with dirty of 2 or more counts as not yet placed.
        if (CastsBakedShadow(list[i]) && list[i]->dirty >= 2) return true;
    }
    return false;
}

uint64_t TNode_GFX_GlobalTerraShadow::CasterSignature(const TNode_Terra& terra) const {
    // FNV-1a over everything a bake's picture depends on.
    uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    // The terrain's size and grid are hashed first, so a changed grid changes the signature even
    // when the casters are the same.
    const float grid[4] = {terra.width, terra.depth, float(terra.cols), float(terra.rows)};
    add(grid, sizeof grid);
    const std::vector<TNode*>& list = gSceneManager.sceneObjects.children;
    for (size_t i = 1; i < list.size(); ++i) {
        const TNode* caster = list[i];
        if (!CastsBakedShadow(caster)) continue;
        // The caster's address is hashed too, so an object replaced by another at the same place
        // counts as a change.
        add(&caster, sizeof caster);
        add(&caster->world, sizeof caster->world);
        add(caster->bounds, sizeof caster->bounds);
        add(&caster->position, sizeof caster->position);
        add(&caster->scale, sizeof caster->scale);
    }
    return hash;
}

uint64_t TNode_GFX_GlobalTerraShadow::BakeKey(const TNode_Terra& terra) const {
    // Hashes names, file paths and file stamps rather than node addresses, so the same scene
    // loaded again gives the same key. The map settings and each quad's placement are included as
    // well.
    uint64_t key = 0x13198A2E03707344ull;
    auto add = [&key](const void* data, size_t size) { key = HashBytes(data, size, key); };
    // Casters share a few meshes and pictures: each file is looked at once.
    std::unordered_map<std::string, uint64_t> stamps;
    auto addFile = [&](const char* folder, const char* name) {
        // An empty name adds nothing to the key.
        if (!name[0]) return;
        const std::string path = std::string(folder) + name;
        // try_emplace reuses a stamp that was already looked up, but the path and stamp are hashed
        // again at every use, so order and repeats still affect the key.
        const auto found = stamps.try_emplace(path, 0);
        if (found.second) found.first->second = GameFileStamp(path);
        add(path.data(), path.size());
        add(&found.first->second, sizeof found.first->second);
    };
    const float settings[9] = {
        float(mapSize),    float(quadTextureSize), footprintScale, terra.width, terra.depth,
        float(terra.cols), float(terra.rows),      terra.cellX,    terra.cellZ};
    add(settings, sizeof settings);
    for (const ShadowQuad& quad : quads) {
        const float placement[8] = {float(quad.col0), float(quad.row0), float(quad.w),
                                    float(quad.h),    quad.x0,          quad.z0,
                                    quad.halfW,       quad.halfD};
        add(placement, sizeof placement);
    }
    const std::vector<TNode*>& list = gSceneManager.sceneObjects.children;
    for (size_t i = 1; i < list.size(); ++i) {
        const TNode* caster = list[i];
        if (!CastsBakedShadow(caster)) continue;
        add(caster->name, std::strlen(caster->name));
        add(&caster->world, sizeof caster->world);
        add(caster->bounds, sizeof caster->bounds);
        add(&caster->position, sizeof caster->position);
        add(&caster->scale, sizeof caster->scale);
        // The silhouette is the mesh's shape, cut by its textures' alpha.
        const MeshRef& ref = static_cast<const TNode_EMD*>(caster)->mesh;
        addFile(ref.folder, ref.name);
        // A mesh that is not in the cache adds only its own file, not its textures.
        if (const EmdMesh* mesh = gMeshCache.GetMesh(ref.index)) {
            for (const EmdMaterial& material : mesh->materials) {
                addFile(material.texture1.folder, material.texture1.name);
                addFile(material.texture2.folder, material.texture2.name);
            }
        }
    }
    return key;
}

// The quads' pictures, level 0, for the cache to fill or keep; false when
// one is missing. The caller releases what it was given.
bool TNode_GFX_GlobalTerraShadow::QuadSurfaces(std::vector<IDirect3DSurface8*>* surfaces) const {
    surfaces->clear();
    for (const ShadowQuad& quad : quads) {
        IDirect3DSurface8* surface = gTextureCache.GetSurface(quad.shadow, 0);
        // On the first missing surface this returns at once; the surfaces already collected stay
        // in the vector for the caller to release.
        if (!surface) return false;
        surfaces->push_back(surface);
    }
    return true;
}

bool TNode_GFX_GlobalTerraShadow::TakeCachedPictures(uint64_t key) {
    std::vector<IDirect3DSurface8*> surfaces;
    // If any surface is missing, the cache is not read at all.
    const bool taken =
        QuadSurfaces(&surfaces) && LoadBakedPictures(key, surfaces.data(), surfaces.size());
    for (IDirect3DSurface8* surface : surfaces) surface->Release();
    return taken;
}

void TNode_GFX_GlobalTerraShadow::StorePictures(uint64_t key) {
    std::vector<IDirect3DSurface8*> surfaces;
    if (QuadSurfaces(&surfaces)) StoreBakedPictures(key, surfaces.data(), surfaces.size());
    for (IDirect3DSurface8* surface : surfaces) surface->Release();
}

bool TNode_GFX_GlobalTerraShadow::Bake(IDirect3DDevice8* device) {
    const TNode_Terra* terra = Terra();
    if (!device || !terra || quads.empty()) return false;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuMilliseconds();
    // A scene baked before, unchanged, takes its pictures from the cache.
    const uint64_t key = BakeKey(*terra);
    const bool cached = TakeCachedPictures(key);
    // Whitening happens only for a real bake. Pictures taken from the cache are left as loaded.
    if (!cached && !Whiten(device)) return false;
    // On a cache hit map stays null, so no caster is drawn and nothing is stored back.
    IDirect3DSurface8* map = cached ? nullptr : gTextureCache.GetSurface(shadowMap, 0);
    IDirect3DSurface8* depth = gTextureCache.GetSurface(depthSurface, 0);  // the cache's own
    int casters = 0;
    if (map) {
        const std::vector<TNode*>& list = gSceneManager.sceneObjects.children;
        // The first caster clears the whole map; each later one only what the one before drew.
        D3DSURFACE_DESC desc{};
        map->GetDesc(&desc);
        D3DRECT drawn = {0, 0, LONG(desc.Width), LONG(desc.Height)};
        // The first entry is the terrain itself.
        for (size_t i = 1; i < list.size(); ++i) {
            if (!CastsBakedShadow(list[i])) continue;
            BakeCaster(device, *terra, list[i], map, depth, &drawn, &drawn);
            ++casters;
        }
        map->Release();
        // Only a real bake is stored, because a cached one is already in the cache.
        StorePictures(key);
    }
    // Saving and the block search also run after a cache hit.
    SavePictures();
    FindShadowedBlocks();
    ++bakeCount_;
    if (cached) ++cachedBakes_;
    lastBakeCasters_ = casters;
    // Wall time and process CPU time are both added up across every bake, cached ones included.
    lastBakeMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totalBakeMs_ += lastBakeMs_;
    totalBakeCpuMs_ += ProcessCpuMilliseconds() - cpuStart;
    // snprintf cuts any line longer than 160 bytes.
    char line[160];
    if (cached) {
        std::snprintf(line, sizeof line, "Terrain shadows taken from the cache: %zu quads, %.0f ms",
                      quads.size(), lastBakeMs_);
    } else {
        std::snprintf(line, sizeof line, "Terrain shadows baked: %d casters, %zu quads, %.0f ms",
                      casters, quads.size(), lastBakeMs_);
    }
    gLogFile.Write(line);
    return true;
}

bool TNode_GFX_GlobalTerraShadow::Whiten(IDirect3DDevice8* device) {
    // clearSource is cleared to white once and then copied into each quad.
    IDirect3DSurface8* source = gTextureCache.GetSurface(clearSource, 0);
    if (!source) return false;
    {
        SavedTargets saved(device);
        // If setting the target fails, no clear is done and clearSource is copied as it stands.
        if (SUCCEEDED(device->SetRenderTarget(source, gTextureCache.GetSurface(depthSurface, 0))))
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    }
    for (ShadowQuad& quad : quads) {
        IDirect3DSurface8* target = gTextureCache.GetSurface(quad.shadow, 0);
        if (!target) continue;
        device->CopyRects(source, nullptr, 0, target, nullptr);
        target->Release();
    }
    source->Release();
    return true;
}

void TNode_GFX_GlobalTerraShadow::BakeCaster(IDirect3DDevice8* device, const TNode_Terra& terra,
                                             TNode* caster, IDirect3DSurface8* map,
                                             IDirect3DSurface8* depth, const D3DRECT* clear,
                                             D3DRECT* drawn) {
    // A caster whose silhouette was not drawn leaves the quads as they are.
    if (!DrawSilhouette(device, caster, map, depth, clear, drawn)) return;
    const ShadowFootprint f = FootprintOf(terra, *caster, footprintScale);
    footprint[0] = f.centreX;
    footprint[1] = f.centreZ;
    footprint[2] = f.width;
    footprint[3] = f.depth;
    // Each footprint cell takes two triangles of three vertices, so 12 cells need 72 vertices.
    const int vertices = f.Cells() * 6;
    // The buffer only grows: most casters fit the largest one so far.
    if (footprintBuffer < 0 || vertices > footprintVertices_ ||
        !gBufferPool.VertexBuffer(footprintBuffer)) {
        gBufferPool.CreateVertexBuffer(&footprintBuffer, kFvfWorld, UINT(vertices));
        footprintVertices_ = vertices;
    }
    footprintTriCount = 0;
    auto* out = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(footprintBuffer));
    // When locking fails, footprintTriCount stays 0 and no quad is projected into.
    if (!out) return;
    footprintTriCount = EmitFootprint(terra, f, caster->position, true, out);
    gBufferPool.UnlockVertices(footprintBuffer);
    // Every quad is drawn from the same footprint buffer, each under its own view and projection.
    for (ShadowQuad& quad : quads) ProjectIntoQuad(device, quad, caster, depth);
}

void TNode_GFX_GlobalTerraShadow::ProjectIntoQuad(IDirect3DDevice8* device, ShadowQuad& quad,
                                                  TNode* caster, IDirect3DSurface8* depth) {
    IDirect3DSurface8* target = gTextureCache.GetSurface(quad.shadow, 0);
    if (!target || footprintTriCount <= 0) {
        if (target) target->Release();
        return;
    }
    // The footprint lies flat at height 0, so the light is placed as if the
    // caster stood there on its base: the shadow starts at the caster's foot
    // whatever the height of the ground under it.
    const D3DXVECTOR3 base(caster->position.x, caster->scale.x / 2, caster->position.z);
    D3DXMATRIX lightView, lightProjection, oldView, oldProjection;
    ShadowLight(base, &lightView, &lightProjection);
    // The device's view and projection are saved here and set back at the end.
    device->GetTransform(D3DTS_VIEW, &oldView);
    device->GetTransform(D3DTS_PROJECTION, &oldProjection);
    const D3DXMATRIX view = QuadView(quad), projection = QuadProjection(quad);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // The returned state is handed to EndShadowProjection once the drawing is done.
    const ShadowProjectionState state =
        BeginShadowProjection(device, view, lightView, lightProjection);
    // The depth surface still holds the silhouette's depths, unrelated to this
    // picture: testing against it would punch holes in the shadow.
    DWORD zEnable = TRUE;
    device->GetRenderState(D3DRS_ZENABLE, &zEnable);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    gBufferPool.UseVertices(0, footprintBuffer);
    // shadowMap, which holds the silhouette, is the texture projected from the light onto the
    // footprint.
    gTextureCache.SetTexture(0, shadowMap);
    {
        SavedTargets saved(device);
        if (SUCCEEDED(device->SetRenderTarget(target, depth)))
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(footprintTriCount));
    }
    target->Release();
    // The texture, depth test, projection state and transforms are restored after the draw.
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, zEnable);
    EndShadowProjection(device, state);
    device->SetTransform(D3DTS_VIEW, &oldView);
    device->SetTransform(D3DTS_PROJECTION, &oldProjection);
}

void TNode_GFX_GlobalTerraShadow::SavePictures() {
    // The layers' folder is made where the pictures go (for an installed game, the
    // player's folder); failing that, the write fails below.
    std::error_code ignored;
    // The error_code overload does not throw, and its failure is ignored here.
    std::filesystem::create_directories(ResolveWritePath(kPictureFolder), ignored);
    for (size_t i = 0; i < quads.size(); ++i) {
        IDirect3DSurface8* surface = gTextureCache.GetSurface(quads[i].shadow, 0);
        if (!surface) continue;
        char path[64];
        // Quad i is written to ShQuad<i>.bmp; 64 bytes hold this path for any int.
        std::snprintf(path, sizeof path, kPictureFormat, int(i));
        const HRESULT result = D3DXSaveSurfaceToFileA(path, D3DXIFF_BMP, surface, nullptr, nullptr);
        surface->Release();
        // A read-only game folder only loses the copy on disk, and says so once.
        if (FAILED(result) && !saveFailureLogged_) {
            saveFailureLogged_ = true;
            char line[160];
            std::snprintf(line, sizeof line,
                          "Could not write %s: baked shadows are kept in memory only", path);
            gLogFile.Write(line);
        }
    }
}

namespace {

// Whether any texel of the rectangle is darker than white.
bool AnyShadow(const D3DLOCKED_RECT& locked, int bytes, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
        // Rows are Pitch bytes apart, which can be more than the width times the texel size.
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (int x = x0; x <= x1; ++x) {
            const BYTE* texel = row + size_t(x) * size_t(bytes);
            // Blue, green and red; a 16-bit texel is white only when all ones.
            if (bytes == 2 ? (texel[0] != 0xFF || texel[1] != 0xFF)
                           : (texel[0] != 0xFF || texel[1] != 0xFF || texel[2] != 0xFF)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void TNode_GFX_GlobalTerraShadow::FindShadowedBlocks() {
    const TNode_Terra* terra = Terra();
    for (ShadowQuad& quad : quads) {
        quad.shadowBlocks.clear();
        IDirect3DSurface8* surface = gTextureCache.GetSurface(quad.shadow, 0);
        if (!surface || !terra) {
            if (surface) surface->Release();
            continue;
        }
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        // Any other format gives 0 and leaves shadowBlocks empty.
        const int bytes = desc.Format == D3DFMT_R5G6B5                                       ? 2
                          : desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8 ? 4
                                                                                             : 0;
        D3DLOCKED_RECT locked{};
        // This rounds up: with blocks of 4 cells, a quad 10 cells wide has 3 block columns, and
        // the last one covers 2 cells.
        const int blockCols = (quad.w + kShadowBlockCells - 1) / kShadowBlockCells;
        const int blockRows = (quad.h + kShadowBlockCells - 1) / kShadowBlockCells;
        if (bytes > 0 && blockCols > 0 && blockRows > 0 && quad.halfW > 0 && quad.halfD > 0 &&
            SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            // Blocks are stored column by column, at index bc * blockRows + br.
            quad.shadowBlocks.assign(size_t(blockCols) * size_t(blockRows), 0);
            // Texels of the block's cells, two more on every side for the filtering.
            auto texelX = [&](int c) {
                // This is the left edge of cell column c in world x, with the grid centred on 0.
                // Its offset from x0, divided by the quad width 2*halfW, is scaled to texels. For
                // example, an offset of 25 with halfW 50 and Width 1024 gives texel 256.
                const float x = -terra->width / 2 + float(c) * terra->cellX;
                return int((x - quad.x0) * 0.5f / quad.halfW * float(desc.Width));
            };
            auto texelY = [&](int r) {
                // Rows count down in z from the top edge at depth/2, matching quads that run from
                // z0 towards smaller z.
                const float z = terra->depth / 2 - float(r) * terra->cellZ;
                return int((quad.z0 - z) * 0.5f / quad.halfD * float(desc.Height));
            };
            const int maxX = int(desc.Width) - 1, maxY = int(desc.Height) - 1;
            for (int bc = 0; bc < blockCols; ++bc) {
                const int c0 = quad.col0 + bc * kShadowBlockCells;
                // The last block is cut at the quad's edge.
                const int c1 = std::min(c0 + kShadowBlockCells, quad.col0 + quad.w);
                for (int br = 0; br < blockRows; ++br) {
                    const int r0 = quad.row0 + br * kShadowBlockCells;
                    const int r1 = std::min(r0 + kShadowBlockCells, quad.row0 + quad.h);
                    const int x0 = std::clamp(texelX(c0) - 2, 0, maxX);
                    const int x1 = std::clamp(texelX(c1) + 2, 0, maxX);
                    const int y0 = std::clamp(texelY(r0) - 2, 0, maxY);
                    const int y1 = std::clamp(texelY(r1) + 2, 0, maxY);
                    quad.shadowBlocks[size_t(bc) * size_t(blockRows) + size_t(br)] =
                        AnyShadow(locked, bytes, x0, y0, x1, y1) ? 1 : 0;
                }
            }
            surface->UnlockRect();
        }
        surface->Release();
    }
}

bool TNode_GFX_GlobalTerraShadow::FoldedIntoLayer() const {
    // True when the next companion is a terrain layer that reports this shadow as folded into it.
    // Render then leaves the drawing to that layer.
    if (!owner) return false;
    const TNode_GFX* next = owner->CompanionBeside(this, 1);
    return next && next->GetDesc() == &kTerraLayerDesc &&
           static_cast<const TNode_GFX_TerraLayer*>(next)->FoldedShadow() == this;
}

void TNode_GFX_GlobalTerraShadow::Render(IDirect3DDevice8* device) {
    if (!device || quads.empty() || FoldedIntoLayer()) return;
    DWORD lighting = TRUE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    // Unlit: the picture alone multiplies the ground, white leaves it as it is.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // ZERO and SRCCOLOR make the result the ground's colour times the picture's colour.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const ShadowQuad& quad : quads) {
        // Quads with no triangles, or outside the view, are skipped.
        if (quad.triCount <= 0 || !BoundsInView(quad.bounds)) continue;
        gTextureCache.SetTexture(0, quad.shadow);
        gBufferPool.UseVertices(0, quad.vb);
        // A third of the triangles, as the statistics text has always counted them.
        const std::vector<char>* wanted = quad.shadowBlocks.empty() ? nullptr : &quad.shadowBlocks;
        gSceneManager.AddTriangles(DrawOverlayQuad(device, quad, wanted) / 3);
    }
    // Blending and texture stage 0 are set to fixed values here, not to what they were before;
    // only lighting is restored as it was read.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetRenderState(D3DRS_LIGHTING, lighting);
}

void TNode_GFX_GlobalTerraShadow::ReleaseTargets() {
    for (ShadowQuad& quad : quads) {
        if (quad.vb >= 0) gBufferPool.ReleaseVertexBuffer(quad.vb);
        quad.vb = -1;
        // quad.vb is set to -1 before the quad list is cleared.
        gTextureCache.Unload(quad.shadow);
    }
    quads.clear();
    gTextureCache.Unload(shadowMap);
    gTextureCache.Unload(clearSource);
    gTextureCache.Unload(depthSurface);
    // The handles are reset, so the old textures are not addressed again.
    shadowMap = clearSource = depthSurface = TextureRef{};
    if (footprintBuffer >= 0) gBufferPool.ReleaseVertexBuffer(footprintBuffer);
    footprintBuffer = -1;
    // With footprintBuffer at -1, the next BakeCaster creates a new buffer.
    footprintVertices_ = 0;
}

void TNode_GFX_GlobalTerraShadow::Release() {
    ReleaseTargets();
}

const TNode_GFX_Desc* TNode_GFX_GlobalTerraShadow::GetDesc() const {
    return &kGlobalTerraShadowDesc;
}
