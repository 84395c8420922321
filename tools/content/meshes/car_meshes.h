#pragma once
#include <string>

#include "formats/emd.h"
#include "meshes/mesh_builder.h"

namespace content {

// Regions of a car's paint atlas; the painter and the body builder share them.
namespace car_atlas {
constexpr UvRect kSide{0.0f, 0.0f, 1.0f, 0.5f};  // side view, planar over the body
constexpr UvRect kTop{0.0f, 0.5f, 0.5f, 0.75f};  // paint of bonnet, roof, ends
constexpr UvRect kGlass{0.5f, 0.5f, 0.75f, 0.75f};
constexpr UvRect kGrille{0.75f, 0.5f, 1.0f, 0.75f};  // grille with headlights
constexpr UvRect kTail{0.5f, 0.75f, 0.75f, 1.0f};    // rear panel with lamps
constexpr UvRect kDark{0.75f, 0.75f, 1.0f, 1.0f};    // bumpers, bars, plastic
constexpr UvRect kChassis{0.0f, 0.75f, 0.5f, 1.0f};  // underside, number plate
}  // namespace car_atlas

// Wheel atlas: tread on the left half, four rim designs in the right half's quadrants.
namespace wheel_atlas {
constexpr UvRect kTread{0.0f, 0.0f, 0.5f, 1.0f};
UvRect Rim(int style);  // style 0..3
constexpr UvRect kInner{0.02f, 0.02f, 0.1f, 0.1f};
}  // namespace wheel_atlas

enum class BodyStyle { kHatch, kBuggy, kPickup, kSuv, kCoupe, kTrophyTruck };

// Geometry of one car in body space: +x forward, +y up, wheels 1 and 3 on +z.
struct CarShape {
    BodyStyle style = BodyStyle::kHatch;
    float length = 4.2f, width = 1.9f;
    float hullBottom = 0.0f, hullTop = 0.75f;
    float cabinRear = -1.3f, cabinFront = 0.6f, roof = 1.45f;
    float wheelBase = 2.7f, track = 1.85f;
    float wheelRadius = 0.5f, wheelWidth = 0.42f, wheelY = 0.05f;
    float rearOverhangX = 0.0f;  // shifts the wheels along x
    int rimStyle = 0;
};

// Body mesh with the given paint atlas file.
formats::EmdFile BuildCarBody(const CarShape& shape, const std::string& atlas);
// One wheel: a cylinder along z whose outer face (hub cap) looks towards +z.
formats::EmdFile BuildWheel(const CarShape& shape, const std::string& atlas);

}  // namespace content
