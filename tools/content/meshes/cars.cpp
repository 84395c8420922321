#include "meshes/cars.h"

#include <algorithm>

#include "formats/text_formats.h"
#include "generator.h"
#include "pictures/painter.h"
#include "rng.h"

namespace content {
namespace {

// Physics values are tuned around the game's fixed grip (4.68 per wheel) and
// rolling drag (0.6): light cars corner, heavy cars shove.
CarDesign Design(const std::string& name, const std::string& stem, BodyStyle style) {
    CarDesign d{};
    d.name = name;
    d.stem = stem;
    d.shape.style = style;
    return d;
}

// Wheel sensors sit this far above the hull floor.
constexpr float kSensorAboveFloor = 0.05f;
// The game draws a wheel at most 0.4 below its sensor origin, so a car stands
// on its drawn wheels only while its sensors sink 0.6 or more into the ground.
// Springs adding up to 8 x mass over a front and a rear wheel carry a resting
// car with every sensor 0.625 deep (gravity 10): the ground lies 0.375 below
// the sensors, and there the body origin (the mass centre) is put.
constexpr float kSpringSumPerMass = 8.0f;
constexpr float kRestGround = 0.375f;
// The mass centre's distance from the rear axle, as a share of the wheelbase.
// The drive pushes along the body's forward axis at the front wheels, so a
// pitched body turns some of it into a lift at the nose; springs this soft
// hold the pitch only with a long rear arm (longer than drive / (8 x mass)),
// and the front springs take the larger share of the weight.
constexpr float kRearShare = 0.85f;

float Rating(float v, float lo, float hi) {
    return std::clamp((v - lo) / (hi - lo) * 100.0f, 5.0f, 100.0f);
}

}  // namespace

std::vector<CarDesign> CarDesigns() {
    std::vector<CarDesign> cars;

    CarDesign beemer = Design("Beemer", "beemer", BodyStyle::kHatch);
    beemer.shape = {BodyStyle::kHatch,
                    4.0f,
                    1.85f,
                    0.0f,
                    0.78f,
                    -1.55f,
                    0.75f,
                    1.5f,
                    2.55f,
                    1.8f,
                    0.46f,
                    0.4f,
                    0.05f,
                    0,
                    0};
    beemer.livery = {Argb(255, 30, 80, 190), Argb(255, 240, 240, 245), 0, 11};
    beemer.maxSpeed = 4.68f, beemer.maxReverseSpeed = -3.0f, beemer.accel = 0.42f;
    beemer.maxSteer = 0.56f, beemer.steer = 0.0022f, beemer.mass = 1.0f;
    beemer.voice = {4, 95, 0.25f, 0.35f};
    cars.push_back(beemer);

    CarDesign mars = Design("Mars", "mars", BodyStyle::kBuggy);
    mars.shape = {BodyStyle::kBuggy,
                  3.7f,
                  1.9f,
                  0.05f,
                  0.6f,
                  -1.1f,
                  0.9f,
                  1.55f,
                  2.5f,
                  2.0f,
                  0.55f,
                  0.48f,
                  0.1f,
                  0,
                  1};
    mars.livery = {Argb(255, 196, 60, 30), Argb(255, 250, 200, 40), 1, 22};
    mars.maxSpeed = 4.44f, mars.maxReverseSpeed = -3.3f, mars.accel = 0.56f;
    mars.maxSteer = 0.62f, mars.steer = 0.0028f, mars.mass = 0.8f;
    mars.voice = {2, 70, 0.6f, 0.5f};
    cars.push_back(mars);

    CarDesign hauler = Design("Hauler", "hauler", BodyStyle::kPickup);
    hauler.shape = {BodyStyle::kPickup,
                    4.8f,
                    2.0f,
                    0.1f,
                    0.95f,
                    -0.35f,
                    1.0f,
                    1.75f,
                    3.1f,
                    1.95f,
                    0.55f,
                    0.45f,
                    0.12f,
                    0,
                    3};
    hauler.livery = {Argb(255, 40, 110, 60), Argb(255, 220, 210, 170), 3, 33};
    hauler.maxSpeed = 5.04f, hauler.maxReverseSpeed = -2.7f, hauler.accel = 0.32f;
    hauler.maxSteer = 0.46f, hauler.steer = 0.0017f, hauler.mass = 1.6f;
    hauler.voice = {8, 60, 0.35f, 0.9f};
    cars.push_back(hauler);

    CarDesign trooper = Design("Trooper", "trooper", BodyStyle::kSuv);
    trooper.shape = {BodyStyle::kSuv, 4.3f,  1.95f, 0.12f, 0.92f, -1.95f, 0.85f, 1.95f, 2.7f, 1.9f,
                     0.52f,           0.44f, 0.14f, 0,     2};
    trooper.livery = {Argb(255, 110, 115, 70), Argb(255, 70, 80, 50), 4, 44};
    trooper.maxSpeed = 4.5f, trooper.maxReverseSpeed = -3.0f, trooper.accel = 0.36f;
    // Quicker steering and a lighter body keep it on the road in corners.
    trooper.maxSteer = 0.56f, trooper.steer = 0.0024f, trooper.mass = 1.3f;
    trooper.voice = {6, 75, 0.45f, 0.7f};
    cars.push_back(trooper);

    CarDesign comet = Design("Comet", "comet", BodyStyle::kCoupe);
    comet.shape = {BodyStyle::kCoupe,
                   4.3f,
                   1.85f,
                   -0.02f,
                   0.68f,
                   -1.2f,
                   0.55f,
                   1.22f,
                   2.65f,
                   1.95f,
                   0.45f,
                   0.42f,
                   0.02f,
                   0,
                   0};
    comet.livery = {Argb(255, 240, 200, 30), Argb(255, 30, 30, 30), 2, 55};
    // A light, fast coupe: its wide track resists rolling over on landings and
    // its light body and quick steering keep it on the road in the tight
    // corners, where a heavier, slower-steering Comet left the road or rolled.
    comet.maxSpeed = 5.28f, comet.maxReverseSpeed = -3.0f, comet.accel = 0.45f;
    comet.maxSteer = 0.56f, comet.steer = 0.0024f, comet.mass = 1.0f;
    comet.voice = {4, 120, 0.15f, 0.25f};
    cars.push_back(comet);

    CarDesign scarab = Design("Scarab", "scarab", BodyStyle::kTrophyTruck);
    scarab.shape = {BodyStyle::kTrophyTruck,
                    4.9f,
                    2.1f,
                    0.15f,
                    0.9f,
                    -0.6f,
                    1.05f,
                    1.7f,
                    3.2f,
                    2.3f,
                    0.6f,
                    0.5f,
                    0.18f,
                    0,
                    1};
    scarab.livery = {Argb(255, 235, 235, 230), Argb(255, 200, 30, 40), 5, 66};
    scarab.maxSpeed = 5.04f, scarab.maxReverseSpeed = -3.3f, scarab.accel = 0.5f;
    // Tall: a wide track, a light body and a top drive of 13 keep it on its
    // wheels and on the road in corners.
    scarab.maxSteer = 0.55f, scarab.steer = 0.0024f, scarab.mass = 1.0f;
    scarab.voice = {8, 55, 0.55f, 1.0f};
    cars.push_back(scarab);
    return cars;
}

void GenerateCars(const ContentOptions& options, ContentOutput& out) {
    const uint32_t seed = uint32_t(Rng(options.seed, "cars").Next());
    SavePicture(out, "Texture/wheels.jpg", PaintWheelAtlas(seed));
    std::vector<std::string> carFiles;
    for (const CarDesign& d : CarDesigns()) {
        const CarShape& s = d.shape;
        const std::string atlas = "car_" + d.stem + ".jpg";
        float hullTopFraction = (s.hullTop - s.hullBottom) / (s.roof - s.hullBottom);
        CarLivery livery = d.livery;
        livery.seed += seed;
        SavePicture(out, "Texture/" + atlas, PaintCarAtlas(livery, hullTopFraction));
        formats::EmdFile body = BuildCarBody(s, atlas);
        formats::EmdFile wheel = BuildWheel(s, "wheels.jpg");
        SaveMesh(out, "Meshes/Cars/" + d.stem + ".emd", body);
        SaveMesh(out, "Meshes/Cars/" + d.stem + "_wheel.emd", wheel);

        // The body origin is the mass centre. Drive and grip push at the ground
        // contact, so an origin up in the hull pitches the nose up under throttle
        // and rolls the car in turns: every part is modelled `lift` higher, which
        // leaves the origin near the ground at rest, and `shift` further back.
        const float sensorY = s.hullBottom + kSensorAboveFloor;
        const float lift = kRestGround - sensorY;
        // The game rescales the mesh to bodyHeight and centres it on its box, so
        // these two values put every vertex back where it was modelled.
        const MeshBounds bounds = BoundsOf(body);
        formats::CarFile c;
        c.name = d.name;
        c.maxSpeed = d.maxSpeed;
        c.maxReverseSpeed = d.maxReverseSpeed;
        c.accel = d.accel;
        c.maxSteer = d.maxSteer;
        c.steer = d.steer;
        c.mass = d.mass;
        const float fx0 = s.wheelBase / 2 + s.rearOverhangX,
                    rx0 = -s.wheelBase / 2 + s.rearOverhangX;
        const float shift = rx0 + kRearShare * s.wheelBase;
        const float aF = fx0 - shift, aR = shift - rx0;
        // Equal sinking front and rear: front x aF = rear x aR.
        c.frontSpring = kSpringSumPerMass * d.mass * aR / s.wheelBase;
        c.rearSpring = kSpringSumPerMass * d.mass * aF / s.wheelBase;
        c.refraction = 1;
        c.bodyMesh = d.stem + ".emd";
        c.bodyHeight = bounds.Size()[1];
        c.bodyOffset = bounds.Centre();
        c.bodyOffset[1] += lift;
        c.bodyOffset[0] -= shift;
        c.box1Size = {s.length * 0.92f, s.hullTop - s.hullBottom, s.width * 0.9f};
        c.box1Position = {-shift, (s.hullTop + s.hullBottom) / 2 + lift, 0};
        c.box2Size = {s.cabinFront - s.cabinRear, s.roof - s.hullTop, s.width * 0.8f};
        c.box2Position = {(s.cabinFront + s.cabinRear) / 2 - shift, (s.roof + s.hullTop) / 2 + lift,
                          0};
        c.wheelMesh = d.stem + "_wheel.emd";
        c.wheelHeight = BoundsOf(wheel).Size()[1];
        // A sensor must start inside the hull: one below the floor starts under the
        // ground when the car rests on its floor and never lifts it. The wheel is
        // drawn wheelHeight / 2 - 0.4 above its sensor origin.
        const float fx = fx0 - shift, rx = rx0 - shift;
        const float wy = sensorY + lift;
        c.wheels = {{{fx, wy, s.track / 2},
                     {fx, wy, -s.track / 2},
                     {rx, wy, s.track / 2},
                     {rx, wy, -s.track / 2}}};
        c.engineSound = d.EngineFile();
        c.engineBaseHz = 22050 * 0.75f;
        c.engineTopHz = 22050 * (1.9f + d.maxSpeed / 11.4f);
        c.speedRating = Rating(d.maxSpeed, 3.3f, 6.3f);
        c.accelRating = Rating(d.accel / d.mass, 0.15f, 0.75f);
        c.handlingRating = Rating(d.maxSteer * d.steer * 1000 / d.mass, 0.4f, 2.3f);
        c.massRating = Rating(d.mass, 0.6f, 1.8f);
        const std::string file = d.stem + ".car";
        out.WriteText("Data/Cars/" + file, formats::WriteCarFile(c));
        carFiles.push_back(file);
    }
    out.WriteText("Data/CarList.txt", formats::WriteNameList(carFiles));
}

}  // namespace content
