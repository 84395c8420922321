/*
 * Paints roads onto the terrain. Load reads up to kMaxRoadPaths Bezier paths. While a gridded
 * terrain owns the node and something is drawn, Update drapes each path's control points on the
 * ground, samples them into a flat textured ribbon at y = 0, and marks the overlay quads and road
 * blocks that ribbon reaches. Each reached quad gets a mask picture and a colour picture, which
 * PaintQuad renders from an overhead camera into a shared target and copies out. Render draws each
 * visible quad's mesh twice over its marked blocks: once darkening the ground by the mask, once
 * adding the colour. Attach must run first, since it makes the quads and the shared textures.
 */
#include "terrain/companions/terra_road.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/buffer_pool.h"
#include "render/view_frustum.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "scene/scene_reader.h"

const GfxDesc<TNode_GFX_TerraRoad> kTerraRoadDesc("TerraRoad", "Terra");

namespace {

constexpr const char* kRoadFolder = "Texture/";
// Degree and radian factors, because headings are kept in degrees.
constexpr float kDegrees = 180.0f / 3.14159265f;
constexpr float kRadians = 3.14159265f / 180.0f;
// The quad camera's height above the flat ribbons, and its projection's scale.
constexpr float kEyeHeight = 100.0f;
// Scale of the overhead projection; QuadCamera explains how it fits the quad.
constexpr float kQuadScale = 100.82f;

struct Point3 {
    float x, y, z;
};

// A cubic Bezier with the weights reversed: t = 1 gives g[0] and t = 0 gives g[3], so BuildRibbon
// walks t from 1 down to 0 to go from the first control point to the last. Example: t = 0.5 weighs
// the four points 1/8, 3/8, 3/8, 1/8.
Point3 Bezier(const float (&g)[4][3], float t) {
    const float u = 1 - t;
    const float w0 = t * t * t, w1 = 3 * t * t * u, w2 = 3 * t * u * u, w3 = u * u * u;
    return {w0 * g[0][0] + w1 * g[1][0] + w2 * g[2][0] + w3 * g[3][0],
            w0 * g[0][1] + w1 * g[1][1] + w2 * g[2][1] + w3 * g[3][1],
            w0 * g[0][2] + w1 * g[1][2] + w2 * g[2][2] + w3 * g[3][2]};
}

// A flat vertex at y = 0 with an upward normal and white colour, with the alpha in the top byte:
// alpha 128 gives 0x80FFFFFF. Alpha must stay within 0..255 so it does not spill into the colour
// bytes.
TerraRenderVertex RibbonVertex(float x, float z, uint32_t alpha, float tu, float tv) {
    return TerraRenderVertex{x, 0, z, 0, 1, 0, 0x00FFFFFFu + alpha * 0x1000000u, tu, tv};
}

// Straight down on the quad's centre: screen right is +x, screen up is +z,
// and the quad's nominal extent fills the target.
void QuadCamera(const RoadQuad& quad, D3DXMATRIX* view, D3DXMATRIX* projection) {
    // The eye sits over the quad's centre; the quad spans x0 to x0 + 2 halfW and z0 − 2 halfD to
    // z0.
    const D3DXVECTOR3 eye(quad.x0 + quad.halfW, kEyeHeight, quad.z0 - quad.halfD);
    // The pitch stops just short of straight down, because a view direction parallel to the (0, 1,
    // 0) up vector leaves the look-at matrix undefined.
    const float pitch = -89.999f * kRadians, yaw = 90.0f * kRadians;
    const D3DXVECTOR3 at = eye + D3DXVECTOR3(std::cos(pitch) * std::cos(yaw), std::sin(pitch),
                                             std::cos(pitch) * std::sin(yaw));
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(view, &eye, &at, &up);
    // With w = z + 1 the ribbons at y = 0 stand 101 units off; 100.82 is the
    // original's scale and leaves a picture within a fifth of a percent of its quad.
    D3DXMatrixIdentity(projection);
    projection->m[0][0] = kQuadScale / quad.halfW;
    projection->m[1][1] = kQuadScale / quad.halfD;
    // Clip w is view z + 1 and clip z is (view z − 1) × 800 / 799. Ribbons 100 below the eye land
    // at 99 × 800 / 799 / 101, about 0.98, inside the depth range.
    projection->m[2][2] = 800.0f / 799.0f;
    projection->m[2][3] = 1;
    projection->m[3][2] = -800.0f / 799.0f;
    projection->m[3][3] = 1;
}

}  // namespace

// Side of the road pictures from the TerraRoad switch: 2 gives 1024, 1 gives 512, any other value
// 256.
int RoadTextureSize(int switchValue) {
    return switchValue == 2 ? 1024 : switchValue == 1 ? 512 : 256;
}

// A copy takes the paths' points, pictures and settings but not their ribbon buffers, so it never
// refills or releases the other node's buffers. It rebuilds twice, and its quads, device and
// shared textures stay at their defaults.
TNode_GFX_TerraRoad::TNode_GFX_TerraRoad(const TNode_GFX_TerraRoad& other)
    : TNode_GFX(other),
      rebuildCounter(2),
      stepsPerSegment(other.stepsPerSegment),
      roadCount(other.roadCount),
      roadTexSize(other.roadTexSize) {
    for (int i = 0; i < kMaxRoadPaths; ++i) {
        paths[i] = other.paths[i];
        paths[i].ribbon = -1;
        paths[i].ribbonVertices = 0;
        paths[i].pairCount = 0;
    }
}

const TNode_Terra* TNode_GFX_TerraRoad::Terra() const {
    if (!owner || owner->GetDesc() != &kTerraDesc) return nullptr;
    const auto* terra = static_cast<const TNode_Terra*>(owner);
    return terra->HasGrid() ? terra : nullptr;
}

void TNode_GFX_TerraRoad::Attach(IDirect3DDevice8* device, TNode* node) {
    TNode_GFX::Attach(device, node);
    // Kept so Update can paint the quad pictures outside Render.
    device_ = device;
    rebuildCounter = 2;
    stepsPerSegment = 25;
    roadCount = 0;
    quads.clear();
    const TNode_Terra* terra = Terra();
    if (!terra) return;
    // At most 4 x 4 quads over the terrain.
    quadCols = (terra->cols + 3) / 4;
    quadRows = (terra->rows + 3) / 4;
    int detail = 2;
    // detail stays 2, and the pictures 1024 texels, unless the switch writes another value.
    GetGfxSwitch("TerraRoad", &detail);
    roadTexSize = RoadTextureSize(detail);
    // One render target and one depth surface serve every quad; PaintQuad draws into them and
    // copies each result out.
    renderTarget =
        gTextureCache.CreateTexture(roadTexSize, roadTexSize, TextureCache::kRenderTarget, false);
    depthSurface =
        gTextureCache.CreateTexture(roadTexSize, roadTexSize, TextureCache::kDepthSurface, false);
    std::vector<OverlayQuad> tiles;
    terra->TileOverlayQuads(quadCols, quadRows, &tiles);
    quads.reserve(tiles.size());
    for (const OverlayQuad& tile : tiles) {
        RoadQuad quad;
        static_cast<OverlayQuad&>(quad) = tile;
        quads.push_back(quad);
    }
}

// Reads the path count, then for each path its point count, picture name, half width, texture
// length, closed flag and point coordinates. roadCount grows only after a path is read in full, so
// a failed read keeps the earlier paths and leaves rebuildCounter as it was.
void TNode_GFX_TerraRoad::Load(SceneReader& in) {
    int count = 0;
    if (!in.Int(&count)) return;
    if (count < 0 || count > kMaxRoadPaths) {
        in.Reject("a road has " + std::to_string(count) + " paths, at most " +
                  std::to_string(kMaxRoadPaths) + " are allowed");
        return;
    }
    for (int i = 0; i < count; ++i) {
        RoadPath& path = paths[i];
        // The slot's old ribbon buffer is given back before the reset, which forgets its index.
        if (path.ribbon >= 0) gBufferPool.ReleaseVertexBuffer(path.ribbon);
        path = RoadPath{};
        int pointCount = 0, closed = 0;
        std::string texture;
        if (!in.Int(&pointCount) || !in.Token(&texture) || !in.Float(&path.halfWidth) ||
            !in.Float(&path.texLength) || !in.Int(&closed)) {
            return;
        }
        // Whole Bezier segments only: 3k + 1 points, k >= 1.
        if (pointCount < 4 || pointCount > kMaxRoadPoints || (pointCount - 1) % 3 != 0) {
            in.Reject("a road path has " + std::to_string(pointCount) +
                      " control points; 3k + 1 from 4 to " + std::to_string(kMaxRoadPoints) +
                      " are allowed");
            return;
        }
        if (!(path.halfWidth > 0) || !(path.texLength > 0)) {
            in.Reject("a road path needs a positive half width and texture length");
            return;
        }
        // Only the value 1 closes a path; any other number leaves it open.
        path.closed = closed == 1;
        path.pointCount = uint16_t(pointCount);
        for (int p = 0; p < pointCount; ++p) {
            for (float& value : path.points[p]) {
                if (!in.Float(&value)) return;
            }
        }
        path.texture = gTextureCache.Load(texture.c_str(), kRoadFolder, true);
        path.segmentCount = (pointCount - 1) / 3;
        roadCount = i + 1;
    }
    rebuildCounter = 2;
}

void TNode_GFX_TerraRoad::Update(float) {
    const TNode_Terra* terra = Terra();
    // A race that draws nothing needs neither the road's meshes nor its
    // pictures: painting them was a third of a headless track load.
    if (!terra || gSceneManager.drawsNothing) return;
    // Only quads with pictures are drawn, so only they need their meshes.
    if (terra->dirty > 0) {
        for (RoadQuad& quad : quads) {
            if (quad.w * quad.h > 0 && quad.mask.index >= 0) {
                terra->BuildOverlayQuadMesh(&quad, roadTexSize, kRoadBlockCells);
            }
        }
    }
    // Ribbons, reach marks and pictures are rebuilt only while forced rebuilds remain.
    if (rebuildCounter == 0) return;
    for (RoadQuad& quad : quads) {
        // Reach marks and road blocks are cleared on each rebuild, and BuildRibbon sets them
        // again. The block counts round up, so a partial block at the quad's far edge counts.
        quad.reached = false;
        const int blockCols = (quad.w + kRoadBlockCells - 1) / kRoadBlockCells;
        const int blockRows = (quad.h + kRoadBlockCells - 1) / kRoadBlockCells;
        quad.roadBlocks.assign(size_t(std::max(blockCols * blockRows, 0)), 0);
    }
    for (int i = 0; i < roadCount; ++i) BuildRibbon(paths[i]);
    if (device_) {
        // A quad without cells is never drawn, so its pictures are not painted;
        // one that had road before is painted again, to clear what moved away.
        for (RoadQuad& quad : quads) {
            if (quad.w * quad.h <= 0) continue;
            if (!quad.reached && !gTextureCache.IsLoaded(quad.mask)) continue;
            // The two pictures and the quad's mesh are made on the first reach; until then Render
            // skips the quad, because its pictures are not loaded.
            if (quad.mask.index < 0) {
                quad.colour = gTextureCache.CreateTexture(roadTexSize, roadTexSize,
                                                          TextureCache::kPlain, false);
                quad.mask = gTextureCache.CreateTexture(roadTexSize, roadTexSize,
                                                        TextureCache::kPlain, false);
                terra->BuildOverlayQuadMesh(&quad, roadTexSize, kRoadBlockCells);
            }
            PaintQuad(device_, quad);
        }
    }
    if (rebuildCounter > 0) --rebuildCounter;
}

// Samples each segment at stepsPerSegment − 1 steps (24 with the default 25) and writes one edge
// pair per step plus a closing pair, so k segments give 24k + 1 pairs. The buffer is sized at
// stepsPerSegment × 6 vertices per segment, which is more than the two vertices per pair the strip
// uses.
void TNode_GFX_TerraRoad::BuildRibbon(RoadPath& path) {
    const TNode_Terra* terra = Terra();
    if (!terra || path.pointCount < 2 || path.segmentCount < 1) return;
    const int steps = stepsPerSegment - 1;
    const int count = stepsPerSegment * 6 * path.segmentCount;
    // A rebuild refills the buffer it made before.
    if (path.ribbon < 0 || path.ribbonVertices != count || !gBufferPool.VertexBuffer(path.ribbon)) {
        gBufferPool.CreateVertexBuffer(&path.ribbon, kFvfWorld, UINT(count));
        path.ribbonVertices = count;
    }
    auto* out = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(path.ribbon));
    if (!out) return;
    path.pairCount = 0;
    float length = 0;
    float heading = 0;
    Point3 prev = {};
    const int last = path.segmentCount - 1;
    for (int k = 0; k < path.segmentCount; ++k) {
        float ground[4][3];
        for (int i = 0; i < 4; ++i) {
            // Each control point is dropped onto the ground at its x and z, and the draped copy is
            // kept in groundPoints.
            float* g = path.groundPoints[3 * k + i];
            const float* p = path.points[3 * k + i];
            g[0] = p[0];
            g[1] = terra->HeightAt(p[0], p[2]);
            g[2] = p[2];
            for (int axis = 0; axis < 3; ++axis) ground[i][axis] = g[axis];
        }
        // prev starts at the segment's first point. Each step writes the pair at prev and then
        // moves on to cur, so the segment's last point is written as the next segment's first
        // pair.
        prev = Bezier(ground, 1);
        for (int n = 1; n <= steps; ++n) {
            Point3 cur = Bezier(ground, 1 - float(n) / float(steps));
            cur.y = terra->HeightAt(cur.x, cur.z);
            // The heading points from cur back to prev; the pair's edge points lie halfWidth to
            // either side, at right angles to it.
            const float dx = prev.x - cur.x, dy = prev.y - cur.y, dz = prev.z - cur.z;
            // Coinciding points keep the last heading rather than turning the ribbon at random.
            if (dx != 0 || dz != 0) heading = std::atan2(dz, dx) * kDegrees;
            uint32_t alpha = 255;
            const float along = float(n - 1) / float(steps);
            // An open path fades in over its first segment and out over its last: at n = 13 of 24,
            // the first segment gives 12 / 24 × 255 = 127. With only one segment, just the fade-in
            // applies.
            if (!path.closed && k == 0) {
                alpha = uint32_t(along * 255);
            } else if (!path.closed && k == last) {
                alpha = uint32_t((1 - along) * 255);
            }
            const float left = (heading + 90) * kRadians, right = (heading - 90) * kRadians;
            // tu grows with the 3D length walked so far, heights included, so the picture repeats
            // every texLength units. tv is 1 on the left edge and 0 on the right.
            const float tu = length / path.texLength;
            out[2 * path.pairCount] =
                RibbonVertex(prev.x + std::cos(left) * path.halfWidth,
                             prev.z + std::sin(left) * path.halfWidth, alpha, tu, 1);
            out[2 * path.pairCount + 1] =
                RibbonVertex(prev.x + std::cos(right) * path.halfWidth,
                             prev.z + std::sin(right) * path.halfWidth, alpha, tu, 0);
            ++path.pairCount;
            length += std::sqrt(dx * dx + dy * dy + dz * dz);
            prev = cur;
        }
    }
    // The closing pair on the path's last point: a loop meets its first pair,
    // an open path ends transparent.
    const float tu = length / path.texLength;
    TerraRenderVertex* pair = &out[2 * path.pairCount];
    // A loop's closing pair copies the first pair's positions at full alpha, with the total length
    // as tu.
    if (path.closed) {
        pair[0] = out[0];
        pair[1] = out[1];
        pair[0].tu = pair[1].tu = tu;
        pair[0].colour = pair[1].colour = 0xFFFFFFFFu;
    } else {
        const float left = (heading + 90) * kRadians, right = (heading - 90) * kRadians;
        pair[0] = RibbonVertex(prev.x + std::cos(left) * path.halfWidth,
                               prev.z + std::sin(left) * path.halfWidth, 0, tu, 1);
        pair[1] = RibbonVertex(prev.x + std::cos(right) * path.halfWidth,
                               prev.z + std::sin(right) * path.halfWidth, 0, tu, 0);
    }
    ++path.pairCount;
    // Marking reads the vertices just written, while the buffer is still locked.
    MarkReachedQuads(out, path.pairCount);
    gBufferPool.UnlockVertices(path.ribbon);
}

// Boxes each piece of the strip between neighbouring pairs and tests it against every quad's
// rectangle, widened by 2% of the half extents. Example: halfW 50 gives a 1 unit margin. A quad
// that is hit is marked reached, and its blocks under the box are set.
void TNode_GFX_TerraRoad::MarkReachedQuads(const TerraRenderVertex* ribbon, int pairCount) {
    const TNode_Terra* terra = Terra();
    for (int p = 0; p + 1 < pairCount; ++p) {
        // The box of one piece of the strip: two pairs of edge points.
        float x0 = ribbon[2 * p].x, x1 = x0, z0 = ribbon[2 * p].z, z1 = z0;
        for (int k = 1; k < 4; ++k) {
            const TerraRenderVertex& v = ribbon[2 * p + k];
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            z0 = std::min(z0, v.z);
            z1 = std::max(z1, v.z);
        }
        for (RoadQuad& quad : quads) {
            // The quad's camera sees a hair beyond its edges.
            const float marginX = 0.02f * quad.halfW, marginZ = 0.02f * quad.halfD;
            if (x1 >= quad.x0 - marginX && x0 <= quad.x0 + 2 * quad.halfW + marginX &&
                z0 <= quad.z0 + marginZ && z1 >= quad.z0 - 2 * quad.halfD - marginZ) {
                quad.reached = true;
                if (terra) MarkRoadBlocks(*terra, x0, x1, z0, z1, &quad);
            }
        }
    }
}

// Marks the quad's blocks under a box of the road. The box grows by what its
// pictures can spread: two texels of filtering, and the quad camera's slight
// misfit to the quad (it sees a hair beyond its edges).
void TNode_GFX_TerraRoad::MarkRoadBlocks(const TNode_Terra& terra, float x0, float x1, float z0,
                                         float z1, RoadQuad* quad) {
    // Degenerate cell or picture sizes mark nothing, and so does a block list that Update's
    // rebuild did not size.
    if (terra.cellX <= 0 || terra.cellZ <= 0 || roadTexSize <= 0) return;
    const int blockCols = (quad->w + kRoadBlockCells - 1) / kRoadBlockCells;
    const int blockRows = (quad->h + kRoadBlockCells - 1) / kRoadBlockCells;
    if (blockCols <= 0 || blockRows <= 0 ||
        quad->roadBlocks.size() != size_t(blockCols) * size_t(blockRows)) {
        return;
    }
    // Two texels of the quad's picture add 4 × half extent / picture size: halfW 64 at 1024 texels
    // adds 0.25 to the 1.28 camera margin.
    const float marginX = 0.02f * quad->halfW + 4.0f * quad->halfW / float(roadTexSize);
    const float marginZ = 0.02f * quad->halfD + 4.0f * quad->halfD / float(roadTexSize);
    auto column = [&](float x) { return int(std::floor((x + terra.width / 2) / terra.cellX)); };
    // Rows count from the far z edge, so the box's high z gives the first row r0 and its low z
    // gives the last row r1.
    auto row = [&](float z) { return int(std::floor((terra.depth / 2 - z) / terra.cellZ)); };
    const int c0 = std::max(column(x0 - marginX) - quad->col0, 0);
    const int c1 = std::min(column(x1 + marginX) - quad->col0, quad->w - 1);
    const int r0 = std::max(row(z1 + marginZ) - quad->row0, 0);
    const int r1 = std::min(row(z0 - marginZ) - quad->row0, quad->h - 1);
    // A box wholly outside the quad leaves c0 > c1 or r0 > r1, and the loop conditions then mark
    // nothing. Blocks are stored column by column: block (bc, br) sits at bc × blockRows + br.
    for (int bc = c0 / kRoadBlockCells; c0 <= c1 && bc <= c1 / kRoadBlockCells; ++bc) {
        for (int br = r0 / kRoadBlockCells; r0 <= r1 && br <= r1 / kRoadBlockCells; ++br) {
            quad->roadBlocks[size_t(bc) * size_t(blockRows) + size_t(br)] = 1;
        }
    }
}

// Draws each built ribbon as a strip of 2 × pairCount − 2 triangles, unlit, without depth writes,
// blended by vertex alpha. Afterwards lighting and depth writes are on and blending and the alpha
// test are off.
void TNode_GFX_TerraRoad::DrawRibbons(IDirect3DDevice8* device) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetVertexShader(kFvfWorld);
    for (int i = 0; i < roadCount; ++i) {
        const RoadPath& path = paths[i];
        if (path.pointCount <= 1 || path.pairCount < 2) continue;
        gTextureCache.SetTexture(0, path.texture);
        gBufferPool.UseVertices(0, path.ribbon);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, UINT(2 * path.pairCount - 2));
    }
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

// Saves the transforms, viewport, render target and depth surface, then renders the ribbons twice
// from the quad's overhead camera: once as the mask, once in their own colours. After each pass
// the old target is bound again and the shared target is copied into the quad's mask or colour
// picture, which frees it for the next pass.
void TNode_GFX_TerraRoad::PaintQuad(IDirect3DDevice8* device, RoadQuad& quad) {
    D3DXMATRIX oldView, oldProjection, view, projection;
    device->GetTransform(D3DTS_VIEW, &oldView);
    device->GetTransform(D3DTS_PROJECTION, &oldProjection);
    D3DVIEWPORT8 oldViewport;
    device->GetViewport(&oldViewport);
    IDirect3DSurface8 *oldTarget = nullptr, *oldDepth = nullptr;
    // These getters each add a reference, which is given back at the end.
    device->GetRenderTarget(&oldTarget);
    device->GetDepthStencilSurface(&oldDepth);

    QuadCamera(quad, &view, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    IDirect3DSurface8* target = gTextureCache.GetSurface(renderTarget, 0);
    IDirect3DSurface8* depth = gTextureCache.GetSurface(depthSurface, 0);  // the cache's own
    if (target && depth) {
        IDirect3DSurface8* passes[2] = {gTextureCache.GetSurface(quad.mask, 0),
                                        gTextureCache.GetSurface(quad.colour, 0)};
        for (int pass = 0; pass < 2; ++pass) {
            device->SetRenderTarget(target, depth);
            // Each pass starts from opaque black, so mask texels without road leave the ground
            // unchanged and colour texels without road add nothing.
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            if (pass == 0) {
                // The mask: the ribbons in white with their alpha, over black.
                device->SetRenderState(D3DRS_ZENABLE, FALSE);
                // Stage 0 takes its colour from the white texture factor, so every ribbon writes
                // white into the mask whatever its picture. ALPHAREF 0 lets faint edges pass the
                // alpha test. The colour pass uses texture × diffuse again.
                device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
                device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
                device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                device->SetRenderState(D3DRS_ALPHAREF, 0);
                DrawRibbons(device);
                device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            } else {
                DrawRibbons(device);
            }
            device->SetRenderTarget(oldTarget, oldDepth);
            if (passes[pass]) device->CopyRects(target, nullptr, 0, passes[pass], nullptr);
        }
        for (IDirect3DSurface8* surface : passes) {
            if (surface) surface->Release();
        }
    }
    if (target) target->Release();
    if (oldTarget) oldTarget->Release();
    if (oldDepth) oldDepth->Release();
    device->SetViewport(&oldViewport);
    device->SetTransform(D3DTS_VIEW, &oldView);
    device->SetTransform(D3DTS_PROJECTION, &oldProjection);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // When no pass ran, stage 0 is set to texture × diffuse here.
    if (!target || !depth) {
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
}

// Needs the shared textures made in Attach; a quad is drawn only once it has triangles and both of
// its pictures.
void TNode_GFX_TerraRoad::Render(IDirect3DDevice8* device) {
    if (!device || !gTextureCache.IsLoaded(renderTarget) || !gTextureCache.IsLoaded(depthSurface)) {
        return;
    }
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const RoadQuad& quad : quads) {
        if (quad.triCount <= 0 || !gTextureCache.IsLoaded(quad.mask) ||
            !gTextureCache.IsLoaded(quad.colour)) {
            continue;
        }
        // Not in the original: a quad out of sight is skipped, as the layers
        // skip theirs. It draws nothing there, and on a software renderer its
        // two passes of vertex work are a noticeable part of the frame.
        if (!BoundsInView(quad.bounds)) continue;
        gBufferPool.UseVertices(0, quad.vb);
        // ground x (1 - mask), then + road colour
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        // A white mask texel clears the ground there and a black one keeps it, so the colour pass
        // adds the road over a cleared spot.
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        gTextureCache.SetTexture(0, quad.mask);
        // Both passes get the block list that MarkRoadBlocks filled.
        DrawOverlayQuad(device, quad, &quad.roadBlocks);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        gTextureCache.SetTexture(0, quad.colour);
        // The original counts a third of the triangles here; kept for the statistics text.
        gSceneManager.AddTriangles(DrawOverlayQuad(device, quad, &quad.roadBlocks) / 3);
    }
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// Ribbon buffers are released in every slot, but pictures only in the first roadCount slots, which
// are the ones Load completed. The quads' buffers and pictures and both shared textures are
// released too.
void TNode_GFX_TerraRoad::Release() {
    for (int i = 0; i < kMaxRoadPaths; ++i) {
        RoadPath& path = paths[i];
        if (path.ribbon >= 0) gBufferPool.ReleaseVertexBuffer(path.ribbon);
        path.ribbon = -1;
        path.ribbonVertices = 0;
        if (i < roadCount) gTextureCache.Unload(path.texture);
    }
    for (RoadQuad& quad : quads) {
        if (quad.vb >= 0) gBufferPool.ReleaseVertexBuffer(quad.vb);
        quad.vb = -1;
        gTextureCache.Unload(quad.colour);
        gTextureCache.Unload(quad.mask);
    }
    quads.clear();
    gTextureCache.Unload(renderTarget);
    gTextureCache.Unload(depthSurface);
    renderTarget = depthSurface = TextureRef{};
}

const TNode_GFX_Desc* TNode_GFX_TerraRoad::GetDesc() const {
    return &kTerraRoadDesc;
}
