#pragma once
// The one sound service: samples (short effects, one channel each, plain or
// placed in 3D) and streams (music files) kept in two lists and addressed by
// their index, the three volumes, and the music playlist that moves on to the
// next track by itself when one ends.
//
// Freeing a record moves every later record down by one: indices held by
// callers past the freed one change. Every operation that takes an index does
// nothing for an index outside its list. Without an audio device everything
// runs and nothing is heard.

#include <mutex>
#include <vector>

#include "data/fixed_string.h"
#include "platform/bass_openal.h"

struct Playlist;

struct SampleRecord {
    HSAMPLE handle = 0;
    FixedString<132> file;
    bool loaded = false;
    HCHANNEL channel = 0;  // 0 until first played
    float position[3] = {};
    float velocity[3] = {};
};

struct StreamRecord {
    HSTREAM handle = 0;
    FixedString<132> file;
    bool loaded = false;
};

class SoundSystem {
public:
    void Init(HWND window);
    // Frees every sample and stream, then the library; puts the master volume back.
    void Shutdown();

    void SetMasterVolume(int volume);  // 0..100
    void SetSampleVolume(int volume);  // 0..100, every effect; music keeps its own
    void SetStreamVolume(int volume);  // 0..100, every stream

    // The record is appended whether or not the file loaded; its index is returned.
    int LoadSample(const char* file, DWORD flags);
    int LoadStream(const char* file, DWORD flags);

    // True for an index outside the list and for a sample that did not load.
    bool IsSamplePlaying(int index);
    // Does not restart a sample whose channel is still playing.
    void PlaySample(int index, bool loop);
    void PauseSample(int index);
    void ResumeSample(int index);
    void StopSample(int index);
    // frequency in Hz, volume 0..100, pan -100..100 (see BASS_ChannelSetAttributes).
    void SetSampleAttributes(int index, int frequency, int volume, int pan);
    void SetSample3DAttributes(int index, float minDistance, float maxDistance, int insideAngle,
                               int outsideAngle, int outsideVolume);
    void SetSample3DPosition(int index, const float position[3], const float velocity[3]);
    void FreeSample(int index);

    // The listener, in world coordinates, with its front and top directions.
    void SetListener(const float position[3], const float front[3], const float top[3]);

    void PlayStream(int index, bool loop);
    void PauseStream(int index);
    void ResumeStream(int index);
    void StopStream(int index);
    void SetStreamAttributes(int index, int frequency, int volume, int pan);
    // The callback runs on the stream thread.
    void SetStreamSync(int index, DWORD type, QWORD parameter, SYNCPROC* callback,
                       void* user = nullptr);
    void FreeStream(int index);

    // Music: the entry at the list's current index is opened as a stream
    // (OpenMusic, silent) and started with the end-of-track notification
    // (PlayMusic). When a track ends the playlist advances (back to 0 and
    // shuffled past its end, unless it has one entry) and the next one plays.
    // OpenMusic replaces any music that was open; an empty list opens nothing.
    int OpenMusic(Playlist* list);
    void PlayMusic();
    void StartMusic(Playlist* list);
    void StopMusic();  // stops and frees the music stream
    void PauseMusic();
    void ResumeMusic();
    int MusicStream() const;  // stream index of the music, -1 when none
    // The music leaves its slot and goes on playing, only for its fade-out:
    // new music can open at once while the old is still heard going quiet.
    // A music already fading out before is stopped.
    void FadeOutMusic();
    void SetFadingMusicVolume(int volume);  // 0..100
    void StopFadingMusic();                 // stops and frees it
    int FadingMusicStream() const;          // stream index, -1 when none
    // Held by whoever changes a playlist that may be playing: the end-of-track
    // callback reads and advances it on the stream thread.
    std::unique_lock<std::recursive_mutex> LockMusic() const;

    bool Enabled() const { return enabled_; }
    bool Uses3D() const { return use3D_; }
    int MasterVolume() const { return masterVolume_; }
    int SampleVolume() const { return sampleVolume_; }
    int StreamVolume() const { return streamVolume_; }
    int SampleCount() const { return int(samples_.size()); }
    int StreamCount() const;
    // Copies, so that a record can be inspected while the stream thread runs.
    SampleRecord Sample(int index) const;
    StreamRecord Stream(int index) const;

private:
    static void MusicEnded(HSYNC sync, DWORD channel, DWORD data, void* user);
    bool ValidSample(int index) const;
    bool ValidStream(int index) const;
    bool SampleReady(int index) const;
    bool LoadedStream(int index) const;
    void AdvanceMusic(DWORD endedStream);
    int OpenCurrentEntry();

    bool enabled_ = true;
    bool use3D_ = true;
    int masterVolume_ = 100;
    int savedSystemVolume_ = 100;
    int sampleVolume_ = 100;
    int streamVolume_ = 100;
    std::vector<SampleRecord> samples_;
    // The stream list and the music state are shared with the stream thread.
    mutable std::recursive_mutex streamLock_;
    std::vector<StreamRecord> streams_;
    Playlist* musicList_ = nullptr;
    int musicStream_ = -1;
    int fadingStream_ = -1;
};

extern SoundSystem gSoundSystem;
