#pragma once
// Drawing the race's cars: bodies with their environment reflection, wheels,
// ground shadows, the terrain layers' baked darkening and the ghost trails of
// the slowing bonuses. The race controller calls DrawRaceCars from its Render.

#include "render/texture_cache.h"
#include "vehicle/race_car.h"

class TNode_Terra;

// What the race settings ask of car drawing (the detail level decides them).
struct CarDrawSettings {
    int reflectionMode = 0;  // 0 none, 1 sphere map, 2 cube map
    int shadowMode = 0;      // 0 none, 1 blob, 2 or 3 projected
    bool layerLighting = false;
    bool motionTrails = false;
    const TextureRef* shadowTargets = nullptr;  // two render targets, or null
    const TNode_Terra* terra = nullptr;         // the ground shadows lie on
};

// 4 while the player holds Slow Motion, 2 while the player holds Slow Down;
// the bonus code sets it and it keeps its last value otherwise.
extern int gTrailMode;

// The sphere map, the cube map and the blob shadow picture. Loading again
// keeps what is loaded; a missing picture leaves its effect undrawn.
void LoadCarPictures();
void ReleaseCarPictures();

// Shadow render targets for a detail level: none below 5, 256 pixels square,
// 512 above 6. Failures leave the references empty (index -1).
void CreateCarShadowTargets(TextureRef (&targets)[2], int detailLevel);
void ReleaseCarShadowTargets(TextureRef (&targets)[2]);

// Nothing while the car is blinking in its off phase. ghost selects the
// mesh's translucent mode; offset moves the car as drawn (trails).
void DrawCarBody(const RaceCar& car, IDirect3DDevice8* device, bool ghost,
                 const D3DXVECTOR3& offset);
void DrawCarWheels(const RaceCar& car, IDirect3DDevice8* device, bool ghost,
                   const D3DXVECTOR3& offset);
// Draws the car again multiplied by the layer picture it stands on.
void DrawLayerLighting(const RaceCar& car, IDirect3DDevice8* device, const TNode_Terra& terra);

// Every occupied slot in the race's drawing order: bodies, wheels, shadows,
// layer lighting, trails. Allocates nothing.
void DrawRaceCars(IDirect3DDevice8* device, const CarDrawSettings& settings);
