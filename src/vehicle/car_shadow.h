#pragma once
// Car shadows on the ground: a patch of terrain-shaped triangles under the
// car, kept in the car's shadow buffer, darkened by the blob picture or by
// the car's own silhouette seen from the light.

#include "render/texture_cache.h"
#include "vehicle/race_car.h"

class TNode_Terra;

// Lets go of the render-target surfaces kept between frames (they hold their
// textures); run before the targets are released.
void ForgetShadowTargetSurfaces();

// "SimpleSh.jpg"; a missing picture leaves blob shadows undrawn.
void LoadBlobShadowPicture();

// The patch is a rectangle turned by the car's heading; the white of the
// picture darkens the ground.
void DrawBlobShadow(RaceCar& car, IDirect3DDevice8* device, const TNode_Terra& terra);
// The car is drawn into target from a light above and behind it, and the
// 15 x 15 square of ground under it is darkened where the silhouette falls.
void DrawProjectedShadow(RaceCar& car, IDirect3DDevice8* device, const TNode_Terra& terra,
                         const TextureRef& target);
