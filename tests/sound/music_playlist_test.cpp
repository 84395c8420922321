// The music playlist as it plays: every track end arrives on the stream
// thread, which advances the list and starts the next track.

#include <cstdlib>
#include <set>
#include <string>

#include "data/playlist.h"
#include "sound/sound_system.h"
#include "support/sound_fixture.h"

namespace {

// Fixture with one sound system and one playlist per test; each track is written into the
// fixture's folder as a tone before any music call reads the list.
class MusicPlaylist : public LoopbackTest {
protected:
    // The fixture's own SetUp runs before Init, and TearDown undoes the two in the opposite order.
    void SetUp() override {
        LoopbackTest::SetUp();
        sound.Init(nullptr);
        // Stops the test at once if the sound system did not come up, because every check below
        // measures output.
        ASSERT_TRUE(sound.Enabled());
    }
    void TearDown() override {
        sound.Shutdown();
        LoopbackTest::TearDown();
    }

    // An empty file name writes no sound and records "Music/missing.ogg", a path no test writes,
    // so that entry fails when the list reaches it.
    void AddTrack(const std::string& file, double hz, double seconds) {
        if (!file.empty()) WriteSound(dir, file, Tone(hz, seconds, 2, 44100));
        playlist.entries.emplace_back();
        playlist.entries.back().Set(file.empty() ? "Music/missing.ogg" : file);
    }

    // Reads under the music lock because the stream thread replaces the music record when a track
    // ends; the name is copied into a std::string before the lock is released.
    std::string MusicFile() {
        auto lock = sound.LockMusic();
        return std::string(sound.Stream(sound.MusicStream()).file.c_str());
    }

    SoundSystem sound;
    Playlist playlist;
};

}  // namespace

// A 0.4 s track over 1.5 s of output starts at 0, 0.4, 0.8 and 1.2 s, so each probe at 0.1, 0.5,
// 0.9 and 1.3 s lands inside one play.
TEST_F(MusicPlaylist, AOneTrackPlaylistPlaysItAgainWithoutShuffling) {
    AddTrack("Music/only.ogg", 400.0, 0.4);
    sound.StartMusic(&playlist);
    const HSTREAM first = sound.Stream(sound.MusicStream()).handle;
    const Mix mix = Render(1.5);
    // Three starts in 1.5 s: sound in every stretch but the short gaps at the joins.
    for (double at : {0.1, 0.5, 0.9, 1.3}) EXPECT_GT(mix.Loudness(at, 0.2), kAudible) << at;
    EXPECT_EQ(playlist.current, 0);
    ASSERT_EQ(playlist.entries.size(), 1u);
    EXPECT_EQ(sound.StreamCount(), 1) << "each ended track is freed";
    EXPECT_NE(sound.Stream(sound.MusicStream()).handle, first) << "a fresh stream each time";
    EXPECT_EQ(MusicFile(), "Music/only.ogg");
}

// A fixed seed makes the shuffle past the end the same on every run.
TEST_F(MusicPlaylist, TracksFollowInOrderAndTheListIsShuffledPastItsEnd) {
    std::srand(11);
    const char* names[] = {"Music/a.ogg", "Music/b.ogg", "Music/c.ogg", "Music/d.ogg"};
    for (const char* name : names) AddTrack(name, 500.0, 0.3);
    sound.OpenMusic(&playlist);
    EXPECT_LT(Render(0.2).Loudness(), kSilent) << "opened, not playing";
    sound.PlayMusic();
    std::string heard[4];
    // Each pass renders 0.3 s, one track's length, so the next pass finds the following track
    // current.
    for (int track = 0; track < 4; ++track) {
        heard[track] = MusicFile();
        EXPECT_EQ(playlist.current, track);
        EXPECT_GT(Render(0.3).Loudness(0.02, 0.25), kAudible) << track;
    }
    EXPECT_EQ(std::set<std::string>(heard, heard + 4).size(), 4u);
    for (int track = 0; track < 4; ++track) EXPECT_EQ(heard[track], names[track]);
    // The extra 0.1 s carries past the end of the fourth track, where the list wraps to index 0
    // and is shuffled.
    Render(0.1);
    EXPECT_EQ(playlist.current, 0) << "back to the start after the last track";
    std::set<std::string> after;
    for (const Name64& entry : playlist.entries) after.insert(entry.c_str());
    EXPECT_EQ(after.size(), 4u) << "shuffling exchanges entries, it never loses one";
    EXPECT_EQ(MusicFile(), playlist.entries[0].c_str());
}

// Track "a" ends at 0.3 s, so 0.4 s is enough for the missing middle entry to be tried and passed
// over to index 2.
TEST_F(MusicPlaylist, AMissingTrackIsSkipped) {
    AddTrack("Music/a.ogg", 500.0, 0.3);
    AddTrack("", 0.0, 0.0);
    AddTrack("Music/c.ogg", 500.0, 0.3);
    sound.StartMusic(&playlist);
    Render(0.4);
    EXPECT_EQ(MusicFile(), "Music/c.ogg");
    EXPECT_EQ(playlist.current, 2);
    EXPECT_EQ(sound.StreamCount(), 1) << "the failed record is not kept";
}

// The jingle takes record 0, so the music gets record 1; freeing the jingle moves the music record
// down to 0, and the end of "a" must free that record, not the old index.
TEST_F(MusicPlaylist, TheMusicIndexFollowsItsRecordWhenAnotherStreamIsFreed) {
    WriteSound(dir, "Music/jingle.ogg", Tone(700.0, 2.0, 2, 44100));
    const int jingle = sound.LoadStream("Music/jingle.ogg", 0);
    AddTrack("Music/a.ogg", 500.0, 0.3);
    AddTrack("Music/b.ogg", 500.0, 0.3);
    sound.StartMusic(&playlist);
    EXPECT_EQ(sound.MusicStream(), 1);
    sound.FreeStream(jingle);
    EXPECT_EQ(sound.MusicStream(), 0);
    Render(0.4);  // the end of "a" arrives and frees the right record
    EXPECT_EQ(MusicFile(), "Music/b.ogg");
    EXPECT_EQ(sound.StreamCount(), 1);
}

// 0.5 s of pause is longer than the 0.3 s track, so an advance would show in current.
TEST_F(MusicPlaylist, PausedOrStoppedMusicDoesNotAdvance) {
    AddTrack("Music/a.ogg", 500.0, 0.3);
    AddTrack("Music/b.ogg", 500.0, 0.3);
    sound.StartMusic(&playlist);
    Render(0.1);
    sound.PauseMusic();  // the device was lost, or the race menu is up
    EXPECT_LT(Render(0.5).Loudness(0.01), kSilent);
    EXPECT_EQ(playlist.current, 0);
    sound.ResumeMusic();
    EXPECT_GT(Render(0.1).Loudness(0.01), kAudible);
    sound.StopMusic();
    EXPECT_EQ(sound.MusicStream(), -1);
    EXPECT_EQ(sound.StreamCount(), 0);
    EXPECT_LT(Render(0.5).Loudness(0.01), kSilent);
    EXPECT_EQ(playlist.current, 0);
}

// With no entries OpenMusic returns -1 and PlayMusic then starts nothing.
TEST_F(MusicPlaylist, AnEmptyPlaylistPlaysNothing) {
    EXPECT_EQ(sound.OpenMusic(&playlist), -1);
    sound.PlayMusic();
    EXPECT_LT(Render(0.2).Loudness(), kSilent);
    EXPECT_EQ(sound.StreamCount(), 0);
}
