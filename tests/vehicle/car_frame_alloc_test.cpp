// A running race's frame work allocates nothing.
#include <gtest/gtest.h>

#include "vehicle/alloc_counter.h"
#include "vehicle/car_sound.h"
#include "vehicle/vehicle_fixture.h"

namespace {

class CarFrame : public RaceWorld {};

TEST_F(CarFrame, RacingFramesAllocateNothing) {
    MakeWorld(65, 65, 4.0f, 5.0f, 10);
    // Four cars close together, two of them turning, so that contacts, resets
    // and ghosts all happen while counting.
    const D3DXVECTOR3 grid[4] = {{-10, 6, 4}, {-10, 6, -4}, {-4, 6, 4}, {-4, 6, -4}};
    for (int slot = 0; slot < kCarSlots; ++slot) {
        RaceCar& car = AddCar(slot, grid[slot], 0);
        car.forcesOn = car.active = true;
        car.targetWaypoint = 2;
    }
    const auto drive = [](int frame) {
        for (int slot = 0; slot < kCarSlots; ++slot) {
            gRaceCars[slot].throttle = 1;
            gRaceCars[slot].steerInput = (slot % 2 == 0 && frame % 90 < 30) ? 1 : 0;
        }
    };
    for (int frame = 0; frame < 120; ++frame) {
        drive(frame);
        Frame(1.0f / 60);
        UpdateCarSounds(16.0f, {0, 20, 0}, 90.0f, -10.0f);
    }
    gRaceCars[1].ResetOntoTrack();  // a ghost among the others
    ResetAllocationCount();
    CountAllocations(true);
    for (int frame = 0; frame < 240; ++frame) {
        drive(frame);
        Frame(1.0f / 60);
        UpdateCarSounds(16.0f, {0, 20, 0}, 90.0f, -10.0f);
        if (frame == 100) gRaceCars[2].ResetOntoTrack();
    }
    CountAllocations(false);
    EXPECT_EQ(AllocationCount(), 0);
    // The counter does count.
    CountAllocations(true);
    auto* probe = new int(3);
    CountAllocations(false);
    delete probe;
    EXPECT_EQ(AllocationCount(), 1);
}

}  // namespace
