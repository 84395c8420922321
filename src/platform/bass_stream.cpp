// Streams: a file decoded into a few OpenAL buffers queued on the stream's
// source, topped up by one thread for all streams. End-of-stream callbacks run
// on that thread, outside the device lock, so they may call back into BASS_.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/bass_internal.h"
#include "platform/files.h"

namespace bass {

namespace {

constexpr auto kServicePeriod = std::chrono::milliseconds(20);
constexpr size_t kMaxPendingSyncs = 64;

Stream* FindStream(Device& d, DWORD handle) {
    auto it = d.streams.find(handle);
    return it == d.streams.end() ? nullptr : it->second.get();
}

void UnqueueAll(Stream* stream) {
    const ALuint source = stream->channel.source;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);  // drops the whole queue at once
    stream->idle.assign(stream->buffers, stream->buffers + kStreamBuffers);
}

void FireEnd(const Stream& stream, DWORD handle, std::vector<PendingSync>* fired) {
    if (fired == nullptr) return;
    for (const Sync& sync : stream.syncs) {
        if (fired->size() < fired->capacity()) fired->push_back({sync, handle});
    }
}

// Decodes into idle buffers until they are full or the file has ended. A
// looping stream wraps inside a buffer, and its end sync fires at each wrap.
void Refill(Stream* stream, DWORD handle, std::vector<PendingSync>* fired) {
    StreamDecoder& decoder = *stream->decoder;
    const int channels = decoder.Channels();
    const bool loop = (stream->flags & BASS_SAMPLE_LOOP) != 0;
    while (!stream->idle.empty() && !stream->dataEnded) {
        int frames = 0;
        bool justRewound = false;
        while (frames < stream->bufferFrames) {
            const int got = decoder.Read(stream->pcm.data() + size_t(frames) * channels,
                                         stream->bufferFrames - frames);
            frames += got;
            if (frames == stream->bufferFrames) break;
            if (!loop || (got == 0 && justRewound) || !decoder.Rewind()) {
                stream->dataEnded = true;
                break;
            }
            FireEnd(*stream, handle, fired);
            justRewound = true;
        }
        if (frames == 0) break;
        const ALuint buffer = stream->idle.back();
        stream->idle.pop_back();
        alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     stream->pcm.data(), ALsizei(size_t(frames) * channels * sizeof(int16_t)),
                     decoder.Rate());
        alSourceQueueBuffers(stream->channel.source, 1, &buffer);
    }
}

// One look at a playing stream: recycle played buffers, refill, restart after
// an underrun, and notice its end.
void Service(DWORD handle, Stream* stream, std::vector<PendingSync>* fired) {
    if (stream->state != StreamState::kPlaying) return;
    const ALuint source = stream->channel.source;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        stream->idle.push_back(buffer);
    }
    Refill(stream, handle, fired);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    if (queued == 0) {
        stream->state = StreamState::kStopped;
        FireEnd(*stream, handle, fired);
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source);
}

void Worker(Device* d) {
    std::unique_lock<std::mutex> lock(d->mutex);
    while (!d->quit) {
        d->wake.wait_for(lock, kServicePeriod, [d] { return d->quit || d->kicked; });
        if (d->quit) break;
        d->kicked = false;
        ++d->passesStarted;
        d->pending.clear();
        for (auto& [handle, stream] : d->streams) Service(handle, stream.get(), &d->pending);
        // Callbacks run unlocked: they free and create streams. Nothing else
        // touches `pending`, which only this thread fills.
        if (!d->pending.empty()) {
            lock.unlock();
            for (const PendingSync& p : d->pending)
                p.sync.proc(p.sync.handle, p.channel, 0, p.sync.user);
            lock.lock();
        }
        ++d->passes;
        d->passDone.notify_all();
    }
}

}  // namespace

void StartStreamThread(Device& d) {
    d.quit = false;
    d.kicked = false;
    d.pending.reserve(kMaxPendingSyncs);
    d.worker = std::thread(Worker, &d);
}

void StopStreamThread(Device& d) {
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.quit = true;
    }
    d.wake.notify_all();
    d.passDone.notify_all();
    if (d.worker.joinable()) d.worker.join();
}

void DeleteStream(Stream* stream) {
    alSourceStop(stream->channel.source);
    alSourcei(stream->channel.source, AL_BUFFER, 0);
    alDeleteSources(1, &stream->channel.source);
    alDeleteBuffers(kStreamBuffers, stream->buffers);
}

bool PlayStream(Stream* stream, bool restart) {
    if (stream->state == StreamState::kPaused && !restart) {
        stream->state = StreamState::kPlaying;
        alSourcePlay(stream->channel.source);
        return true;
    }
    if (restart || stream->dataEnded) {
        UnqueueAll(stream);
        if (!stream->decoder->Rewind()) return false;
        stream->dataEnded = false;
    }
    // The first buffers are decoded here so that sound starts with this call.
    Refill(stream, 0, nullptr);
    stream->state = StreamState::kPlaying;
    stream->channel.pausedByStop = false;
    alSourcePlay(stream->channel.source);
    return true;
}

void PauseStream(Stream* stream) {
    if (stream->state != StreamState::kPlaying) return;
    stream->state = StreamState::kPaused;
    alSourcePause(stream->channel.source);
}

void StopStream(Stream* stream) {
    // What was decoded but not heard is dropped; playing again goes on after it.
    stream->state = StreamState::kStopped;
    UnqueueAll(stream);
}

DWORD StreamActivity(const Stream& stream) {
    switch (stream.state) {
        case StreamState::kPlaying:
            return BASS_ACTIVE_PLAYING;
        case StreamState::kPaused:
            return BASS_ACTIVE_PAUSED;
        default:
            return BASS_ACTIVE_STOPPED;
    }
}

}  // namespace bass

using namespace bass;

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD /*offset*/, QWORD length,
                              DWORD flags) {
    if (file == nullptr) {
        SetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    std::string reason;
    std::unique_ptr<StreamDecoder> decoder;
    if (mem) {
        const uint8_t* bytes = static_cast<const uint8_t*>(file);
        decoder = StreamDecoder::Open(std::vector<uint8_t>(bytes, bytes + length), &reason);
    } else {
        // Music plays as it is read: a long (or endless) file never sits in memory.
        FILE* music = OpenGameFile(static_cast<const char*>(file), "rb");
        if (!music) {
            SetError(BASS_ERROR_FILEOPEN);
            return 0;
        }
        decoder = StreamDecoder::OpenFile(music, kMaxSoundFileBytes, &reason);
    }
    if (!decoder) {
        SetError(BASS_ERROR_FILEFORM);
        return 0;
    }

    Device& d = State();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.initialised) {
        SetError(BASS_ERROR_INIT);
        return 0;
    }
    auto stream = std::make_unique<Stream>();
    stream->flags = flags;
    stream->bufferFrames =
        std::max(1024, int(uint64_t(decoder->Rate()) * d.bufferMs / 1000 / kStreamBuffers));
    stream->pcm.resize(size_t(stream->bufferFrames) * size_t(decoder->Channels()));
    stream->decoder = std::move(decoder);
    alGetError();
    alGenBuffers(kStreamBuffers, stream->buffers);
    alGenSources(1, &stream->channel.source);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &stream->channel.source);
        alDeleteBuffers(kStreamBuffers, stream->buffers);
        SetError(BASS_ERROR_MEM);
        return 0;
    }
    stream->idle.assign(stream->buffers, stream->buffers + kStreamBuffers);
    stream->channel.stream = true;
    stream->channel.is3D = (flags & BASS_SAMPLE_3D) != 0 && stream->decoder->Channels() == 1;
    stream->channel.nativeRate = stream->decoder->Rate();
    ResetChannel(d, &stream->channel);
    const DWORD handle = NewHandle(d);
    d.streams.emplace(handle, std::move(stream));
    SetError(BASS_OK);
    return handle;
}

BOOL BASS_StreamFree(HSTREAM handle) {
    Device& d = State();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.initialised) {
        SetError(BASS_ERROR_INIT);
        return FALSE;
    }
    auto it = d.streams.find(handle);
    if (it == d.streams.end()) {
        SetError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    DeleteStream(it->second.get());
    d.streams.erase(it);
    SetError(BASS_OK);
    return TRUE;
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD /*param*/, SYNCPROC* proc, void* user) {
    Device& d = State();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.initialised) {
        SetError(BASS_ERROR_INIT);
        return 0;
    }
    Stream* stream = FindStream(d, handle);
    if (stream == nullptr) {
        SetError(BASS_ERROR_HANDLE);
        return 0;
    }
    if (type != BASS_SYNC_END || proc == nullptr) {
        SetError(BASS_ERROR_ILLPARAM);
        return 0;
    }
    const HSYNC sync = NewHandle(d);
    stream->syncs.push_back({sync, proc, user});
    SetError(BASS_OK);
    return sync;
}

bool BassRenderForTesting(int16_t* stereo, int frames) {
    using RenderFn = void(ALC_APIENTRY*)(ALCdevice*, ALCvoid*, ALCsizei);
    Device& d = State();
    std::unique_lock<std::mutex> lock(d.mutex);
    if (!d.initialised || !d.loopbackRequested) return false;
    auto render = reinterpret_cast<RenderFn>(alcGetProcAddress(d.device, "alcRenderSamplesSOFT"));
    if (render == nullptr) return false;
    // Slices shorter than one stream buffer, each followed by a full pass of the
    // stream thread, so that streams never run dry between slices.
    constexpr int kSlice = 512;
    float mixed[2 * kSlice];
    for (int done = 0; done < frames;) {
        const int count = std::min(kSlice, frames - done);
        render(d.device, mixed, count);
        for (int i = 0; i < 2 * count; ++i) {
            stereo[2 * done + i] =
                int16_t(std::lround(std::clamp(mixed[i], -1.0f, 1.0f) * 32767.0f));
        }
        done += count;
        // The next pass to start is one that sees this slice.
        const uint64_t target = d.passesStarted + 1;
        d.kicked = true;
        d.wake.notify_all();
        d.passDone.wait(lock, [&d, target] { return d.passes >= target || d.quit; });
    }
    return true;
}
