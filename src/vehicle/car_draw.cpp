/*
 * Draws every used car slot each frame. DrawRaceCars draws bodies under an optional sphere-map or
 * cube-map reflection on texture stage 1, then wheels without it. Next come projected or blob
 * shadows and layer lighting on the terrain when it has a grid, and last the motion trails. The
 * sphere map and cube map are file-scope globals that LoadCarPictures loads and ReleaseCarPictures
 * frees. The cube map is only used with the device that created it. Each helper that changes
 * render or texture state sets it back before returning, since the next helper starts from those
 * settings.
 */
#include "vehicle/car_draw.h"

#include <cmath>

#include "platform/d3dx8_texture.h"
#include "render/emd_mesh.h"
#include "render/mesh_cache.h"
#include "scene/scene_manager.h"
#include "terrain/companions/terra_layer.h"
#include "terrain/terra.h"
#include "vehicle/car_shadow.h"

// 4 trails the player only and 2 trails every used opponent; any other value draws no trails.
int gTrailMode = 0;

namespace {

// Degrees to radians.
constexpr float kDegrees = 0.017453292f;
constexpr DWORD kCarAmbient = 0xFF191919;

TextureRef gSphereMap;
IDirect3DCubeTexture8* gCubeMap = nullptr;
// The device gCubeMap was created on, compared before each use so a cube map from another device
// is never set.
IDirect3DDevice8* gCubeMapDevice = nullptr;

// While blinking, a negative phase hides the car from every draw below.
bool BlinkedOut(const RaceCar& car) {
    return car.blinking && car.blinkPhase < 0.0f;
}

// Draws a car mesh at a world matrix; ghost draws it translucent.
void DrawMesh(EmdMesh* mesh, IDirect3DDevice8* device, bool ghost, const D3DXMATRIX& rotation,
              const D3DXVECTOR3& position) {
    // blendOpaque holds ghost only for this render and is cleared after, so later draws of the
    // shared mesh are unaffected.
    if (!mesh || mesh->objects.empty()) return;
    mesh->alphaRef = 0;
    mesh->blendOpaque = ghost;
    mesh->SetRotation(rotation);
    mesh->SetPosition(position.x, position.y, position.z);
    mesh->Render(device);
    mesh->blendOpaque = false;
}

// Mode 2 needs a cube map from this device, and mode 1 a loaded sphere map; otherwise stage 1 is
// left untouched. The sphere matrix maps camera-space normals from -1..1 into 0..1 with v flipped:
// u = 0.5x + 0.5 and v = 0.5 - 0.5y, so a normal with x = 1 lands at u = 1.
void SetupReflection(IDirect3DDevice8* device, int mode) {
    if (mode == 2 && gCubeMap && gCubeMapDevice == device) {
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX,
                                     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        device->SetTexture(1, gCubeMap);
    } else if (mode == 1 && gTextureCache.IsLoaded(gSphereMap)) {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        m._11 = 0.5f;
        m._22 = -0.5f;
        m._41 = 0.5f;
        m._42 = 0.5f;
        device->SetTransform(D3DTS_TEXTURE1, &m);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
        device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        gTextureCache.SetTexture(1, gSphereMap);
    } else {
        return;
    }
    // Either map is added to the stage-0 colour with ADDSMOOTH.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADDSMOOTH);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
}

// Stage 1 is reset for any positive mode, even when SetupReflection found no map, and specular is
// always switched off.
void EndReflection(IDirect3DDevice8* device, int mode) {
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    if (mode <= 0) return;
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTexture(1, nullptr);
}

// Rotates the reflection vector about the vertical axis by the car's heading, so the cube map
// turns with each car.
void SetHeadingTextureMatrix(IDirect3DDevice8* device, float headingDegrees) {
    const float c = std::cos(headingDegrees * kDegrees), s = std::sin(headingDegrees * kDegrees);
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = c, m._13 = s;
    m._31 = -s, m._33 = c;
    device->SetTransform(D3DTS_TEXTURE1, &m);
}

// Translucent copies behind the car, the nearest the most opaque.
void DrawTrail(const RaceCar& car, IDirect3DDevice8* device, float playerSpeedScale) {
    // Top speed in the direction of travel; a zero top speed would divide by zero below.
    const float top = car.driveForce > 0.0f ? car.MAX_SPEED : car.MAX_REVERSE_SPEED;
    if (top == 0.0f) return;
    // k grows with the fraction of top speed and as the player's speedScale falls below 1. For
    // example, speedScale 0.45 at half top speed gives k = 0.5, so the copies' alpha runs 60, 50,
    // 40, 30 and their reach from 0.175 to 0.7.
    const float k = (1.0f - playerSpeedScale) / 0.55f * std::fabs(car.driveForce) / std::fabs(top);
    const float s = car.driveForce > 0.0f ? 1.0f : (car.driveForce < 0.0f ? -1.0f : 0.0f);
    for (int l = 0; l < 4; ++l) {
        const int alpha = int(float(4 - l) * k * 20.0f + 20.0f);
        const DWORD a = DWORD(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
        device->SetRenderState(D3DRS_TEXTUREFACTOR, (a << 24) | 0x00FFFFFF);
        // Each further copy fans out by ten times the steering angle and trails opposite the
        // direction of travel (sign s).
        const float angle = (float(l) * car.steerAngle * 10.0f + car.heading) * kDegrees;
        const float reach = float(l + 1) * 0.35f * k;
        const D3DXVECTOR3 offset(-s * std::cos(angle) * reach, 0.0f, -s * std::sin(angle) * reach);
        DrawCarBody(car, device, true, offset);
        DrawCarWheels(car, device, true, offset);
    }
}

// Runs only while the player's car exists and is slowed below speedScale 1. Stage-0 alpha comes
// from the texture factor that DrawTrail sets per copy, and is set back to the texture's alpha
// afterwards.
void DrawTrails(IDirect3DDevice8* device) {
    if (!CarSlotUsed(0) || gRaceCars[0].speedScale >= 1.0f) return;
    if (gTrailMode != 4 && gTrailMode != 2) return;
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    const float playerScale = gRaceCars[0].speedScale;
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (!CarSlotUsed(slot)) continue;
        const bool trailed = gTrailMode == 4 ? slot == 0 : slot != 0;
        if (trailed) DrawTrail(gRaceCars[slot], device, playerScale);
    }
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// Only the last companion counts, and only when its descriptor is the terrain layer's, checked by
// pointer.
const TNode_GFX_TerraLayer* LastLayerOf(const TNode_Terra& terra) {
    if (terra.companions.empty()) return nullptr;
    const TNode_GFX* last = terra.companions.back();
    return last && last->GetDesc() == &kTerraLayerDesc
               ? static_cast<const TNode_GFX_TerraLayer*>(last)
               : nullptr;
}

}  // namespace

// The sphere map is loaded once. The cube map is released and recreated when the device changes,
// and a failed load leaves it null, so mode 2 then draws no reflection.
void LoadCarPictures() {
    if (!gTextureCache.IsLoaded(gSphereMap))
        gSphereMap = gTextureCache.Load("spheremap2.bmp", "Texture/", true);
    IDirect3DDevice8* device = gSceneManager.device;
    if (gCubeMap && gCubeMapDevice != device) ReleaseCarPictures();
    if (!gCubeMap && device) {
        IDirect3DCubeTexture8* cube = nullptr;
        if (SUCCEEDED(D3DXCreateCubeTextureFromFileExA(
                device, "Texture\\Env_cubemap.dds", 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &cube))) {
            gCubeMap = cube;
            gCubeMapDevice = device;
        }
    }
    LoadBlobShadowPicture();
}

void ReleaseCarPictures() {
    if (gCubeMap) gCubeMap->Release();
    gCubeMap = nullptr;
    gCubeMapDevice = nullptr;
}

// Any old targets are released first. Detail below 5 leaves none, 5 or 6 gives 256 pixels square,
// and 7 or more gives 512.
void CreateCarShadowTargets(TextureRef (&targets)[2], int detailLevel) {
    ReleaseCarShadowTargets(targets);
    if (detailLevel < 5) return;
    const int size = detailLevel > 6 ? 512 : 256;
    for (TextureRef& target : targets)
        target = gTextureCache.CreateTexture(size, size, TextureCache::kRenderTarget, false);
}

// Target surfaces are forgotten before the textures are unloaded; each ref then returns to its
// default, so a second call does nothing.
void ReleaseCarShadowTargets(TextureRef (&targets)[2]) {
    ForgetShadowTargetSurfaces();
    for (TextureRef& target : targets) {
        if (target.index >= 0) gTextureCache.Unload(target);
        target = TextureRef{};
    }
}

// offset is non-zero only for trail copies.
void DrawCarBody(const RaceCar& car, IDirect3DDevice8* device, bool ghost,
                 const D3DXVECTOR3& offset) {
    if (BlinkedOut(car)) return;
    DrawMesh(gMeshCache.GetMesh(car.bodyMesh.index), device, ghost, car.bodyMatrix,
             car.position + car.bodyMeshOffset + offset);
}

void DrawCarWheels(const RaceCar& car, IDirect3DDevice8* device, bool ghost,
                   const D3DXVECTOR3& offset) {
    if (BlinkedOut(car)) return;
    EmdMesh* mesh = gMeshCache.GetMesh(car.wheelMesh.index);
    // Each wheel matrix is split into its rotation, with the translation zeroed, and its
    // translation, which becomes the position plus offset.
    for (const D3DXMATRIX& wheel : car.wheelMatrix) {
        D3DXMATRIX rotation = wheel;
        rotation._41 = rotation._42 = rotation._43 = 0.0f;
        DrawMesh(mesh, device, ghost, rotation,
                 D3DXVECTOR3(wheel._41, wheel._42, wheel._43) + offset);
    }
}

// Draws the car once more for each layer quad whose enlarged rectangle contains it. The blend
// ZERO, SRCCOLOR multiplies what is already drawn by the layer picture's colour.
void DrawLayerLighting(const RaceCar& car, IDirect3DDevice8* device, const TNode_Terra& terra) {
    const TNode_GFX_TerraLayer* layer = LastLayerOf(terra);
    if (!layer || BlinkedOut(car)) return;
    D3DXMATRIX view, inverseView;
    device->GetTransform(D3DTS_VIEW, &view);
    // A view matrix that cannot be inverted gives no texture mapping, so no lighting is drawn.
    if (!D3DXMatrixInverse(&inverseView, nullptr, &view)) return;
    for (const LayerQuad& quad : layer->quads) {
        // Enlarged by 4 units on every side; the edge itself is outside.
        const float left = quad.x0 - 4.0f, right = quad.x0 + 2.0f * quad.halfW + 4.0f;
        const float top = quad.z0 + 4.0f, bottom = quad.z0 - 2.0f * quad.halfD - 4.0f;
        const D3DXVECTOR3& p = car.position;
        if (!(p.x > left && p.x < right && p.z > bottom && p.z < top)) continue;
        // A zero half-size would divide by zero in the mapping below.
        if (quad.halfW <= 0.0f || quad.halfD <= 0.0f) continue;
        // Camera space back to the world, then the world's x and z onto the
        // layer picture as the ground's overlay lays it.
        D3DXMATRIX toPicture;
        D3DXMatrixIdentity(&toPicture);
        // Maps world x to u = (x - x0) / (2 halfW) and z to v = (z0 - z) / (2 halfD); y is
        // dropped. For example, x0 = 0 and halfW = 10 put x = 10 at u = 0.5.
        toPicture._11 = 0.5f / quad.halfW;
        toPicture._41 = -quad.x0 * 0.5f / quad.halfW;
        toPicture._22 = 0.0f;
        toPicture._32 = -0.5f / quad.halfD;
        toPicture._42 = quad.z0 * 0.5f / quad.halfD;
        toPicture._33 = 0.0f;
        const D3DXMATRIX texture = inverseView * toPicture;
        device->SetTransform(D3DTS_TEXTURE0, &texture);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        gTextureCache.SetTexture(0, quad.layer);
        // Materials are switched off so that the material colours do not enter the multiply, and
        // restored right after.
        for (EmdMesh* mesh :
             {gMeshCache.GetMesh(car.bodyMesh.index), gMeshCache.GetMesh(car.wheelMesh.index)}) {
            if (mesh) mesh->useMaterials = false;
        }
        DrawCarBody(car, device, false, D3DXVECTOR3(0, 0, 0));
        DrawCarWheels(car, device, false, D3DXVECTOR3(0, 0, 0));
        for (EmdMesh* mesh :
             {gMeshCache.GetMesh(car.bodyMesh.index), gMeshCache.GetMesh(car.wheelMesh.index)}) {
            if (mesh) mesh->useMaterials = true;
        }
        // Restores the blend, colour and texture-coordinate state that the other draws here
        // expect.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        device->SetTexture(0, nullptr);
    }
}

// Does nothing without a device; the order of steps is set out in the overview.
void DrawRaceCars(IDirect3DDevice8* device, const CarDrawSettings& settings) {
    if (!device) return;
    device->SetRenderState(D3DRS_AMBIENT, kCarAmbient);
    SetupReflection(device, settings.reflectionMode);
    // Repeats SetupReflection's own test, so the heading matrix is only set while the cube map is
    // bound.
    const bool cube = settings.reflectionMode == 2 && gCubeMap && gCubeMapDevice == device;
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (!CarSlotUsed(slot)) continue;
        if (cube) SetHeadingTextureMatrix(device, gRaceCars[slot].heading);
        DrawCarBody(gRaceCars[slot], device, false, D3DXVECTOR3(0, 0, 0));
    }
    EndReflection(device, settings.reflectionMode);
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (CarSlotUsed(slot)) DrawCarWheels(gRaceCars[slot], device, false, D3DXVECTOR3(0, 0, 0));
    }
    if (settings.terra && settings.terra->HasGrid()) {
        // Projected shadows need mode 2 or more and a loaded first target, with slots alternating
        // between the two targets by parity. Otherwise mode 1 or more falls back to blob shadows.
        const bool projected = settings.shadowMode >= 2 && settings.shadowTargets &&
                               gTextureCache.IsLoaded(settings.shadowTargets[0]);
        for (int slot = 0; slot < kCarSlots; ++slot) {
            if (!CarSlotUsed(slot)) continue;
            if (projected) {
                DrawProjectedShadow(gRaceCars[slot], device, *settings.terra,
                                    settings.shadowTargets[slot % 2]);
            } else if (settings.shadowMode >= 1) {
                DrawBlobShadow(gRaceCars[slot], device, *settings.terra);
            }
        }
        if (settings.layerLighting) {
            for (int slot = 0; slot < kCarSlots; ++slot) {
                if (CarSlotUsed(slot)) DrawLayerLighting(gRaceCars[slot], device, *settings.terra);
            }
        }
    }
    if (settings.motionTrails) DrawTrails(device);
}
