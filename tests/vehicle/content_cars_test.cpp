// The content tool's six cars as the race reads them: each must stand on its
// wheels, drawn touching the ground, and, at full throttle, stay level and
// reach the speed its drive cap is designed for, a believable one.
#include <gtest/gtest.h>

#include <cmath>

#include "content_output.h"
#include "data/car_list.h"
#include "generator.h"
#include "meshes/cars.h"
#include "race/race_hud.h"
#include "support/temp_dir.h"
#include "vehicle/vehicle_fixture.h"

namespace {

constexpr float kGround = 5.0f;
constexpr float kFrame = 1.0f / 60;

class ContentCars : public RaceWorld {};

TEST_F(ContentCars, EveryCarDrivesLevelToItsDesignedTopSpeed) {
    ScopedGameDir dir;
    // Written apart from the game folder's "Meshes/": the physics needs no mesh.
    content::ContentOutput out(dir.Path() + "/generated");
    content::ContentOptions options;
    content::GenerateCars(options, out);
    const std::vector<content::CarDesign> designs = content::CarDesigns();
    ASSERT_EQ(designs.size(), 6u);
    for (const content::CarDesign& design : designs) {
        SCOPED_TRACE(design.name);
        CarList.clear();
        ASSERT_TRUE(LoadCarFile("generated/Data/Cars/" + design.stem + ".car"));
        const CarRecord record = CarList[0];
        MakeWorld(129, 129, 8.0f, kGround);
        RaceCar& car = AddCar(0, {-450.0f, kGround + 1.0f, 0}, 0, record);
        car.forcesOn = true;
        Frames(90, kFrame);  // settle
        // Resting on its springs, not on its hull.
        for (int w = 0; w < 4; ++w) EXPECT_GT(car.body->GetSensor(w)->GetDetectDepth(), 0.0f) << w;
        EXPECT_GT(car.bodyMatrix.m[1][1], 0.999f);
        // Drawn wheels stand on the ground: a wheel is drawn at most 0.4 below
        // its sensor, and its lowest point is half the wheel height under that.
        for (int w = 0; w < 4; ++w) {
            const float bottom = car.wheelMatrix[w]._42 - record.wheelHeight / 2;
            EXPECT_NEAR(bottom, kGround, 0.08f) << "wheel " << w;
        }
        car.active = true;
        float worstPitch = 0.0f;
        for (int frame = 0; frame < 200; ++frame) {
            car.throttle = 1;
            Frame(kFrame);
            // The forward axis' rise: the nose must not lift under the drive.
            worstPitch = std::fmax(worstPitch, std::fabs(car.bodyMatrix.m[0][1]));
        }
        // Both front wheels push with the drive force against a drag of 0.6 x speed;
        // the springs and the grip take little off it.
        const float speed = car.body->GetVelocity().x;
        const float top = 2 * record.maxSpeed / 0.6f;
        EXPECT_NEAR(speed, top, 0.07f * top);
        // A rally car's top speed on the readout, not a record car's.
        const float kmh = SpeedReadoutValue(speed, 4.0f, SpeedUnit::kKilometresPerHour);
        EXPECT_GT(kmh, 150.0f);
        EXPECT_LT(kmh, 260.0f);
        EXPECT_LT(worstPitch, std::sin(4.0f * 0.017453292f));
        EXPECT_FALSE(car.blinking);
        sim.reset();
    }
}

}  // namespace
