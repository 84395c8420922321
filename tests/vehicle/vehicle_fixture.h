#pragma once
// A race world in miniature: a flat grid terrain the race's physics set-up
// turns into the ground, a test car, a straight track and the car slots
// cleared around each test.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/car_list.h"
#include "terrain/terra.h"
#include "vehicle/race_car.h"

// cols x rows vertices cellSize apart at `height`, centred on the origin.
void MakeFlatTerrain(TNode_Terra* terra, int cols, int rows, float cellSize, float height);

// A hatchback: mass 1, springs 4.3 / 4.1, top drive force 12; its hull's
// floor `lift` above the body centre (the mass centre), its wheels' sensors
// 0.05 above the floor.
CarRecord TestCarRecord(float lift = 0.0f);

class RaceWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the terrain and the simulator (objectCount scene objects).
    void MakeWorld(int cols, int rows, float cellSize, float height, int objectCount = 0);
    // Builds a car in `slot` and places it at `pos` facing heading a (degrees).
    RaceCar& AddCar(int slot, D3DXVECTOR3 pos, float headingDegrees = 0.0f,
                    const CarRecord& record = TestCarRecord());
    // One frame as the race runs it: update, fall check, step, sync.
    void Frame(float dt);
    void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) Frame(dt);
    }

    TNode_Terra terra;
    std::unique_ptr<PhysSimulator> sim;
    std::vector<Waypoint> waypoints;
};
