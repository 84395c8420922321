// The stream half of the SoundSystem and the music playlist. The playlist's
// end-of-track callback runs on the stream thread, so every stream operation
// and the music state go through streamLock_ (recursive: the callback calls
// the same operations the main thread does).

#include <initializer_list>
#include <utility>

#include "data/playlist.h"
#include "sound/sound_system.h"

using StreamLock = std::lock_guard<std::recursive_mutex>;

int SoundSystem::LoadStream(const char* file, DWORD flags) {
    StreamRecord record;
    record.handle = BASS_StreamCreateFile(FALSE, file, 0, 0, flags);
    record.file.Set(file ? file : "");
    record.loaded = record.handle != 0;
    StreamLock lock(streamLock_);
    streams_.push_back(record);
    return int(streams_.size()) - 1;
}

bool SoundSystem::ValidStream(int index) const {
    return index >= 0 && index < int(streams_.size());
}

bool SoundSystem::LoadedStream(int index) const {
    return ValidStream(index) && streams_[index].loaded;
}

void SoundSystem::PlayStream(int index, bool loop) {
    StreamLock lock(streamLock_);
    if (!LoadedStream(index)) return;
    // The loop flag goes first: a stream shorter than its buffers is decoded
    // to its end as it starts, and would not wrap otherwise.
    BASS_ChannelSetFlags(streams_[index].handle, loop ? BASS_SAMPLE_LOOP : 0);
    BASS_ChannelPlay(streams_[index].handle, TRUE);
}

void SoundSystem::PauseStream(int index) {
    StreamLock lock(streamLock_);
    if (LoadedStream(index)) BASS_ChannelPause(streams_[index].handle);
}

void SoundSystem::ResumeStream(int index) {
    StreamLock lock(streamLock_);
    if (LoadedStream(index)) BASS_ChannelPlay(streams_[index].handle, FALSE);
}

void SoundSystem::StopStream(int index) {
    StreamLock lock(streamLock_);
    if (LoadedStream(index)) BASS_ChannelStop(streams_[index].handle);
}

void SoundSystem::SetStreamAttributes(int index, int frequency, int volume, int pan) {
    StreamLock lock(streamLock_);
    if (LoadedStream(index))
        BASS_ChannelSetAttributes(streams_[index].handle, frequency, volume, pan);
}

void SoundSystem::SetStreamSync(int index, DWORD type, QWORD parameter, SYNCPROC* callback,
                                void* user) {
    StreamLock lock(streamLock_);
    if (LoadedStream(index))
        BASS_ChannelSetSync(streams_[index].handle, type, parameter, callback, user);
}

void SoundSystem::FreeStream(int index) {
    StreamLock lock(streamLock_);
    if (!ValidStream(index)) return;
    BASS_ChannelStop(streams_[index].handle);
    BASS_StreamFree(streams_[index].handle);
    streams_.erase(streams_.begin() + index);
    // The music keeps pointing at its own record while the ones below it move.
    for (int* kept : {&musicStream_, &fadingStream_}) {
        if (*kept == index) {
            *kept = -1;
        } else if (*kept > index) {
            --*kept;
        }
    }
}

void SoundSystem::FadeOutMusic() {
    StreamLock lock(streamLock_);
    StopFadingMusic();
    // Its end-of-track notification now finds another (or no) music and does nothing.
    fadingStream_ = musicStream_;
    musicStream_ = -1;
}

void SoundSystem::SetFadingMusicVolume(int volume) {
    StreamLock lock(streamLock_);
    SetStreamAttributes(fadingStream_, -1, volume, -101);
}

void SoundSystem::StopFadingMusic() {
    StreamLock lock(streamLock_);
    if (fadingStream_ < 0) return;
    const int index = fadingStream_;
    StopStream(index);
    FreeStream(index);
    fadingStream_ = -1;
}

int SoundSystem::FadingMusicStream() const {
    StreamLock lock(streamLock_);
    return fadingStream_;
}

int SoundSystem::StreamCount() const {
    StreamLock lock(streamLock_);
    return int(streams_.size());
}

StreamRecord SoundSystem::Stream(int index) const {
    StreamLock lock(streamLock_);
    return ValidStream(index) ? streams_[index] : StreamRecord{};
}

std::unique_lock<std::recursive_mutex> SoundSystem::LockMusic() const {
    return std::unique_lock<std::recursive_mutex>(streamLock_);
}

int SoundSystem::MusicStream() const {
    StreamLock lock(streamLock_);
    return musicStream_;
}

// Opens the list's current entry. A file that does not load is dropped and
// the next entry tried, once round the list at most, so one missing track
// does not end the music for good.
int SoundSystem::OpenCurrentEntry() {
    const size_t count = musicList_ ? musicList_->entries.size() : 0;
    for (size_t attempt = 0; attempt < count; ++attempt) {
        const char* entry = CurrentPlaylistEntry(*musicList_);
        if (entry == nullptr) return -1;
        const int index = LoadStream(entry, 0);
        if (streams_[index].loaded) return index;
        FreeStream(index);
        AdvancePlaylist(musicList_);
    }
    return -1;
}

int SoundSystem::OpenMusic(Playlist* list) {
    StreamLock lock(streamLock_);
    StopMusic();
    musicList_ = list;
    musicStream_ = OpenCurrentEntry();
    return musicStream_;
}

void SoundSystem::PlayMusic() {
    StreamLock lock(streamLock_);
    if (!LoadedStream(musicStream_)) return;
    SetStreamSync(musicStream_, BASS_SYNC_END, 0, &SoundSystem::MusicEnded, this);
    PlayStream(musicStream_, false);
}

void SoundSystem::StartMusic(Playlist* list) {
    StreamLock lock(streamLock_);
    OpenMusic(list);
    PlayMusic();
}

void SoundSystem::StopMusic() {
    StreamLock lock(streamLock_);
    if (musicStream_ >= 0) {
        const int index = musicStream_;
        StopStream(index);
        FreeStream(index);
    }
    musicStream_ = -1;
}

void SoundSystem::PauseMusic() {
    StreamLock lock(streamLock_);
    PauseStream(musicStream_);
}

void SoundSystem::ResumeMusic() {
    StreamLock lock(streamLock_);
    ResumeStream(musicStream_);
}

void SoundSystem::MusicEnded(HSYNC, DWORD channel, DWORD, void* user) {
    static_cast<SoundSystem*>(user)->AdvanceMusic(channel);
}

void SoundSystem::AdvanceMusic(DWORD endedStream) {
    StreamLock lock(streamLock_);
    // An end that arrives after the music was stopped or replaced is stale.
    if (!ValidStream(musicStream_) || streams_[musicStream_].handle != endedStream) return;
    if (musicList_ == nullptr || AdvancePlaylist(musicList_) < 0) return;
    const int ended = musicStream_;
    StopStream(ended);
    FreeStream(ended);
    musicStream_ = OpenCurrentEntry();
    PlayMusic();
}
