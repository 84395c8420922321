// Which car pairs collide, and what a contact does: a crash sound and, for
// the player, the loss of most of the drive force.
#include <cmath>
#include <cstdlib>

#include "input/input_system.h"
#include "sound/sound_system.h"
#include "vehicle/car_sound.h"
#include "vehicle/race_car.h"

// Each pair of used slots gets a response by collision id (slot plus kCarCollisionIdBase). A pair
// passes through each other while either car blinks, and otherwise gets impulses with the
// callback. Only the first slot's id gets a scenery response here.
void SetCarCollisionTable(PhysSimulator* sim) {
    if (!sim) return;
    for (int i = 0; i < kCarSlots; ++i) {
        if (!CarSlotUsed(i)) continue;
        for (int j = i + 1; j < kCarSlots; ++j) {
            if (!CarSlotUsed(j)) continue;
            const bool ghost = gRaceCars[i].blinking || gRaceCars[j].blinking;
            sim->SetCollisionResponse(
                i + kCarCollisionIdBase, j + kCarCollisionIdBase,
                ghost ? PHYS_RESPONSE_IGNORE : PHYS_RESPONSE_IMPULSE_CALLBACK);
        }
    }
    sim->SetCollisionResponse(kCarCollisionIdBase, kSceneryCollisionId,
                              PHYS_RESPONSE_IMPULSE_CALLBACK);
}

// Each used car whose body is in the contact gets a crash sound, so a car-to-car contact sounds
// for both. The player's car also rumbles, and a drive force above 3 drops to 1.
void CarCollisionCallback(const PhysCollisionInfo& info, void*) {
    for (int i = 0; i < kCarSlots; ++i) {
        if (!CarSlotUsed(i)) continue;
        RaceCar& car = gRaceCars[i];
        if (!car.body || (info.bodyA != car.body && info.bodyB != car.body)) continue;
        PlayCrashSound(car.position);
        if (i == 0) gInputSystem.RumbleCrash();
        if (i == 0 && car.driveForce > 3.0f) car.driveForce = 1.0f;
    }
}
