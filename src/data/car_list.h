#pragma once
// The cars of "Data/CarList.txt", one parameter file each under "Data\Cars\".
// The front end's car index and the race's car slots refer to this order.

#include <string>
#include <string_view>
#include <vector>

#include "data/fixed_string.h"

// A value the car file leaves out or gets wrong keeps the default here: an
// ordinary small car that drives, so one bad number never strands a race.
struct CarRecord {
    Name64 name;                    // display name
    float maxSpeed = 12.0f;         // cap of the forward drive force
    float maxReverseSpeed = -5.0f;  // cap of the backward drive force; negative
    float accel = 0.42f;            // rate at which the drive force builds
    float maxSteer = 0.56f;         // radians
    float steer = 0.0022f;          // radians per millisecond
    float mass = 1.0f;
    float frontSpring = 4.0f;   // wheels 1 and 2
    float rearSpring = 4.0f;    // wheels 3 and 4
    int refraction = 0;         // kept with the car; nothing in the race reads it
    FixedString<128> bodyMesh;  // EMD file relative to "Meshes/Cars/"
    float bodyHeight = 1.4f;    // the body mesh is scaled to this height
    float bodyOffset[3] = {0.0f, 0.7f, 0.0f};
    float box1Size[3] = {3.7f, 0.6f, 1.7f};
    float box1Position[3] = {0.0f, 0.55f, 0.0f};
    float box2Size[3] = {1.8f, 0.5f, 1.5f};  // also sets the inertia
    float box2Position[3] = {-0.2f, 1.1f, 0.0f};
    FixedString<128> wheelMesh;  // EMD file relative to "Meshes/Cars/"
    float wheelHeight = 0.7f;    // the wheel's diameter
    // Wheels 1 and 2 are the front (steered, driven) wheels.
    float wheelPositions[4][3] = {
        {1.3f, 0.45f, 0.75f}, {1.3f, 0.45f, -0.75f}, {-1.3f, 0.45f, 0.75f}, {-1.3f, 0.45f, -0.75f}};
    Name64 engineSound;                    // relative to "Sound//SFX//"; looped
    float engineBaseFrequency = 16537.0f;  // Hz at standstill
    float engineTopFrequency = 50715.0f;   // Hz at full drive force
    // 0..100, the four bars of the car-selection screen.
    float speedRating = 50.0f;
    float accelerationRating = 50.0f;
    float handlingRating = 50.0f;
    float massRating = 50.0f;
};

extern std::vector<CarRecord> CarList;

// Reads the list and appends one record per car file that can be read; a missing
// car file drops that car and the others keep their order.
void LoadCarList(const std::string& path);
// Reads one car file ("Data\Cars\" + name) and appends its record; false when
// the file is missing or ends before its last value (the car is then dropped).
bool LoadCarFile(const std::string& path);

// The readers on the files' bytes (also the fuzzing entries). ParseCarList
// appends the car file names; ParseCarFile fills car and returns whether every
// position of the file was present. A value that reads but makes no sense
// (zero or negative masses and sizes, a forward speed below zero, a value far
// beyond any car) is warned about and replaced by the record's default.
void ParseCarList(std::string_view text, const char* source, std::vector<Name64>* carFiles);
bool ParseCarFile(std::string_view text, const char* source, CarRecord* car);
// The range checks ParseCarFile applies.
void CheckCarValues(const char* source, CarRecord* car);

// Index of the first car with exactly this display name, or -1.
int FindCar(std::string_view name);
