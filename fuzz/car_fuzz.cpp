// Car files from hostile bytes through the race's own loading: the reader and
// its range checks, the car built on a flat ground, then a second driven at
// full throttle and steer. Every value the record keeps must be finite, and
// the car must stay somewhere: a body that flies off to infinity or NaN would
// stall the race.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "data/car_list.h"
#include "data/data_warning.h"
#include "platform/system.h"
#include "terrain/terra.h"
#include "vehicle/race_car.h"

namespace {

void Quiet(const char*) {}

void CheckFinite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) std::abort();
}

void CheckRecord(const CarRecord& car) {
    const float values[] = {car.maxSpeed,
                            car.maxReverseSpeed,
                            car.accel,
                            car.maxSteer,
                            car.steer,
                            car.mass,
                            car.frontSpring,
                            car.rearSpring,
                            car.bodyHeight,
                            car.wheelHeight,
                            car.engineBaseFrequency,
                            car.engineTopFrequency,
                            car.speedRating,
                            car.accelerationRating,
                            car.handlingRating,
                            car.massRating};
    CheckFinite(values, sizeof values / sizeof values[0]);
    CheckFinite(car.bodyOffset, 3);
    CheckFinite(car.box1Size, 3);
    CheckFinite(car.box1Position, 3);
    CheckFinite(car.box2Size, 3);
    CheckFinite(car.box2Position, 3);
    CheckFinite(&car.wheelPositions[0][0], 12);
}

// A flat 200 m square at height 0 with a straight track along +x.
struct World {
    TNode_Terra terra;
    std::vector<Waypoint> waypoints = {
        {-40, 0, 0, -1, 1}, {0, 0, 0, -1, 1}, {40, 0, 0, -1, 1}, {80, 0, 0, -1, 1}};

    World() {
        const int cells = 21;
        const float size = 10.0f;
        terra.cols = terra.rows = cells;
        terra.cellX = terra.cellZ = size;
        terra.width = terra.depth = size * float(cells - 1);
        terra.vertices.assign(size_t(cells) * size_t(cells), TerraGridVertex{});
        for (int r = 0; r < cells; ++r) {
            for (int c = 0; c < cells; ++c) {
                TerraGridVertex& v = terra.vertices[size_t(c + r * cells)];
                v.x = float(c) * size - terra.width / 2;
                v.z = terra.depth / 2 - float(r) * size;
                v.y = 0.0f;
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = [] {
        SetDialogsEnabled(false);
        SetMessageBoxEcho(false);
        SetDataWarningSink(Quiet);
        return new World;
    }();
    CarRecord car;
    ParseCarFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.car", &car);
    CheckRecord(car);

    for (RaceCar& slot : gRaceCars) slot = RaceCar{};
    for (int& index : gRaceCarIndex) index = -1;
    gCarDriver = nullptr;
    gRaceWaypoints = world->waypoints.data();
    gRaceWaypointCount = int(world->waypoints.size());
    std::unique_ptr<PhysSimulator> sim = CreateRaceSimulator(0, &world->terra);
    if (!sim) std::abort();
    gRaceCarIndex[0] = 0;
    RaceCar& raced = gRaceCars[0];
    raced.BuildCar(0, car);
    raced.PlaceCar({0, 3, 0}, 0.0f, 0.0f, 0.0f);
    raced.active = true;
    raced.forcesOn = true;
    raced.throttle = 1;
    raced.steerInput = size % 3 == 0 ? -1 : 1;
    const float dt = 1.0f / 60.0f;  // seconds, as the race steps
    for (int frame = 0; frame < 60; ++frame) {
        UpdateCarBlinking();
        SetCarCollisionTable(sim.get());
        raced.UpdateCar(dt, 1.0f);
        raced.CheckFall();
        StepRaceSimulation(sim.get(), dt);
        raced.SyncCar(dt);
    }
    const float where[3] = {raced.position.x, raced.position.y, raced.position.z};
    CheckFinite(where, 3);

    for (RaceCar& slot : gRaceCars) slot = RaceCar{};
    for (int& index : gRaceCarIndex) index = -1;
    gRaceSimulator = nullptr;
    gRaceWaypoints = nullptr;
    gRaceWaypointCount = 0;
    return 0;
}
