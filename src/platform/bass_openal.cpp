/*
 * Implements the device, listener, sample and channel calls of this BASS-style interface on
 * OpenAL, around one process-wide Device that State() returns and whose mutex each call holds
 * while it works. Most entry points build a Locked guard, give up with BASS_ERROR_INIT before
 * BASS_Init, look the handle up, push the change to OpenAL and record the per-thread result
 * through Done or Failed. Samples and streams share one handle counter stepped by two, and a
 * sample's single channel is its handle plus one, so odd handles lead to samples. Per-channel
 * settings live in ChannelState and are re-sent through ApplyGain, ApplyPitch and ApplyPlacement
 * whenever they or the device-wide volumes and 3D factors change.
 */
#include "platform/bass_openal.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/bass_internal.h"
#include "platform/files.h"

namespace bass {

namespace {

// Thread-local, so each calling thread reads back only the result of its own last call.
thread_local int gError = BASS_OK;

// A sample longer than this is refused rather than decoded into memory.
constexpr size_t kMaxSampleFrames = size_t(120) * 48000;

// The game's coordinates are left-handed (x right, y up, z ahead); OpenAL's
// are right-handed, so z changes sign on the way in.
void ToOpenAL(const BASS_3DVECTOR& v, ALfloat out[3]) {
    // Example: (1, 2, 3) in game space becomes (1, 2, -3) for OpenAL.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// The loopback opener is an extension, fetched at run time; nullptr comes back when the library
// does not export it.
ALCdevice* OpenLoopback() {
    using OpenFn = ALCdevice*(ALC_APIENTRY*)(const ALCchar*);
    auto open = reinterpret_cast<OpenFn>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

// Uses find rather than operator[], so an unknown handle yields nullptr instead of inserting an
// empty entry.
Sample* FindSample(Device& d, DWORD handle) {
    auto it = d.samples.find(handle);
    return it == d.samples.end() ? nullptr : it->second.get();
}

// Looks the device up locked and initialised, or sets the error.
struct Locked {
    // Members initialise in declaration order: the device, then the lock on it, then the flag read
    // under that lock, so the flag and every later access are guarded until the guard goes out of
    // scope.
    Device& d = State();
    std::lock_guard<std::mutex> lock{d.mutex};
    bool ok = d.initialised;
    Locked() {
        if (!ok) SetError(BASS_ERROR_INIT);
    }
};

// Success path of every BOOL call: clears the thread's error so BASS_ErrorGetCode reflects this
// call.
BOOL Done() {
    SetError(BASS_OK);
    return TRUE;
}

// Records the code and returns FALSE; handle-returning calls also use it, so their failure value
// is 0.
BOOL Failed(int code) {
    SetError(code);
    return FALSE;
}

// Both channels of a stereo sound averaged, since OpenAL places only mono sounds in 3D.
void DownmixToMono(PcmSound* sound) {
    // Works in place: frame i reads slots 2i and 2i+1, which are never below i, so nothing is
    // overwritten before it is read. The sum is an int, so 30000 + 30000 = 60000 halves to 30000
    // without wrapping int16_t.
    const size_t frames = sound->Frames();
    for (size_t i = 0; i < frames; ++i) {
        const int sum = sound->samples[2 * i] + sound->samples[2 * i + 1];
        sound->samples[i] = int16_t(sum / 2);
    }
    sound->samples.resize(frames);
    sound->channels = 1;
}

// Visits samples first, then streams; the callers pass captureless lambdas, which convert to this
// function pointer.
void ForEachChannel(Device& d, void (*action)(Device&, ChannelState*)) {
    for (auto& [handle, sample] : d.samples) action(d, &sample->channel);
    for (auto& [handle, stream] : d.streams) action(d, &stream->channel);
}

}  // namespace

// A function-local static, built on first use; it outlives every BASS_Init and BASS_Free cycle, so
// settings such as volumes persist across them.
Device& State() {
    static Device device;
    return device;
}

void SetError(int code) {
    gError = code;
}

DWORD NewHandle(Device& d) {
    // Steps of two keep every handle at the parity of the start value, leaving odd numbers for
    // sample channels.
    const DWORD handle = d.nextHandle;
    d.nextHandle += 2;
    // Example: 4294967294 + 2 wraps to 0, so the counter restarts at 2 and never hands out 0,
    // which callers read as failure.
    if (d.nextHandle < 2) d.nextHandle = 2;  // wrapped after two billion loads
    return handle;
}

ChannelState* FindChannel(Device& d, DWORD handle) {
    // An odd handle is a sample channel, handle - 1 its sample; an even handle is searched only
    // among streams, so a bare sample handle finds nothing here.
    if (handle & 1) {
        Sample* sample = FindSample(d, handle - 1);
        return sample ? &sample->channel : nullptr;
    }
    auto it = d.streams.find(handle);
    return it == d.streams.end() ? nullptr : &it->second->channel;
}

void ApplyGain(const Device& d, const ChannelState& channel) {
    // The channel volume and the matching global volume multiply: 50 and 80 give a gain of 0.5 *
    // 0.8 = 0.4.
    const DWORD global = channel.stream ? d.streamVolume : d.sampleVolume;
    alSourcef(channel.source, AL_GAIN, float(channel.volume) / 100.0f * float(global) / 100.0f);
}

void ApplyPitch(const ChannelState& channel) {
    // freq 0 means the file's own rate, giving pitch 1; 22050 on a 44100 Hz file gives 0.5.
    const int freq = channel.freq > 0 ? channel.freq : channel.nativeRate;
    // OpenAL Soft's resampler steps at most a few octaves up.
    const float pitch = std::clamp(float(freq) / float(channel.nativeRate), 1.0f / 64.0f, 16.0f);
    alSourcef(channel.source, AL_PITCH, pitch);
}

void ApplyPlacement(const Device& d, ChannelState* channel) {
    // A 3D channel keeps the position set by BASS_ChannelSet3DPosition and only gets its distance
    // settings here; the inverse clamped model chosen in BASS_Init uses them.
    if (channel->is3D && channel->mode3D != BASS_3DMODE_OFF) {
        alSourcei(channel->source, AL_SOURCE_RELATIVE,
                  channel->mode3D == BASS_3DMODE_RELATIVE ? AL_TRUE : AL_FALSE);
        alSourcef(channel->source, AL_REFERENCE_DISTANCE, channel->minDistance);
        alSourcef(channel->source, AL_MAX_DISTANCE, channel->maxDistance);
        alSourcef(channel->source, AL_ROLLOFF_FACTOR, d.rolloff);
        return;
    }
    // A plain channel sits on a half circle in front of the listener: pan moves it
    // from left to right without any fading by distance.
    const float p = float(std::clamp(channel->pan, -100, 100)) / 100.0f;
    alSourcei(channel->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(channel->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(channel->source, AL_POSITION, p, 0.0f, -std::sqrt(1.0f - p * p));
}

void ResetChannel(const Device& d, ChannelState* channel) {
    // Fields are set before the Apply calls below, which read them; ApplyPitch also needs
    // nativeRate already filled in by the caller.
    channel->freq = 0;
    channel->volume = 100;
    channel->pan = 0;
    channel->mode3D = BASS_3DMODE_NORMAL;
    channel->minDistance = 1.0f;
    channel->maxDistance = 1.0e9f;
    alSourcef(channel->source, AL_CONE_INNER_ANGLE, 360.0f);
    alSourcef(channel->source, AL_CONE_OUTER_ANGLE, 360.0f);
    alSourcef(channel->source, AL_CONE_OUTER_GAIN, 1.0f);
    // Position is zeroed first; for plain channels ApplyPlacement then overwrites it with the pan
    // position.
    alSource3f(channel->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(channel->source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    ApplyGain(d, *channel);
    ApplyPitch(*channel);
    ApplyPlacement(d, channel);
}

}  // namespace bass

using namespace bass;

// Read only by the next BASS_Init, so it must be set before that call to take effect.
void BassUseLoopbackForTesting(bool loopback) {
    Device& d = State();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.loopbackRequested = loopback;
}

int BASS_ErrorGetCode() {
    return gError;
}

BOOL BASS_Init(int device, DWORD freq, DWORD /*flags*/, HWND /*window*/) {
    Device& d = State();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.initialised) return Failed(BASS_ERROR_ALREADY);
    // Only -1 and 1 are accepted, both opening the default output.
    if (device != -1 && device != 1) return Failed(BASS_ERROR_DEVICE);
    // An out-of-range rate falls back: freq 0 opens at 44100 Hz.
    if (freq < 8000 || freq > 192000) freq = 44100;

    if (d.loopbackRequested) {
        d.device = OpenLoopback();
        if (d.device == nullptr) return Failed(BASS_ERROR_DEVICE);
        // Float output: no dither and no limiter, so silence renders as exact zeros
        // and levels are what was asked for.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     ALCint(freq),
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     0};
        d.context = alcCreateContext(d.device, attributes);
    } else {
        d.device = alcOpenDevice(nullptr);
        if (d.device == nullptr) return Failed(BASS_ERROR_DEVICE);
        const ALCint attributes[] = {ALC_FREQUENCY, ALCint(freq), 0};
        d.context = alcCreateContext(d.device, attributes);
    }
    // Either failure undoes what was opened, leaving the device fields null so a later BASS_Init
    // can try again.
    if (d.context == nullptr || !alcMakeContextCurrent(d.context)) {
        if (d.context) alcDestroyContext(d.context);
        alcCloseDevice(d.device);
        d.context = nullptr;
        d.device = nullptr;
        return Failed(BASS_ERROR_DRIVER);
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // The listener gain comes from masterVolume, which persists across BASS_Free, so a volume set
    // earlier carries over.
    alListenerf(AL_GAIN, float(d.masterVolume) / 100.0f);
    // Set before the stream thread starts, since its passes run only while the device is up.
    d.initialised = true;
    StartStreamThread(d);
    return Done();
}

BOOL BASS_Free() {
    Device& d = State();
    std::map<DWORD, std::unique_ptr<Sample>> samples;
    std::map<DWORD, std::unique_ptr<Stream>> streams;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (!d.initialised) return Failed(BASS_ERROR_INIT);
        // The stream thread cannot free the device: BASS_Free joins that thread, which would wait
        // on itself.
        if (d.worker.get_id() == std::this_thread::get_id()) return Failed(BASS_ERROR_ILLPARAM);
        // Cleared first, under the lock, so every other call now fails with BASS_ERROR_INIT while
        // teardown proceeds.
        d.initialised = false;
        samples.swap(d.samples);
        streams.swap(d.streams);
    }
    // Called with the lock released, because the worker needs the mutex to finish its pass and
    // exit.
    StopStreamThread(d);
    std::lock_guard<std::mutex> lock(d.mutex);
    for (auto& [handle, sample] : samples) {
        // The source is deleted before its buffer, since OpenAL refuses to delete a buffer still
        // attached to a source.
        alDeleteSources(1, &sample->channel.source);
        alDeleteBuffers(1, &sample->buffer);
    }
    for (auto& [handle, stream] : streams) DeleteStream(stream.get());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d.context);
    alcCloseDevice(d.device);
    d.context = nullptr;
    d.device = nullptr;
    return Done();
}

BOOL BASS_Stop() {
    Locked l;
    if (!l.ok) return FALSE;
    ForEachChannel(l.d, [](Device&, ChannelState* channel) {
        ALint state = AL_STOPPED;
        alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
        // Only channels playing now are paused and marked, so BASS_Start resumes those and leaves
        // channels the game paused itself.
        if (state == AL_PLAYING) {
            alSourcePause(channel->source);
            channel->pausedByStop = true;
        }
    });
    return Done();
}

BOOL BASS_Start() {
    Locked l;
    if (!l.ok) return FALSE;
    ForEachChannel(l.d, [](Device&, ChannelState* channel) {
        // The mark is cleared on every channel, so a second BASS_Start does nothing.
        if (channel->pausedByStop) alSourcePlay(channel->source);
        channel->pausedByStop = false;
    });
    return Done();
}

BOOL BASS_SetVolume(DWORD volume) {
    Locked l;
    if (!l.ok) return FALSE;
    // Values above 100 are refused rather than capped, leaving the old volume in place.
    if (volume > 100) return Failed(BASS_ERROR_ILLPARAM);
    l.d.masterVolume = volume;
    alListenerf(AL_GAIN, float(volume) / 100.0f);
    return Done();
}

DWORD BASS_GetVolume() {
    Locked l;
    // DWORD(-1) marks failure, since 0 is a valid volume.
    if (!l.ok) return DWORD(-1);
    SetError(BASS_OK);
    return l.d.masterVolume;
}

BOOL BASS_SetConfig(DWORD option, DWORD value) {
    // Configuration holds before BASS_Init as after it.
    Device& d = State();
    // Takes the lock directly instead of using Locked, so options can be stored before BASS_Init.
    std::lock_guard<std::mutex> lock(d.mutex);
    switch (option) {
        case BASS_CONFIG_BUFFER:
            // Example: 50 ms becomes 100, 9000 ms becomes 5000; streams created afterwards size
            // their buffers from it.
            d.bufferMs = std::clamp<DWORD>(value, 100, 5000);
            return Done();
        case BASS_CONFIG_GVOL_SAMPLE:
        case BASS_CONFIG_GVOL_STREAM:
            if (value > 100) return Failed(BASS_ERROR_ILLPARAM);
            (option == BASS_CONFIG_GVOL_SAMPLE ? d.sampleVolume : d.streamVolume) = value;
            // Before BASS_Init there are no sources, so the value is only stored and applied as
            // channels are created.
            if (d.initialised) {
                ForEachChannel(d, [](Device& dev, ChannelState* c) { ApplyGain(dev, *c); });
            }
            return Done();
        default:
            return Failed(BASS_ERROR_ILLPARAM);
    }
}

BOOL BASS_Set3DFactors(float distance, float rolloff, float doppler) {
    Locked l;
    if (!l.ok) return FALSE;
    Device& d = l.d;
    if (distance > 0.0f) d.distanceFactor = distance;
    if (rolloff >= 0.0f) d.rolloff = rolloff;
    if (doppler >= 0.0f) d.doppler = doppler;
    // The speed of sound is scaled by the distance factor: a factor of 2 gives 171.65.
    alSpeedOfSound(343.3f / d.distanceFactor);
    alDopplerFactor(d.doppler);
    // Re-applied so a new roll-off reaches every existing 3D channel.
    ForEachChannel(d, [](Device& dev, ChannelState* c) { ApplyPlacement(dev, c); });
    return Done();
}

BOOL BASS_Set3DPosition(const BASS_3DVECTOR* position, const BASS_3DVECTOR* velocity,
                        const BASS_3DVECTOR* front, const BASS_3DVECTOR* top) {
    Locked l;
    if (!l.ok) return FALSE;
    // Six floats, because AL_ORIENTATION takes the front vector followed by the top vector.
    ALfloat v[6];
    if (position) {
        ToOpenAL(*position, v);
        alListenerfv(AL_POSITION, v);
    }
    if (velocity) {
        ToOpenAL(*velocity, v);
        alListenerfv(AL_VELOCITY, v);
    }
    // Orientation needs both vectors; with only one of them the listener's orientation is left
    // unchanged.
    if (front && top) {
        ToOpenAL(*front, v);
        ToOpenAL(*top, v + 3);
        alListenerfv(AL_ORIENTATION, v);
    }
    return Done();
}

void BASS_Apply3D() {}

HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD /*offset*/, DWORD length, DWORD /*max*/,
                        DWORD flags) {
    // The file is read and decoded before the device lock is taken, so other threads are not held
    // up by disk or decoding.
    if (file == nullptr) return Failed(BASS_ERROR_FILEOPEN);
    std::string bytes;
    if (mem) {
        bytes.assign(static_cast<const char*>(file), length);
    } else if (!ReadGameFile(static_cast<const char*>(file), &bytes, kMaxSoundFileBytes)) {
        return Failed(BASS_ERROR_FILEOPEN);
    }
    PcmSound sound;
    std::string reason;
    if (!DecodeSoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                         kMaxSampleFrames, &sound, &reason)) {
        return Failed(BASS_ERROR_FILEFORM);
    }
    const bool is3D = (flags & BASS_SAMPLE_3D) != 0;
    if (is3D && sound.channels == 2) DownmixToMono(&sound);

    Locked l;
    if (!l.ok) return 0;
    auto sample = std::make_unique<Sample>();
    sample->flags = flags;
    // Clears any earlier OpenAL error so the check below sees only failures of these generate and
    // upload calls.
    alGetError();
    alGenBuffers(1, &sample->buffer);
    alBufferData(sample->buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 sound.samples.data(), ALsizei(sound.samples.size() * sizeof(int16_t)), sound.rate);
    alGenSources(1, &sample->channel.source);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &sample->channel.source);
        alDeleteBuffers(1, &sample->buffer);
        return Failed(BASS_ERROR_MEM);
    }
    alSourcei(sample->channel.source, AL_BUFFER, ALint(sample->buffer));
    alSourcei(sample->channel.source, AL_LOOPING, (flags & BASS_SAMPLE_LOOP) ? AL_TRUE : AL_FALSE);
    sample->channel.is3D = is3D;
    // nativeRate must be set before ResetChannel, whose pitch step divides by it.
    sample->channel.nativeRate = sound.rate;
    ResetChannel(l.d, &sample->channel);
    const DWORD handle = NewHandle(l.d);
    l.d.samples.emplace(handle, std::move(sample));
    SetError(BASS_OK);
    return handle;
}

BOOL BASS_SampleFree(HSAMPLE handle) {
    Locked l;
    if (!l.ok) return FALSE;
    auto it = l.d.samples.find(handle);
    if (it == l.d.samples.end()) return Failed(BASS_ERROR_HANDLE);
    // Source before buffer, as in BASS_Free.
    alDeleteSources(1, &it->second->channel.source);
    alDeleteBuffers(1, &it->second->buffer);
    l.d.samples.erase(it);
    return Done();
}

BOOL BASS_SampleStop(HSAMPLE handle) {
    Locked l;
    if (!l.ok) return FALSE;
    Sample* sample = FindSample(l.d, handle);
    if (sample == nullptr) return Failed(BASS_ERROR_HANDLE);
    alSourceStop(sample->channel.source);
    return Done();
}

HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL /*onlyNew*/) {
    Locked l;
    if (!l.ok) return 0;
    Sample* sample = FindSample(l.d, handle);
    // Failed returns FALSE, which reaches the caller as handle 0.
    if (sample == nullptr) return Failed(BASS_ERROR_HANDLE);
    alSourceStop(sample->channel.source);
    alSourceRewind(sample->channel.source);
    ResetChannel(l.d, &sample->channel);
    SetError(BASS_OK);
    // The channel handle is the odd number just above the sample's.
    return handle + 1;
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    Locked l;
    if (!l.ok) return BASS_ACTIVE_STOPPED;
    SetError(BASS_OK);
    // Even handles are tried as streams first, since a stream's state is held in its Stream rather
    // than read from the source.
    if (!(handle & 1)) {
        auto it = l.d.streams.find(handle);
        if (it != l.d.streams.end()) return StreamActivity(*it->second);
    }
    ChannelState* channel = FindChannel(l.d, handle);
    if (channel == nullptr) {
        SetError(BASS_ERROR_HANDLE);
        return BASS_ACTIVE_STOPPED;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return BASS_ACTIVE_PLAYING;
    if (state == AL_PAUSED) return BASS_ACTIVE_PAUSED;
    return BASS_ACTIVE_STOPPED;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    Locked l;
    if (!l.ok) return FALSE;
    auto it = l.d.streams.find(handle);
    if (it != l.d.streams.end()) {
        // PlayStream fails only when the decoder cannot rewind, reported as a format error.
        if (!PlayStream(it->second.get(), restart)) return Failed(BASS_ERROR_FILEFORM);
        return Done();
    }
    ChannelState* channel = FindChannel(l.d, handle);
    if (channel == nullptr) return Failed(BASS_ERROR_HANDLE);
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    // A paused sample resumes where it stopped unless restart is set; a stopped or finished one
    // starts over from the beginning.
    if (restart || state != AL_PAUSED) alSourceRewind(channel->source);
    alSourcePlay(channel->source);
    channel->pausedByStop = false;
    return Done();
}

BOOL BASS_ChannelPause(DWORD handle) {
    Locked l;
    if (!l.ok) return FALSE;
    auto it = l.d.streams.find(handle);
    if (it != l.d.streams.end()) {
        PauseStream(it->second.get());
        return Done();
    }
    ChannelState* channel = FindChannel(l.d, handle);
    if (channel == nullptr) return Failed(BASS_ERROR_HANDLE);
    alSourcePause(channel->source);
    return Done();
}

BOOL BASS_ChannelStop(DWORD handle) {
    Locked l;
    if (!l.ok) return FALSE;
    auto it = l.d.streams.find(handle);
    if (it != l.d.streams.end()) {
        StopStream(it->second.get());
        return Done();
    }
    ChannelState* channel = FindChannel(l.d, handle);
    if (channel == nullptr) return Failed(BASS_ERROR_HANDLE);
    alSourceStop(channel->source);
    channel->pausedByStop = false;
    return Done();
}

BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags) {
    Locked l;
    if (!l.ok) return FALSE;
    // Only the loop bit is changed; other flags stay as they were.
    const bool loop = (flags & BASS_SAMPLE_LOOP) != 0;
    auto stream = l.d.streams.find(handle);
    if (stream != l.d.streams.end()) {
        // A stream keeps the bit only in its flags, which Refill reads on its next pass.
        stream->second->flags =
            (stream->second->flags & ~BASS_SAMPLE_LOOP) | (flags & BASS_SAMPLE_LOOP);
        return Done();
    }
    // A sample handle stands for the sample and its one channel alike.
    Sample* sample = FindSample(l.d, (handle & 1) ? handle - 1 : handle);
    if (sample == nullptr) return Failed(BASS_ERROR_HANDLE);
    sample->flags = (sample->flags & ~BASS_SAMPLE_LOOP) | (flags & BASS_SAMPLE_LOOP);
    alSourcei(sample->channel.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    return Done();
}

BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
    Locked l;
    if (!l.ok) return FALSE;
    ChannelState* channel = FindChannel(l.d, handle);
    if (channel == nullptr) return Failed(BASS_ERROR_HANDLE);
    // freq 0 is stored and means the native rate; -1 and below leave it unchanged.
    if (freq >= 0) {
        channel->freq = freq;
        ApplyPitch(*channel);
    }
    if (volume >= 0) {
        channel->volume = std::min(volume, 100);
        ApplyGain(l.d, *channel);
    }
    if (pan >= -100) {
        // Only the top is capped here; ApplyPlacement clamps any stored value to -100..100.
        channel->pan = std::min(pan, 100);
        ApplyPlacement(l.d, channel);
    }
    return Done();
}

BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
    Locked l;
    if (!l.ok) return FALSE;
    ChannelState* channel = FindChannel(l.d, handle);
    if (channel == nullptr) return Failed(BASS_ERROR_HANDLE);
    // A stored freq of 0 is reported as the file's own rate.
    if (freq) *freq = DWORD(channel->freq > 0 ? channel->freq : channel->nativeRate);
    if (volume) *volume = DWORD(channel->volume);
    if (pan) *pan = channel->pan;
    return Done();
}

BOOL BASS_ChannelSet3DAttributes(DWORD handle, int mode, float min, float max, int insideAngle,
                                 int outsideAngle, int outsideVolume) {
    Locked l;
    if (!l.ok) return FALSE;
    ChannelState* channel = FindChannel(l.d, handle);
    if (channel == nullptr) return Failed(BASS_ERROR_HANDLE);
    if (!channel->is3D) return Failed(BASS_ERROR_NO3D);
    // Only modes 0 to 2 are stored; any other value leaves the mode unchanged.
    if (mode >= BASS_3DMODE_NORMAL && mode <= BASS_3DMODE_OFF) channel->mode3D = mode;
    if (min > 0.0f) channel->minDistance = min;
    if (max > 0.0f) channel->maxDistance = max;
    // Keeps max at least min: min 10 with max 5 gives max 10.
    channel->maxDistance = std::max(channel->maxDistance, channel->minDistance);
    if (insideAngle > 0)
        alSourcef(channel->source, AL_CONE_INNER_ANGLE, float(std::min(insideAngle, 360)));
    if (outsideAngle > 0)
        alSourcef(channel->source, AL_CONE_OUTER_ANGLE, float(std::min(outsideAngle, 360)));
    if (outsideVolume >= 0) {
        alSourcef(channel->source, AL_CONE_OUTER_GAIN,
                  float(std::min(outsideVolume, 100)) / 100.0f);
    }
    // Re-sent so the new mode and distances take effect at once.
    ApplyPlacement(l.d, channel);
    return Done();
}

BOOL BASS_ChannelSet3DPosition(DWORD handle, const BASS_3DVECTOR* position,
                               const BASS_3DVECTOR* orientation, const BASS_3DVECTOR* velocity) {
    Locked l;
    if (!l.ok) return FALSE;
    ChannelState* channel = FindChannel(l.d, handle);
    if (channel == nullptr) return Failed(BASS_ERROR_HANDLE);
    if (!channel->is3D) return Failed(BASS_ERROR_NO3D);
    ALfloat v[3];
    if (position) {
        ToOpenAL(*position, v);
        alSourcefv(channel->source, AL_POSITION, v);
    }
    if (orientation) {
        // The direction vector gets the same z flip as positions.
        ToOpenAL(*orientation, v);
        alSourcefv(channel->source, AL_DIRECTION, v);
    }
    if (velocity) {
        ToOpenAL(*velocity, v);
        alSourcefv(channel->source, AL_VELOCITY, v);
    }
    return Done();
}
