#pragma once
#include <string>
#include <vector>

#include "content_output.h"
#include "meshes/car_meshes.h"
#include "pictures/car_pictures.h"

namespace content {

struct ContentOptions;

// How a car's engine loop sounds (sound/effects.cpp renders it).
struct EngineVoice {
    int cylinders;
    float firingHz;   // firing rate of the recorded loop
    float roughness;  // 0 smooth .. 1 rattling
    float growl;      // low-frequency body 0..1
};

struct CarDesign {
    std::string name;  // display name, also the key of unlock lists
    std::string stem;  // lower-case file stem
    CarShape shape;
    CarLivery livery;
    float maxSpeed, maxReverseSpeed, accel, maxSteer, steer, mass;
    EngineVoice voice;
    std::string EngineFile() const { return stem + "_engine.wav"; }
};

// The six cars, "Beemer" and "Mars" first (they are unlocked from the start).
std::vector<CarDesign> CarDesigns();

// Body and wheel meshes, paint atlases, car files and "Data/CarList.txt".
void GenerateCars(const ContentOptions& options, ContentOutput& out);

}  // namespace content
