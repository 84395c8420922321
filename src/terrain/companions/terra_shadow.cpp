/*
 * Gives one mesh object a shadow on the terrain below it. Attach runs only when the companion
 * switch is on and the owner is an EMD mesh; it links the node named "Terra" and creates the
 * silhouette target and depth surface. Update calls Rebuild only while the terrain or the owner
 * has a positive dirty count. Rebuild redraws the silhouette, sizes the ground patch, records the
 * patch's box and fills its triangles. Render projects the silhouette onto that patch, and Release
 * frees what Attach and Rebuild made.
 */
#include "terrain/companions/terra_shadow.h"

#include "render/buffer_pool.h"
#include "render/emd_node.h"
#include "render/view_frustum.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "terrain/companions/shadow_light.h"

const GfxDesc<TNode_GFX_TerraShadow> kTerraShadowDesc("TerraProjShadow", "EMD");

namespace {

constexpr const char* kTerraName = "Terra";

// Returns null both when no node has that name and when the node of that name is not a terrain, so
// callers need only one null check.
TNode_Terra* FindTerra() {
    TNode* node = gSceneManager.FindNode(kTerraName).node;
    if (!node || node->GetDesc() != &kTerraDesc) return nullptr;
    return static_cast<TNode_Terra*>(node);
}

}  // namespace

// Every other member keeps its default, so the copy holds no buffer, target or surface of the
// original; clearing links keeps it off the original's terrain until its own Attach looks it up.
TNode_GFX_TerraShadow::TNode_GFX_TerraShadow(const TNode_GFX_TerraShadow& other)
    : TNode_GFX(other), footprintScale(other.footprintScale) {
    links.clear();
}

bool TNode_GFX_TerraShadow::SwitchedOn() {
    // Starts at 1 so an unset switch counts as on; any nonzero value is on.
    int enabled = 1;
    GetGfxSwitch("TerraProjShadow", &enabled);
    return enabled != 0;
}

TNode_Terra* TNode_GFX_TerraShadow::Terra() const {
    return links.empty() ? nullptr : static_cast<TNode_Terra*>(links[0]);
}

// Releasing first means attaching again frees the previous target and buffer. links may end up
// holding null when no terrain exists yet; Update looks again.
void TNode_GFX_TerraShadow::Attach(IDirect3DDevice8* device, TNode* node) {
    Release();
    TNode_GFX::Attach(device, node);
    active_ = SwitchedOn() && node && node->GetDesc() == &kEmdDesc;
    if (!active_) return;
    links.assign(1, FindTerra());
    triCount = 0;
    patchBuffer = -1;
    const int size = kSilhouetteSize;
    silhouette = gTextureCache.CreateTexture(size, size, TextureCache::kRenderTarget, false);
    depthSurface = gTextureCache.CreateTexture(size, size, TextureCache::kDepthSurface, true);
    footprintScale = 25.0f;
}

void TNode_GFX_TerraShadow::Update(float) {
    if (!active_ || !SwitchedOn()) return;
    // Retries the lookup on each update while the link is null, so a terrain created after this
    // shadow is still found.
    if (!Terra()) links.assign(1, FindTerra());
    const TNode_Terra* terra = Terra();
    if (!terra || !terra->HasGrid()) return;
    // The terrain's Update counts dirty down by one each call, so a change is seen for as many
    // updates as dirty was set to.
    if (terra->dirty <= 0 && owner->dirty <= 0) return;
    Rebuild(gSceneManager.device, *terra);
}

IDirect3DSurface8* TNode_GFX_TerraShadow::SilhouetteSurface() {
    IDirect3DTexture8* texture = gTextureCache.Texture(silhouette);
    // The surface keeps its texture alive, so a new target never reuses the old address.
    if (texture != texture_) {
        ForgetSurface();
        surface_ = gTextureCache.GetSurface(silhouette, 0);
        // texture_ is recorded only when a surface was obtained, so a failed GetSurface is tried
        // again on the next call.
        texture_ = surface_ ? texture : nullptr;
    }
    return surface_;
}

void TNode_GFX_TerraShadow::ForgetSurface() {
    if (surface_) surface_->Release();
    surface_ = nullptr;
    texture_ = nullptr;
}

void TNode_GFX_TerraShadow::Rebuild(IDirect3DDevice8* device, const TNode_Terra& terra) {
    if (!device) return;
    ++rebuildCount_;
    lightAt_ = owner->position;
    DrawSilhouette(device, owner, SilhouetteSurface(), gTextureCache.GetSurface(depthSurface, 0));

    const ShadowFootprint f = FootprintOf(terra, *owner, footprintScale);
    footprint[0] = f.width;
    footprint[1] = f.depth;
    footprint[2] = f.centreX;
    footprint[3] = f.centreZ;
    // Two triangles of three vertices per cell.
    const int vertices = f.Cells() * 6;
    // Grows only, so an object moving over the ground refills the same buffer.
    if (patchBuffer < 0 || vertices > patchVertices_ || !gBufferPool.VertexBuffer(patchBuffer)) {
        gBufferPool.CreateVertexBuffer(&patchBuffer, kFvfWorld, UINT(vertices));
        patchVertices_ = vertices;
    }
    // Cleared before the lock, so a failed lock leaves nothing for Render to draw.
    triCount = 0;
    // A span of cells needs one more row and column of vertices: cells c0 = 2 to c1 = 4 read
    // vertex columns 2 to 5.
    for (int r = f.r0; r <= f.r1 + 1; ++r) {
        for (int c = f.c0; c <= f.c1 + 1; ++c) {
            const TerraGridVertex& v = terra.VertexAt(c, r);
            const float values[3] = {v.x, v.y, v.z};
            for (int axis = 0; axis < 3; ++axis) {
                const bool first = r == f.r0 && c == f.c0;
                // Even entries hold the maximum of an axis and odd ones the minimum; the first
                // vertex seeds both.
                if (first || values[axis] > bounds[axis * 2]) bounds[axis * 2] = values[axis];
                if (first || values[axis] < bounds[axis * 2 + 1])
                    bounds[axis * 2 + 1] = values[axis];
            }
        }
    }
    auto* out = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(patchBuffer));
    if (!out) return;
    triCount = EmitFootprint(terra, f, owner->position, false, out);
    gBufferPool.UnlockVertices(patchBuffer);
}

void TNode_GFX_TerraShadow::Render(IDirect3DDevice8* device) {
    // Nothing is drawn until a Rebuild has filled the patch, nor while the switch is off.
    if (!active_ || !device || triCount <= 0 || !SwitchedOn()) return;
    if (!BoundsInView(bounds)) return;
    // The light of the silhouette: a moving object's picture was taken where
    // it stood at its last update, which is also where it is drawn this frame.
    D3DXMATRIX view, lightView, lightProjection;
    ShadowLight(lightAt_, &lightView, &lightProjection);
    device->GetTransform(D3DTS_VIEW, &view);
    const ShadowProjectionState state =
        BeginShadowProjection(device, view, lightView, lightProjection);
    gTextureCache.SetTexture(0, silhouette);
    gBufferPool.UseVertices(0, patchBuffer);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(triCount));
    gSceneManager.AddTriangles(triCount / 3);
    // Hands back the state that BeginShadowProjection returned, so it must follow the draw.
    EndShadowProjection(device, state);
}

void TNode_GFX_TerraShadow::Release() {
    // Whatever was made is freed, even if the switch has been turned off since.
    ForgetSurface();
    if (patchBuffer >= 0) gBufferPool.ReleaseVertexBuffer(patchBuffer);
    patchBuffer = -1;
    // A zero capacity makes the next Rebuild create a fresh buffer.
    patchVertices_ = 0;
    triCount = 0;
    gTextureCache.Unload(silhouette);
    silhouette = TextureRef{};
    // The depth surface is shared: unloading it here would pull it from under
    // every other shadow of this size.
    depthSurface = TextureRef{};
    links.clear();
    // Update and Render stay idle until the next Attach.
    active_ = false;
}

const TNode_GFX_Desc* TNode_GFX_TerraShadow::GetDesc() const {
    return &kTerraShadowDesc;
}
