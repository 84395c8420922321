#pragma once
// What the baked and the live terrain shadows share: the light above and
// behind a caster, the caster's grey silhouette seen from it, the patch of
// ground its shadow can fall on, and the projection of that silhouette onto
// ground drawn from any camera.

#include "platform/d3dx8.h"
#include "scene/node.h"
#include "terrain/terra.h"

// The silhouette's grey (0xBB): ground under it keeps 1 - 0xBB / 255 of its light.
constexpr DWORD kSilhouetteGrey = 0xFFBBBBBB;

// The light stands 60 units above `at` and 25 back along -x and -z, looking
// at it, with a 36-degree view reaching 100 units.
void ShadowLight(const D3DXVECTOR3& at, D3DXMATRIX* view, D3DXMATRIX* projection);

// Draws the caster flat grey on black into target, with depth (both cleared),
// from the light at the caster's position. The device's targets, transforms,
// lighting and stage 0 are as before afterwards. False when the device
// refuses the target (nothing is drawn then).
// A caller drawing one caster after another into the same target may pass in
// `clear` the rectangle the last one drew (from `drawn`): the rest of the
// target is still black and far, so only that part is cleared.
bool DrawSilhouette(IDirect3DDevice8* device, TNode* caster, IDirect3DSurface8* target,
                    IDirect3DSurface8* depth, const D3DRECT* clear = nullptr,
                    D3DRECT* drawn = nullptr);

// The ground a caster's shadow can fall on: the caster's box (its bounds'
// maxima taken as half extents) stretched by its height over heightDivisor,
// reaching further towards +x and +z, away from the light. Cells inclusive,
// clamped to the grid.
struct ShadowFootprint {
    float width = 0, depth = 0;
    float centreX = 0, centreZ = 0;
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    int Cells() const { return (c1 - c0 + 1) * (r1 - r0 + 1); }
};
ShadowFootprint FootprintOf(const TNode_Terra& terra, const TNode& caster, float heightDivisor);

// Writes the footprint's cells as terrain triangles, two a cell, columns
// outer; `flat` puts every vertex at height 0. Returns the triangles written
// (out holds Cells() * 6 vertices).
int EmitFootprint(const TNode_Terra& terra, const ShadowFootprint& footprint,
                  const D3DXVECTOR3& casterPosition, bool flat, TerraRenderVertex* out);

// Stage 0 takes the camera-space position of what is drawn through
// inverse(cameraView), the light and onto the light's picture; outside the
// picture the border (black) shows. The blend darkens the target by the
// picture: target x (1 - picture), unlit. End puts the stage and blend back
// at rest and lighting as it was.
struct ShadowProjectionState {
    DWORD lighting = TRUE;
};
ShadowProjectionState BeginShadowProjection(IDirect3DDevice8* device, const D3DXMATRIX& cameraView,
                                            const D3DXMATRIX& lightView,
                                            const D3DXMATRIX& lightProjection);
void EndShadowProjection(IDirect3DDevice8* device, const ShadowProjectionState& saved);
