/*
 * Builds the small race world the vehicle tests drive in: a flat grid terrain, a hatchback car
 * record, a four-point straight track and cleared car slots. Much of that state is global
 * (gRaceCars, gRaceCarIndex, gRaceWaypoints, gRaceSimulator), so SetUp and TearDown reset it
 * around every test, and TearDown also drops the simulator. MakeWorld creates the simulator and
 * checks that it became gRaceSimulator. The tests then add cars with AddCar and advance them with
 * Frame, which runs the car updates, one physics step and the car syncs, in that order.
 */
#include "vehicle/vehicle_fixture.h"

#include <cmath>

#include "physics/physics_node.h"
#include "platform/system.h"

void MakeFlatTerrain(TNode_Terra* terra, int cols, int rows, float cellSize, float height) {
    terra->cols = cols;
    terra->rows = rows;
    terra->cellX = terra->cellZ = cellSize;
    // cols counts vertices, so there are cols - 1 cells: 129 columns 8 apart give a width of 1024,
    // and x runs from -512 to +512.
    terra->width = cellSize * float(cols - 1);
    terra->depth = cellSize * float(rows - 1);
    terra->vertices.assign(size_t(cols) * size_t(rows), TerraGridVertex{});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            TerraGridVertex& v = terra->vertices[size_t(c + r * cols)];
            v.x = float(c) * cellSize - terra->width / 2;
            // Row 0 lies at z = +depth/2 and the last row at -depth/2; vertices are stored row by
            // row at index c + r * cols.
            v.z = terra->depth / 2 - float(r) * cellSize;
            v.y = height;
        }
    }
}

CarRecord TestCarRecord(float lift) {
    CarRecord car;
    car.name.Set("Test Car");
    car.maxSpeed = 12.0f;
    car.maxReverseSpeed = -5.0f;
    car.accel = 0.42f;
    car.maxSteer = 0.56f;
    car.steer = 0.0022f;
    car.mass = 1.0f;
    car.frontSpring = 4.3f;
    car.rearSpring = 4.1f;
    car.bodyHeight = 1.785f;
    car.wheelHeight = 0.92f;
    // A hatchback: hull from `lift` to lift + 0.78 above the body origin, a
    // cabin on top, and the wheels' sensors just above the hull's floor, so
    // that a car resting on its floor still finds the ground below.
    const float sensorY = lift + 0.05f;
    // Each box's centre sits half its height above its base. The hull centre at lift + 0.39 puts
    // its floor at lift, and the cabin centre at lift + 0.78 + 0.36 rests it on the hull's top,
    // set 0.4 back along x.
    const float box1Size[3] = {3.68f, 0.78f, 1.665f}, box1Pos[3] = {0, lift + 0.39f, 0};
    const float box2Size[3] = {2.3f, 0.72f, 1.48f}, box2Pos[3] = {-0.4f, lift + 1.14f, 0};
    for (int i = 0; i < 3; ++i) {
        car.box1Size[i] = box1Size[i], car.box1Position[i] = box1Pos[i];
        car.box2Size[i] = box2Size[i], car.box2Position[i] = box2Pos[i];
    }
    // Front pair first, at +x (the car's forward axis).
    const float wheels[4][3] = {{1.275f, sensorY, 0.9f},
                                {1.275f, sensorY, -0.9f},
                                {-1.275f, sensorY, 0.9f},
                                {-1.275f, sensorY, -0.9f}};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 3; ++i) car.wheelPositions[w][i] = wheels[w][i];
    car.engineBaseFrequency = 22050;
    car.engineTopFrequency = 50000;
    return car;
}

void RaceWorld::SetUp() {
    SetDialogsEnabled(false);
    // Cars and slot indices left over from an earlier test would otherwise still count as used in
    // Frame.
    for (RaceCar& car : gRaceCars) car = RaceCar{};
    for (int& index : gRaceCarIndex) index = -1;
    gCarDriver = nullptr;
    // A straight track along +x.
    waypoints = {{-40, 0, 0, -1, 1}, {0, 0, 0, -1, 1}, {40, 0, 0, -1, 1}, {80, 0, 0, -1, 1}};
    // The global points into this fixture's vector, so the vector must not grow after this;
    // TearDown clears the pointer before the vector goes away.
    gRaceWaypoints = waypoints.data();
    gRaceWaypointCount = int(waypoints.size());
}

void RaceWorld::TearDown() {
    for (RaceCar& car : gRaceCars) car = RaceCar{};
    for (int& index : gRaceCarIndex) index = -1;
    gRaceWaypoints = nullptr;
    gRaceWaypointCount = 0;
    // The global is cleared before the simulator it names is destroyed.
    gRaceSimulator = nullptr;
    sim.reset();
}

void RaceWorld::MakeWorld(int cols, int rows, float cellSize, float height, int objectCount) {
    MakeFlatTerrain(&terra, cols, rows, cellSize, height);
    for (Waypoint& w : waypoints) w.y = height;
    sim = CreateRaceSimulator(objectCount, &terra);
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(sim);
    ASSERT_EQ(gRaceSimulator, sim.get());
}

RaceCar& RaceWorld::AddCar(int slot, D3DXVECTOR3 pos, float headingDegrees,
                           const CarRecord& record) {
    gRaceCarIndex[slot] = 0;
    RaceCar& car = gRaceCars[slot];
    car.BuildCar(slot, record);
    // Degrees become radians through pi/180 and are negated: a heading of 90 passes -1.5708 as the
    // second angle.
    car.PlaceCar(pos, 0.0f, -headingDegrees * 0.017453292f, 0.0f);
    return car;
}

void RaceWorld::Frame(float dt) {
    UpdateCarBlinking();
    SetCarCollisionTable(sim.get());
    // Every used slot is updated and fall-checked before the single physics step, and synced only
    // after it.
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (!CarSlotUsed(slot)) continue;
        gRaceCars[slot].UpdateCar(dt, 1.0f);
        gRaceCars[slot].CheckFall();
    }
    StepRaceSimulation(sim.get(), dt);
    for (int slot = 0; slot < kCarSlots; ++slot)
        if (CarSlotUsed(slot)) gRaceCars[slot].SyncCar(dt);
}
