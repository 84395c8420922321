#pragma once
// State shared by bass_openal.cpp (device, samples, channels, 3D) and
// bass_stream.cpp (streams and their thread). Private to the audio layer.

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bass_openal.h"
#include "platform/sound_decoder.h"

namespace bass {

// What a channel (a sample's or a stream's) carries besides its OpenAL source.
struct ChannelState {
    ALuint source = 0;
    bool is3D = false;
    bool stream = false;  // scaled by the stream volume instead of the sample volume
    int nativeRate = 44100;
    int freq = 0;  // 0: the file's own rate
    int volume = 100;
    int pan = 0;
    int mode3D = BASS_3DMODE_NORMAL;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    bool pausedByStop = false;
};

struct Sample {
    DWORD flags = 0;
    ALuint buffer = 0;
    ChannelState channel;
};

struct Sync {
    HSYNC handle;
    SYNCPROC* proc;
    void* user;
};

struct PendingSync {
    Sync sync;
    DWORD channel;
};

constexpr int kStreamBuffers = 4;

enum class StreamState { kStopped, kPlaying, kPaused };

struct Stream {
    DWORD flags = 0;
    std::unique_ptr<StreamDecoder> decoder;
    ALuint buffers[kStreamBuffers] = {};
    std::vector<ALuint> idle;  // buffers not queued on the source
    std::vector<int16_t> pcm;  // one buffer's worth of decoded frames
    int bufferFrames = 0;
    StreamState state = StreamState::kStopped;
    bool dataEnded = false;
    std::vector<Sync> syncs;
    ChannelState channel;
};

struct Device {
    // A run that ends without BASS_Free still stops its stream thread cleanly.
    ~Device() {
        if (!worker.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        worker.join();
    }

    std::mutex mutex;
    bool initialised = false;
    bool loopbackRequested = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    DWORD masterVolume = 100;
    DWORD sampleVolume = 100;
    DWORD streamVolume = 100;
    DWORD bufferMs = 500;
    float distanceFactor = 1.0f;
    float rolloff = 1.0f;
    float doppler = 1.0f;
    // Handles are even; a sample's channel is the sample's handle + 1.
    DWORD nextHandle = 2;
    std::map<DWORD, std::unique_ptr<Sample>> samples;
    std::map<DWORD, std::unique_ptr<Stream>> streams;

    // The stream thread: woken every few milliseconds or on demand.
    std::thread worker;
    std::condition_variable wake;
    std::condition_variable passDone;
    bool quit = false;
    bool kicked = false;
    uint64_t passesStarted = 0;
    uint64_t passes = 0;               // finished, callbacks included
    std::vector<PendingSync> pending;  // reserved at start: firing allocates nothing
};

Device& State();
void SetError(int code);
DWORD NewHandle(Device& d);

// Channel helpers (device lock held).
ChannelState* FindChannel(Device& d, DWORD handle);
void ApplyGain(const Device& d, const ChannelState& channel);
void ApplyPitch(const ChannelState& channel);
void ApplyPlacement(const Device& d, ChannelState* channel);
void ResetChannel(const Device& d, ChannelState* channel);

// Streams (bass_stream.cpp), device lock held unless stated.
void StartStreamThread(Device& d);
void StopStreamThread(Device& d);  // lock NOT held
void DeleteStream(Stream* stream);
bool PlayStream(Stream* stream, bool restart);
void PauseStream(Stream* stream);
void StopStream(Stream* stream);
DWORD StreamActivity(const Stream& stream);

}  // namespace bass
