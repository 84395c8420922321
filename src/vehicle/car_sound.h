#pragma once
// The car sounds' state: seven crash channels shared by all cars and one
// looping engine per slot.

#include "platform/d3dx8.h"
#include "vehicle/race_car.h"

struct CrashChannel {
    int sample = -1;  // SoundSystem sample index
    D3DXVECTOR3 position = {0, 0, 0};
    float baseVolume = 50.0f;  // 50..100
};

extern CrashChannel gCrashChannels[kCrashChannels];
extern int gEngineSamples[kCarSlots];  // -1 when the slot has none
// The camera the sound volumes are measured from, kept by UpdateCarSounds.
extern D3DXVECTOR3 gCarSoundCamera;

// Starts an idle crash channel at the point unless four already play; false
// when none was started.
bool PlayCrashSound(const D3DXVECTOR3& where);
// Volume of a sound at distance d that fades from full beyond `near` over `span`.
float FadedVolume(float d, float nearDistance, float span, float volume);
// Engine pitch for a drive force.
int EngineFrequency(const RaceCar& car, const CarRecord& record);
