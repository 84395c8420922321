/*
 * Loads, plays and frees the race's sounds: one looping engine sample for each occupied car slot,
 * and a small pool of crash samples that play at points in the world. StartEngineSounds and
 * LoadCrashSounds fill gEngineSamples and gCrashChannels with sample indices, where -1 means none.
 * StopEngineSounds and FreeCrashSounds hand the indices back highest first. UpdateCarSounds stores
 * the camera on every call. Once at least 2 ms have built up, it also moves the listener,
 * re-places each engine and sets its frequency and faded volume, and fades the crashes that are
 * playing. PlayCrashSound fades a new crash against the camera stored last.
 */
#include "vehicle/car_sound.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/random.h"
#include "sound/sound_system.h"

CrashChannel gCrashChannels[kCrashChannels];
int gEngineSamples[kCarSlots] = {-1, -1, -1, -1};
D3DXVECTOR3 gCarSoundCamera = {0, 0, 0};

namespace {

constexpr DWORD kSample3DFlags = 40;
constexpr float kDegToRad = 0.017453292f;
// Sum of UpdateCarSounds' dtMs since its last full update; StartEngineSounds sets it back to zero.
float gSinceSoundUpdate = 0.0f;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Place3D(int sample, const D3DXVECTOR3& where) {
    const float pos[3] = {where.x, where.y, where.z};
    const float still[3] = {0, 0, 0};
    gSoundSystem.SetSample3DPosition(sample, pos, still);
}

const CarRecord* RecordOf(int slot) {
    const int index = gRaceCarIndex[slot];
    return index >= 0 && size_t(index) < CarList.size() ? &CarList[size_t(index)] : nullptr;
}

// Frees highest index first: the sound system closes the gap behind a freed
// record, so lower indices stay valid.
void FreeDescending(int* samples, int count) {
    for (;;) {
        int highest = -1;
        for (int i = 0; i < count; ++i)
            if (samples[i] >= 0 && (highest < 0 || samples[i] > samples[highest])) highest = i;
        if (highest < 0) return;
        gSoundSystem.FreeSample(samples[highest]);
        samples[highest] = -1;
    }
}

}  // namespace

// Full volume up to nearDistance, then falling linearly to zero over span, and zero beyond that.
// For example, d = 190, nearDistance 90 and span 200 give beyond = 100, so half the volume.
float FadedVolume(float d, float nearDistance, float span, float volume) {
    const float beyond = std::fmin(std::fmax(d - nearDistance, 0.0f), span);
    return (1.0f - beyond / span) * volume;
}

// Moves from the record's base frequency toward its top frequency by the size of the drive force
// against the top speed. The sign removes direction, so reversing sounds like driving forward.
// Opponents get 1.2 added to the top, so the same force gives them a lower pitch. For example, the
// player with force 3 and MAX_SPEED 10 has share 0.3, which lands 30% of the way from base to top.
int EngineFrequency(const RaceCar& car, const CarRecord& record) {
    const float w = car.isOpponent ? 1.2f : 0.0f;
    const float F = car.driveForce;
    const float sign = F > 0.0f ? 1.0f : (F < 0.0f ? -1.0f : 0.0f);
    const float top = car.MAX_SPEED + w;
    const float share = top != 0.0f ? sign * F / top : 0.0f;
    return int(record.engineBaseFrequency +
               (record.engineTopFrequency - record.engineBaseFrequency) * share);
}

void LoadCrashSounds() {
    for (int i = 0; i < kCrashChannels; ++i) {
        char file[64];
        // Files are numbered from 1, one per channel, and each channel is reset before its sample
        // loads.
        std::snprintf(file, sizeof file, "Sound//events//carcrash0%i.ogg", i + 1);
        gCrashChannels[i] = CrashChannel{};
        gCrashChannels[i].sample = gSoundSystem.LoadSample(file, kSample3DFlags);
    }
}

void FreeCrashSounds() {
    // The indices are copied out because FreeDescending orders a plain array.
    int samples[kCrashChannels];
    for (int i = 0; i < kCrashChannels; ++i) samples[i] = gCrashChannels[i].sample;
    FreeDescending(samples, kCrashChannels);
    for (CrashChannel& channel : gCrashChannels) channel.sample = -1;
}

bool PlayCrashSound(const D3DXVECTOR3& where) {
    int idle[kCrashChannels];
    int idleCount = 0;
    for (int i = 0; i < kCrashChannels; ++i) {
        if (gCrashChannels[i].sample < 0) continue;
        if (!gSoundSystem.IsSamplePlaying(gCrashChannels[i].sample)) idle[idleCount++] = i;
    }
    // Channels that are not idle count as playing (a sample that never loaded too).
    if (kCrashChannels - idleCount >= 4 || idleCount == 0) return false;
    // Uniform over the idle channels, as drawing until one is idle would be.
    const int pick = RandomBelow(idleCount);
    CrashChannel& channel = gCrashChannels[idle[pick]];
    gSoundSystem.PlaySample(channel.sample, false);
    channel.position = where;
    // The crash's own loudness is 50 plus 50 times a random fraction. It is kept so that
    // UpdateCarSounds can fade it again as the camera moves.
    channel.baseVolume = 50.0f + 50.0f * RandomFraction();
    gSoundSystem.SetSample3DAttributes(channel.sample, 50.0f, 0.0f, 360, 360, 20);
    Place3D(channel.sample, where);
    // Heard fully within 90 of the camera and silent from 290 on, the same fade UpdateCarSounds
    // applies later.
    const float volume =
        FadedVolume(Distance(where, gCarSoundCamera), 90.0f, 200.0f, channel.baseVolume);
    gSoundSystem.SetSampleAttributes(channel.sample, -1, int(volume), -101);
    return true;
}

void StartEngineSounds() {
    for (int slot = 0; slot < kCarSlots; ++slot) {
        // Slots whose car index falls outside CarList get no engine.
        const CarRecord* record = CarSlotUsed(slot) ? RecordOf(slot) : nullptr;
        if (!record) continue;
        char file[160];
        std::snprintf(file, sizeof file, "Sound//SFX//%s", record->engineSound.c_str());
        const int sample = gSoundSystem.LoadSample(file, kSample3DFlags);
        gEngineSamples[slot] = sample;
        // Looped, at the base frequency and volume 50, until the first full update sets both.
        gSoundSystem.PlaySample(sample, true);
        gSoundSystem.SetSampleAttributes(sample, int(record->engineBaseFrequency), 50, -101);
        gSoundSystem.SetSample3DAttributes(sample, 50.0f, 0.0f, 360, 360, 20);
    }
    gSinceSoundUpdate = 0.0f;
}

void StopEngineSounds() {
    for (int sample : gEngineSamples)
        if (sample >= 0) gSoundSystem.StopSample(sample);
    FreeDescending(gEngineSamples, kCarSlots);
}

void PauseEngineSounds() {
    for (int sample : gEngineSamples)
        if (sample >= 0) gSoundSystem.PauseSample(sample);
}

void ResumeEngineSounds() {
    for (int sample : gEngineSamples)
        if (sample >= 0) gSoundSystem.ResumeSample(sample);
}

void UpdateCarSounds(float dtMs, const D3DXVECTOR3& camera, float yawDegrees, float pitchDegrees) {
    gCarSoundCamera = camera;
    gSinceSoundUpdate += dtMs;
    // The camera above is stored on every call, but the rest waits until at least 2 ms have built
    // up.
    if (gSinceSoundUpdate < 2.0f) return;
    gSinceSoundUpdate = 0.0f;

    const float p = pitchDegrees * kDegToRad, y = yawDegrees * kDegToRad;
    // The top vector is the front vector pitched up a further 90 degrees, so it is perpendicular
    // to front in the same vertical plane.
    const float up = p + 90.0f * kDegToRad;
    const float pos[3] = {camera.x, camera.y, camera.z};
    const float front[3] = {std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)};
    const float top[3] = {std::cos(up) * std::cos(y), std::sin(up), std::cos(up) * std::sin(y)};
    gSoundSystem.SetListener(pos, front, top);

    for (int slot = 0; slot < kCarSlots; ++slot) {
        const int sample = gEngineSamples[slot];
        const CarRecord* record = CarSlotUsed(slot) ? RecordOf(slot) : nullptr;
        if (sample < 0 || !record) continue;
        const RaceCar& car = gRaceCars[slot];
        Place3D(sample, car.position);
        // Engines play at full volume within 45 and are silent beyond 295. Opponents peak at 75,
        // quieter than the player's 90.
        const float volume = FadedVolume(Distance(car.position, camera), 45.0f, 250.0f,
                                         car.isOpponent ? 75.0f : 90.0f);
        gSoundSystem.SetSampleAttributes(sample, EngineFrequency(car, *record), int(volume), -101);
    }
    // Crashes stay where they started, so only their volume follows the camera.
    for (const CrashChannel& channel : gCrashChannels) {
        if (channel.sample < 0 || !gSoundSystem.IsSamplePlaying(channel.sample)) continue;
        const float volume =
            FadedVolume(Distance(channel.position, camera), 90.0f, 200.0f, channel.baseVolume);
        gSoundSystem.SetSampleAttributes(channel.sample, -1, int(volume), -101);
    }
}
