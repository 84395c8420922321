// The bonuses in the race's draw pass: each picture on a billboard that faces
// the camera, then a glassy bubble around it, sphere-mapped and added to the
// frame with the bonus's alpha.
#include "bonus/race_bonuses.h"
#include "render/buffer_pool.h"

namespace {

constexpr float kBillboardSize = 1.75f;
constexpr float kColumnWidth = 0.25f;  // one picture of "Bonuses.tga"

}  // namespace

void RaceBonuses::Render(IDirect3DDevice8* device) {
    if (!device) return;
    bool any = false;
    for (const BonusSlot& slot : slots) any = any || slot.kind != kBonusNone;
    if (!any) {
        if (!warmedUp_) WarmUp(device);
        return;
    }
    warmedUp_ = true;
    RenderBillboards(device);
    RenderBubbles(device);
}

// The first bonus would otherwise wait, in its own frame, for the programs of
// its states to be built and compiled: they are drawn once, while the road has
// no bonus yet, far beyond the far plane where no pixel shows.
void RaceBonuses::WarmUp(IDirect3DDevice8* device) {
    warmedUp_ = true;
    constexpr float kOutOfView = -1.0e5f;
    const BonusSlot kept = slots[0];
    slots[0] = BonusSlot{kBonusAcceleration, 0.0f, kOutOfView, 0.0f, kBonusShowTime / 2};
    RenderBillboards(device);
    RenderBubbles(device, true);
    slots[0] = kept;
}

void RaceBonuses::RenderBillboards(IDirect3DDevice8* device) {
    if (buffer_ < 0) return;
    D3DXMATRIX view;
    device->GetTransform(D3DTS_VIEW, &view);
    const BillboardAxes axes = AxesFacing(view);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // The picture's alpha times the fade; set here, as trails leave the stage changed.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    gTextureCache.SetTexture(0, picture_);
    for (const BonusSlot& slot : slots) {
        if (slot.kind == kBonusNone) continue;
        auto* out = reinterpret_cast<BillboardVertex*>(gBufferPool.LockVertices(buffer_));
        if (!out) return;
        const D3DCOLOR colour = D3DCOLOR_ARGB(DWORD(BonusAlpha(slot.timer)), 255, 255, 255);
        PlaceBillboard(quad_, axes, D3DXVECTOR3(slot.x, slot.y, slot.z), kBillboardSize, colour,
                       float(slot.kind - 1) * kColumnWidth, out);
        gBufferPool.UnlockVertices(buffer_);
        gBufferPool.UseVertices(0, buffer_);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    }
}

void RaceBonuses::RenderBubbles(IDirect3DDevice8* device, bool outOfView) {
    EmdMesh* mesh = gMeshCache.IsLoaded(bubble_) ? gMeshCache.GetMesh(bubble_.index) : nullptr;
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    if (!mesh) return;

    // u = 0.5 nx + 0.5, v = -0.5 ny + 0.5 from the camera-space normal.
    const D3DXMATRIX sphereMap(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTransform(D3DTS_TEXTURE0, &sphereMap);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    gTextureCache.SetTexture(0, sphereMap_);

    // The mesh is shared: this drawing's flags are set for it and put back.
    const bool blendOpaque = mesh->blendOpaque, useMaterials = mesh->useMaterials;
    const bool cull = mesh->cull;
    mesh->blendOpaque = true;  // pass 0 adds the bubble: source alpha, destination one
    mesh->useMaterials = false;
    // Out of view it would be culled before the device ever saw its states.
    mesh->cull = cull && !outOfView;
    mesh->SetHeight(kBubbleHeight);
    mesh->SetRotation(EmdMesh::Identity());
    for (const BonusSlot& slot : slots) {
        if (slot.kind == kBonusNone) continue;
        device->SetRenderState(D3DRS_TEXTUREFACTOR,
                               D3DCOLOR_ARGB(DWORD(BonusAlpha(slot.timer)), 255, 255, 255));
        mesh->SetPosition(slot.x, slot.y, slot.z);
        mesh->Render(device);
    }
    mesh->blendOpaque = blendOpaque;
    mesh->useMaterials = useMaterials;
    mesh->cull = cull;

    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTexture(0, nullptr);
}
