#pragma once
// A track as the race's chase camera sees it, drawn in software: the ground with
// its textures, light map and road, the scenery and cars, the sky behind. The
// menu's slideshow pictures are painted from these views.
#include <functional>
#include <string>
#include <vector>

#include "formats/emd.h"
#include "formats/image.h"
#include "preview/mesh_render.h"
#include "tracks/track_model.h"

namespace content {

using MeshLookup = std::function<const formats::EmdFile*(const std::string& name)>;

struct ChaseCar {
    const formats::EmdFile* body = nullptr;
    float height = 1.6f;  // the body's drawn height
    float ahead = 0;      // along the route from the focus point
    float aside = 0;      // toward the right of the way of travel
};

struct ChaseView {
    int sample = 0;              // route sample the camera follows
    bool backward = false;       // the way of travel
    float distance = 45;         // from the focus car, 40 degrees above it as the race's camera
    float yawOffset = 0;         // degrees the camera hangs off straight behind
    std::vector<ChaseCar> cars;  // the first is the focus car
};

formats::Image RenderChaseView(const Track& track, const formats::Image& lightMap,
                               const TextureLookup& textures, const MeshLookup& meshes,
                               const ChaseView& view, uint32_t skyTop, uint32_t skyHorizon,
                               int width, int height);

}  // namespace content
