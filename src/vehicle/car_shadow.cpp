#include "vehicle/car_shadow.h"

#include <algorithm>
#include <cmath>

#include "render/buffer_pool.h"
#include "render/emd_mesh.h"
#include "render/mesh_cache.h"
#include "render/view_frustum.h"
#include "terrain/terra.h"
#include "vehicle/car_draw.h"

namespace {

constexpr float kDegrees = 0.017453292f;
// The patch buffer holds 150 vertices: 25 cells of two triangles.
constexpr int kPatchCellsPerSide = 5;
constexpr float kProjectedHalfSize = 7.5f;
// How dark a car's silhouette makes the ground (white would be black).
constexpr DWORD kSilhouetteColour = 0xFF8C8C8C;
const D3DXVECTOR3 kLightOffset(-15.0f, 30.0f, -15.0f);

TextureRef gBlobShadow;

// The level-0 surface of each shadow target, kept between frames because
// asking the device for one makes a new surface object. A target remade after
// a device reset has a new texture, and so gets a new surface.
struct TargetSurface {
    IDirect3DTexture8* texture = nullptr;
    IDirect3DSurface8* surface = nullptr;
};
TargetSurface gTargetSurfaces[2];

IDirect3DSurface8* SurfaceOf(const TextureRef& target) {
    IDirect3DTexture8* texture = gTextureCache.Texture(target);
    if (!texture) return nullptr;
    TargetSurface* slot = nullptr;
    for (TargetSurface& cached : gTargetSurfaces) {
        if (cached.texture == texture) return cached.surface;
        if (!slot && !cached.texture) slot = &cached;
    }
    if (!slot) {
        // A texture no target uses any more: drop the oldest.
        ForgetShadowTargetSurfaces();
        slot = &gTargetSurfaces[0];
    }
    slot->surface = gTextureCache.GetSurface(target, 0);
    slot->texture = slot->surface ? texture : nullptr;
    return slot->surface;
}

// Texture coordinates of a ground point; the patch's own mapping.
struct PatchMapping {
    virtual void Map(float x, float y, float z, float* u, float* v) const = 0;
};

// Where a patch's picture can darken the ground, in its texture coordinates:
// triangles wholly outside read only the transparent border or the cleared
// target, and leave the ground as it is, so they are not drawn at all.
struct PictureRect {
    float u0, u1, v0, v1;
};

bool TriangleMeetsRect(const TerraRenderVertex* t, const PictureRect& rect) {
    const float u0 = std::min({t[0].tu, t[1].tu, t[2].tu});
    const float u1 = std::max({t[0].tu, t[1].tu, t[2].tu});
    const float v0 = std::min({t[0].tv, t[1].tv, t[2].tv});
    const float v1 = std::max({t[0].tv, t[1].tv, t[2].tv});
    return u1 >= rect.u0 && u0 <= rect.u1 && v1 >= rect.v0 && v0 <= rect.v1;
}

// The range of cells [first, last] covering lo..hi along one axis of n cells,
// at most kPatchCellsPerSide of them, kept around the middle.
void CellRange(float lo, float hi, int cells, int* first, int* last) {
    int a = int(std::floor(lo)), b = int(std::floor(hi));
    if (b - a + 1 > kPatchCellsPerSide) {
        const int middle = int(std::floor((lo + hi) * 0.5f));
        a = middle - kPatchCellsPerSide / 2;
        b = a + kPatchCellsPerSide - 1;
    }
    *first = std::max(a, 0);
    *last = std::min(b, cells - 1);
}

// Fills the car's patch with the ground's triangles over the world rectangle
// centre +- (ex, ez), mapped by `mapping`; keeps the triangle count and bounds.
void BuildPatch(RaceCar& car, const TNode_Terra& terra, float ex, float ez,
                const PatchMapping& mapping, const PictureRect& picture) {
    car.shadowTriangles = 0;
    if (car.shadowBuffer < 0 || terra.cellX <= 0.0f || terra.cellZ <= 0.0f) return;
    const float x = car.position.x, z = car.position.z;
    int c0, c1, r0, r1;
    CellRange((x - ex + terra.width / 2) / terra.cellX, (x + ex + terra.width / 2) / terra.cellX,
              terra.cols - 1, &c0, &c1);
    CellRange((terra.depth / 2 - (z + ez)) / terra.cellZ,
              (terra.depth / 2 - (z - ez)) / terra.cellZ, terra.rows - 1, &r0, &r1);
    if (c0 > c1 || r0 > r1) return;
    auto* out = reinterpret_cast<TerraRenderVertex*>(gBufferPool.LockVertices(car.shadowBuffer));
    if (!out) return;
    // Whole ground triangles, never cut ones: a cut triangle's new corners
    // would not give the ground's own depths, and the shadow would flicker.
    int count = 0;
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            const bool anti = terra.UsesAntiDiagonal(c, r);
            for (TerraShape shape :
                 {anti ? TerraShape::B1 : TerraShape::A1, anti ? TerraShape::B2 : TerraShape::A2}) {
                TerraRenderVertex* next = out + count * 3;
                terra.EmitOverlayTriangle(shape, c, r, 0, 0, 1, 1, next);
                for (int k = 0; k < 3; ++k)
                    mapping.Map(next[k].x, next[k].y, next[k].z, &next[k].tu, &next[k].tv);
                if (TriangleMeetsRect(next, picture)) ++count;
            }
        }
    }
    float* b = car.shadowBounds;
    for (int i = 0; i < count * 3; ++i) {
        const TerraRenderVertex& vertex = out[i];
        const float values[3] = {vertex.x, vertex.y, vertex.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (i == 0 || values[axis] > b[axis * 2]) b[axis * 2] = values[axis];
            if (i == 0 || values[axis] < b[axis * 2 + 1]) b[axis * 2 + 1] = values[axis];
        }
    }
    gBufferPool.UnlockVertices(car.shadowBuffer);
    car.shadowTriangles = count;
}

bool PatchVisible(const RaceCar& car) {
    if (car.shadowTriangles <= 0) return false;
    const float* b = car.shadowBounds;
    D3DXVECTOR3 corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] =
            D3DXVECTOR3((i & 1) ? b[0] : b[1], (i & 2) ? b[2] : b[3], (i & 4) ? b[4] : b[5]);
    }
    return BoxInFrustum(corners, ViewFrustum);
}

// Darkens the ground under the patch by the texture bound to stage 0: white
// darkens, black leaves the ground alone, and outside the picture the border
// (transparent black) leaves it alone too.
void DrawPatch(const RaceCar& car, IDirect3DDevice8* device) {
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    gBufferPool.UseVertices(0, car.shadowBuffer);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(car.shadowTriangles));
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, lighting);
    device->SetTexture(0, nullptr);
}

// The blob picture laid along the car: u forward, v to the side.
struct BlobMapping : PatchMapping {
    float cx, cz, fx, fz, halfLength, halfWidth;
    void Map(float x, float, float z, float* u, float* v) const override {
        const float dx = x - cx, dz = z - cz;
        *u = 0.5f + (dx * fx + dz * fz) * 0.5f / halfLength;
        *v = 0.5f + (-dx * fz + dz * fx) * 0.5f / halfWidth;
    }
};

// Ground points through the light's camera onto its render target.
struct LightMapping : PatchMapping {
    D3DXMATRIX viewProjection;
    void Map(float x, float y, float z, float* u, float* v) const override {
        const D3DXMATRIX& m = viewProjection;
        const float cx = x * m._11 + y * m._21 + z * m._31 + m._41;
        const float cy = x * m._12 + y * m._22 + z * m._32 + m._42;
        const float w = x * m._14 + y * m._24 + z * m._34 + m._44;
        const float inv = w > 1e-4f ? 1.0f / w : 0.0f;
        // Behind the light: far outside the picture, where the border shows.
        *u = w > 1e-4f ? 0.5f + 0.5f * cx * inv : -1.0f;
        *v = w > 1e-4f ? 0.5f - 0.5f * cy * inv : -1.0f;
    }
};

// The part of the light's picture the car's body and wheels can cover: each
// mesh's bounding sphere about where it is drawn, through the light, grown by
// what the picture's filtering spreads.
PictureRect SilhouetteRect(const RaceCar& car, const LightMapping& mapping) {
    PictureRect rect{1, 0, 1, 0};
    auto addSphere = [&](const EmdMesh* mesh, const D3DXVECTOR3& centre) {
        if (!mesh || mesh->objects.empty()) return;
        const D3DXVECTOR3 half(mesh->halfExtents[0], mesh->halfExtents[1], mesh->halfExtents[2]);
        const float radius = D3DXVec3Length(&half);
        for (int k = 0; k < 8; ++k) {
            float u, v;
            mapping.Map(centre.x + ((k & 1) ? radius : -radius),
                        centre.y + ((k & 2) ? radius : -radius),
                        centre.z + ((k & 4) ? radius : -radius), &u, &v);
            rect = PictureRect{std::min(rect.u0, u), std::max(rect.u1, u), std::min(rect.v0, v),
                               std::max(rect.v1, v)};
        }
    };
    addSphere(gMeshCache.GetMesh(car.bodyMesh.index), car.position + car.bodyMeshOffset);
    const EmdMesh* wheel = gMeshCache.GetMesh(car.wheelMesh.index);
    for (const D3DXMATRIX& m : car.wheelMatrix) addSphere(wheel, D3DXVECTOR3(m._41, m._42, m._43));
    constexpr float kFilterMargin = 0.01f;  // over two texels of the smallest target
    rect.u0 -= kFilterMargin;
    rect.u1 += kFilterMargin;
    rect.v0 -= kFilterMargin;
    rect.v1 += kFilterMargin;
    return rect;
}

// The car's body and wheels as one flat grey shape in the target.
bool DrawSilhouette(const RaceCar& car, IDirect3DDevice8* device, const TextureRef& target,
                    const D3DXMATRIX& view, const D3DXMATRIX& projection) {
    IDirect3DSurface8* surface = SurfaceOf(target);
    if (!surface) return false;
    IDirect3DSurface8 *oldTarget = nullptr, *oldDepth = nullptr;
    device->GetRenderTarget(&oldTarget);
    device->GetDepthStencilSurface(&oldDepth);
    D3DXMATRIX oldView, oldProjection;
    device->GetTransform(D3DTS_VIEW, &oldView);
    device->GetTransform(D3DTS_PROJECTION, &oldProjection);
    D3DVIEWPORT8 oldViewport;
    device->GetViewport(&oldViewport);
    DWORD lighting = 0, zenable = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->GetRenderState(D3DRS_ZENABLE, &zenable);

    const bool bound = SUCCEEDED(device->SetRenderTarget(surface, nullptr));
    if (bound) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, kSilhouetteColour);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        device->SetTexture(0, nullptr);
        EmdMesh* meshes[2] = {gMeshCache.GetMesh(car.bodyMesh.index),
                              gMeshCache.GetMesh(car.wheelMesh.index)};
        for (EmdMesh* mesh : meshes) {
            if (mesh) mesh->cull = false, mesh->useMaterials = false;
        }
        DrawCarBody(car, device, false, D3DXVECTOR3(0, 0, 0));
        DrawCarWheels(car, device, false, D3DXVECTOR3(0, 0, 0));
        for (EmdMesh* mesh : meshes) {
            if (mesh) mesh->cull = true, mesh->useMaterials = true;
        }
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }
    device->SetRenderTarget(oldTarget, oldDepth);
    if (oldTarget) oldTarget->Release();
    if (oldDepth) oldDepth->Release();
    device->SetViewport(&oldViewport);
    device->SetTransform(D3DTS_VIEW, &oldView);
    device->SetTransform(D3DTS_PROJECTION, &oldProjection);
    device->SetRenderState(D3DRS_LIGHTING, lighting);
    device->SetRenderState(D3DRS_ZENABLE, zenable);
    return bound;
}

}  // namespace

void ForgetShadowTargetSurfaces() {
    for (TargetSurface& cached : gTargetSurfaces) {
        if (cached.surface) cached.surface->Release();
        cached = TargetSurface{};
    }
}

void LoadBlobShadowPicture() {
    if (!gTextureCache.IsLoaded(gBlobShadow))
        gBlobShadow = gTextureCache.Load("SimpleSh.jpg", "Texture/", true);
}

void DrawBlobShadow(RaceCar& car, IDirect3DDevice8* device, const TNode_Terra& terra) {
    if (car.blinking && car.blinkPhase < 0.0f) return;
    const float h = car.heading * kDegrees;
    BlobMapping mapping;
    mapping.cx = car.position.x;
    mapping.cz = car.position.z;
    mapping.fx = std::cos(h);
    mapping.fz = std::sin(h);
    mapping.halfLength = std::max(1.25f * car.box1Size.x, 0.01f);
    mapping.halfWidth = std::max(car.box1Size.z + 0.5f, 0.01f);
    const float ex =
        std::fabs(mapping.fx) * mapping.halfLength + std::fabs(mapping.fz) * mapping.halfWidth;
    const float ez =
        std::fabs(mapping.fz) * mapping.halfLength + std::fabs(mapping.fx) * mapping.halfWidth;
    BuildPatch(car, terra, ex, ez, mapping, PictureRect{0, 1, 0, 1});
    if (!PatchVisible(car) || !gTextureCache.IsLoaded(gBlobShadow)) return;
    gTextureCache.SetTexture(0, gBlobShadow);
    DrawPatch(car, device);
}

void DrawProjectedShadow(RaceCar& car, IDirect3DDevice8* device, const TNode_Terra& terra,
                         const TextureRef& target) {
    const D3DXVECTOR3 eye = car.position + kLightOffset;
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &car.position, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 30.0f * kDegrees, 1.0f, 1.0f, 100.0f);
    LightMapping mapping;
    mapping.viewProjection = view * projection;
    BuildPatch(car, terra, kProjectedHalfSize, kProjectedHalfSize, mapping,
               SilhouetteRect(car, mapping));
    if (!PatchVisible(car) || (car.blinking && car.blinkPhase < 0.0f)) return;
    if (!DrawSilhouette(car, device, target, view, projection)) return;
    gTextureCache.SetTexture(0, target);
    DrawPatch(car, device);
}
