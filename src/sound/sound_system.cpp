/*
 * Holds the device setup and the sample half of the sound service. Init opens the output device,
 * Shutdown frees every sample and stream before the library itself, and the volume setters clamp
 * to 0..100 before handing values to BASS. Samples live in samples_ by index, and each operation
 * checks the index and the load state first, so a bad index or a failed load turns the call into
 * nothing. A sample plays on one channel fetched at play time and stored in its record. Pause,
 * stop, attributes and 3D placement then address that channel.
 */
#include "sound/sound_system.h"

#include <cstdio>

#include "core/log_file.h"

SoundSystem gSoundSystem;

namespace {

// Passed to BASS_SampleLoad as the maximum number of simultaneous playbacks, so each sample sounds
// on one channel at a time.
constexpr DWORD kSampleOnePlayback = 1;

int ClampVolume(int volume) {
    return volume < 0 ? 0 : volume > 100 ? 100 : volume;
}

}  // namespace

void SoundSystem::Init(HWND window) {
    if (BASS_Init(1, 44100, BASS_DEVICE_3D, window)) {
        BASS_Start();
        // The system volume is saved before SetMasterVolume overwrites it, so that Shutdown can
        // put it back.
        savedSystemVolume_ = int(BASS_GetVolume());
        SetMasterVolume(masterVolume_);
    } else if (BASS_ErrorGetCode() == BASS_ERROR_NO3D) {
        // Without 3D support only use3D_ is cleared; enabled_ stays true.
        use3D_ = false;
    } else {
        enabled_ = false;
        gLogFile.Write("No sound device: the game runs silent");
    }
    // These settings are applied on every branch, including the one where no device opened.
    BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
    BASS_Set3DFactors(-1.0f, 2.0f, -1.0f);
    BASS_Apply3D();
}

void SoundSystem::Shutdown() {
    // Without a device the system volume was never saved, so it is not restored.
    if (!enabled_) return;
    BASS_SetVolume(DWORD(savedSystemVolume_));
    for (const SampleRecord& sample : samples_) {
        BASS_SampleStop(sample.handle);
        BASS_SampleFree(sample.handle);
    }
    samples_.clear();
    {
        // The stream list is shared with the end-of-track callback, so it is emptied under the
        // lock. Clearing musicStream_ makes a late callback find no music and return.
        std::lock_guard<std::recursive_mutex> lock(streamLock_);
        for (const StreamRecord& stream : streams_) BASS_StreamFree(stream.handle);
        streams_.clear();
        musicList_ = nullptr;
        musicStream_ = -1;
        fadingStream_ = -1;
    }
    // Unlocked: BASS_Free waits for the stream thread, whose callback may be
    // waiting for the stream lock.
    BASS_Stop();
    BASS_Free();
}

void SoundSystem::SetMasterVolume(int volume) {
    // Without a device the stored master volume stays as it was.
    if (!enabled_) return;
    // For example, 150 becomes 100 and -5 becomes 0.
    masterVolume_ = ClampVolume(volume);
    BASS_SetVolume(DWORD(masterVolume_));
}

void SoundSystem::SetSampleVolume(int volume) {
    sampleVolume_ = ClampVolume(volume);
    BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, DWORD(sampleVolume_));
}

void SoundSystem::SetStreamVolume(int volume) {
    streamVolume_ = ClampVolume(volume);
    BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, DWORD(streamVolume_));
}

int SoundSystem::LoadSample(const char* file, DWORD flags) {
    SampleRecord record;
    // The record is appended even when loading fails, with handle 0 and loaded false. The returned
    // index stays valid, and calls made with it do nothing.
    record.handle = BASS_SampleLoad(FALSE, file, 0, 0, kSampleOnePlayback, flags);
    record.file.Set(file ? file : "");
    record.loaded = record.handle != 0;
    samples_.push_back(record);
    return int(samples_.size()) - 1;
}

bool SoundSystem::ValidSample(int index) const {
    return index >= 0 && index < int(samples_.size());
}

bool SoundSystem::SampleReady(int index) const {
    return ValidSample(index) && samples_[index].loaded;
}

bool SoundSystem::IsSamplePlaying(int index) {
    // An unusable sample reports that it is playing, so PlaySample, which only starts a stopped
    // channel, leaves it alone.
    if (!SampleReady(index)) return true;
    return BASS_ChannelIsActive(samples_[index].channel) != BASS_ACTIVE_STOPPED;
}

void SoundSystem::PlaySample(int index, bool loop) {
    if (!SampleReady(index) || IsSamplePlaying(index)) return;
    SampleRecord& sample = samples_[index];
    sample.channel = BASS_SampleGetChannel(sample.handle, FALSE);
    BASS_ChannelPlay(sample.channel, TRUE);
    BASS_ChannelSetFlags(sample.handle, loop ? BASS_SAMPLE_LOOP : 0);
}

void SoundSystem::PauseSample(int index) {
    if (SampleReady(index) && IsSamplePlaying(index)) BASS_ChannelPause(samples_[index].channel);
}

void SoundSystem::ResumeSample(int index) {
    if (SampleReady(index) && IsSamplePlaying(index))
        BASS_ChannelPlay(samples_[index].channel, FALSE);
}

void SoundSystem::StopSample(int index) {
    if (SampleReady(index) && IsSamplePlaying(index)) BASS_ChannelStop(samples_[index].channel);
}

void SoundSystem::SetSampleAttributes(int index, int frequency, int volume, int pan) {
    if (SampleReady(index))
        BASS_ChannelSetAttributes(samples_[index].channel, frequency, volume, pan);
}

void SoundSystem::SetSample3DAttributes(int index, float minDistance, float maxDistance,
                                        int insideAngle, int outsideAngle, int outsideVolume) {
    if (!SampleReady(index)) return;
    BASS_ChannelSet3DAttributes(samples_[index].channel, BASS_3DMODE_NORMAL, minDistance,
                                maxDistance, insideAngle, outsideAngle, outsideVolume);
    // BASS_Apply3D makes the changed 3D settings take effect.
    BASS_Apply3D();
}

void SoundSystem::SetSample3DPosition(int index, const float position[3], const float velocity[3]) {
    if (!SampleReady(index)) return;
    SampleRecord& sample = samples_[index];
    // The position and velocity are also kept in the record, where Sample can read them back.
    for (int i = 0; i < 3; ++i) {
        sample.position[i] = position[i];
        sample.velocity[i] = velocity[i];
    }
    const BASS_3DVECTOR where = {position[0], position[1], position[2]};
    const BASS_3DVECTOR speed = {velocity[0], velocity[1], velocity[2]};
    BASS_ChannelSet3DPosition(sample.channel, &where, nullptr, &speed);
    BASS_Apply3D();
}

void SoundSystem::FreeSample(int index) {
    if (!ValidSample(index)) return;
    BASS_SampleFree(samples_[index].handle);
    // Every later sample moves down one index.
    samples_.erase(samples_.begin() + index);
}

void SoundSystem::SetListener(const float position[3], const float front[3], const float top[3]) {
    const BASS_3DVECTOR where = {position[0], position[1], position[2]};
    const BASS_3DVECTOR ahead = {front[0], front[1], front[2]};
    const BASS_3DVECTOR up = {top[0], top[1], top[2]};
    BASS_Set3DPosition(&where, nullptr, &ahead, &up);
    BASS_Apply3D();
}

SampleRecord SoundSystem::Sample(int index) const {
    // An invalid index yields a default record: handle 0, channel 0 and not loaded.
    return ValidSample(index) ? samples_[index] : SampleRecord{};
}
