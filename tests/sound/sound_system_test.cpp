/*
 * Sample and stream records of the sound system, exercised against a loopback device: each test
 * writes tones into a scratch folder, loads and plays them, then renders a stretch of mixed output
 * and measures its loudness or the level of one channel. Records sit in index-addressed lists; a
 * load appends a record even when the file fails, and a free shifts every later record down one
 * place. A missing file or an index outside the list is accepted by the calls tested, reports as
 * playing and makes no sound. The last test skips Init and checks that the calls still return
 * without sound.
 */
#include "sound/sound_system.h"

#include "support/sound_fixture.h"

namespace {

// Same setup order as the playlist fixture: the fixture first, then Init, undone in reverse.
class SoundSystemTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        sound.Init(nullptr);
        ASSERT_TRUE(sound.Enabled());
    }
    void TearDown() override {
        sound.Shutdown();
        LoopbackTest::TearDown();
    }

    SoundSystem sound;
};

}  // namespace

// Indices go a → 0, missing → 1, c → 2; freeing 0 leaves missing at 0 and c at 1, so 2 and -1 are
// then both outside the list.
TEST_F(SoundSystemTest, FreeingARecordMovesEveryLaterOneDown) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) WriteSound(dir, name, Tone(440.0, 0.1));
    EXPECT_EQ(sound.LoadSample("a.wav", 0), 0);
    EXPECT_EQ(sound.LoadSample("missing.wav", 0), 1) << "appended though it did not load";
    EXPECT_EQ(sound.LoadSample("c.wav", 0), 2);
    sound.FreeSample(0);
    ASSERT_EQ(sound.SampleCount(), 2);
    EXPECT_EQ(sound.Sample(0).file, "missing.wav");
    EXPECT_FALSE(sound.Sample(0).loaded);
    EXPECT_EQ(sound.Sample(1).file, "c.wav");
    EXPECT_TRUE(sound.Sample(1).loaded);
    sound.FreeSample(2);
    sound.FreeSample(-1);
    EXPECT_EQ(sound.SampleCount(), 2) << "indices outside the list do nothing";

    EXPECT_EQ(sound.LoadStream("a.wav", 0), 0);
    EXPECT_EQ(sound.LoadStream("b.wav", 0), 1);
    const HSTREAM former0 = sound.Stream(0).handle;
    const HSTREAM former1 = sound.Stream(1).handle;
    sound.FreeStream(0);
    ASSERT_EQ(sound.StreamCount(), 1);
    EXPECT_EQ(sound.Stream(0).handle, former1);
    EXPECT_EQ(sound.Stream(0).file, "b.wav");
    // Freeing the old handle a second time fails with BASS_ERROR_HANDLE, which shows FreeStream
    // released it in the library as well as dropping the record.
    EXPECT_FALSE(BASS_StreamFree(former0)) << "freed in the library too";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(SoundSystemTest, AMissingFileOrBadIndexIsReportedPlayingAndNeverSounds) {
    const int missing = sound.LoadSample("Sound/events/none.wav", BASS_SAMPLE_3D);
    EXPECT_FALSE(sound.Sample(missing).loaded);
    // The list holds one record here, so -1 and 7 are outside it while missing is inside but never
    // loaded.
    for (int index : {missing, -1, 7}) {
        EXPECT_TRUE(sound.IsSamplePlaying(index)) << index;
        sound.PlaySample(index, true);
        sound.SetSampleAttributes(index, 22050, 100, 0);
        const float where[3] = {1, 2, 3}, still[3] = {0, 0, 0};
        sound.SetSample3DPosition(index, where, still);
        sound.StopSample(index);
    }
    // No channel was ever made for it, and SetSample3DPosition stored nothing.
    EXPECT_EQ(sound.Sample(missing).channel, 0u);
    EXPECT_EQ(sound.Sample(missing).position[0], 0.0f)
        << "not remembered for a sample that did not load";
    const int stream = sound.LoadStream("Music/none.ogg", 0);
    EXPECT_FALSE(sound.Stream(stream).loaded);
    sound.PlayStream(stream, false);
    sound.PlayStream(9, false);
    EXPECT_LT(Render(0.1).Loudness(), kSilent);
}

TEST_F(SoundSystemTest, PlayingASampleTwiceDoesNotRestartIt) {
    WriteSound(dir, "Sound/events/beep01.ogg", Tone(440.0, 1.0));
    const int beep = sound.LoadSample("Sound/events/beep01.ogg", 0);
    EXPECT_FALSE(sound.IsSamplePlaying(beep)) << "never played";
    sound.PlaySample(beep, false);
    EXPECT_TRUE(sound.IsSamplePlaying(beep));
    Render(0.5);
    sound.PlaySample(beep, false);
    const Mix mix = Render(0.7);
    EXPECT_GT(mix.Loudness(0.0, 0.45), kAudible);
    EXPECT_LT(mix.Loudness(0.55), kSilent) << "ended one second after the first start";
    EXPECT_FALSE(sound.IsSamplePlaying(beep));
    sound.PlaySample(beep, false);
    EXPECT_GT(Render(0.2).Loudness(), kAudible) << "an ended sample plays again";
}

// A 0.3 s tone played looping; the probe from 0.6 s into the 0.8 s render is past its first end.
TEST_F(SoundSystemTest, PauseResumeAndStopOfASample) {
    WriteSound(dir, "Sound/SFX/engine.wav", Tone(150.0, 0.3));
    const int engine = sound.LoadSample("Sound/SFX/engine.wav", BASS_SAMPLE_3D);
    sound.PlaySample(engine, true);
    sound.SetSampleAttributes(engine, 22050, 50, 0);
    EXPECT_GT(Render(0.8).Loudness(0.6), kAudible) << "looping past its 0.3 s";
    sound.PauseSample(engine);
    // Pausing keeps the channel, so IsSamplePlaying still reports it until StopSample.
    EXPECT_TRUE(sound.IsSamplePlaying(engine)) << "a paused channel is still active";
    EXPECT_LT(Render(0.2).Loudness(0.01), kSilent);
    sound.ResumeSample(engine);
    EXPECT_GT(Render(0.2).Loudness(0.01), kAudible);
    sound.StopSample(engine);
    EXPECT_FALSE(sound.IsSamplePlaying(engine));
    EXPECT_LT(Render(0.1).Loudness(0.01), kSilent);
}

// The first case records both full levels; later cases compare against them, e.g. sample volume 50
// gives half the effect level and stream volume 25 a quarter of the music level, each within 0.03.
TEST_F(SoundSystemTest, SampleVolumeScalesEffectsAndStreamVolumeScalesMusicAlone) {
    WriteSound(dir, "Sound/events/take_bonus.wav", Tone(440.0, 5.0));
    WriteSound(dir, "Music/menu.ogg", Tone(440.0, 5.0, 2, 44100));
    const int effect = sound.LoadSample("Sound/events/take_bonus.wav", 0);
    const int music = sound.LoadStream("Music/menu.ogg", 0);
    struct Case {
        int sampleVolume, streamVolume;
    };
    double effectFull = 0.0, musicFull = 0.0;
    for (const Case c : {Case{100, 100}, Case{0, 100}, Case{100, 0}, Case{50, 25}}) {
        sound.SetSampleVolume(c.sampleVolume);
        sound.SetStreamVolume(c.streamVolume);
        SCOPED_TRACE(::testing::Message()
                     << "sample volume " << c.sampleVolume << ", stream volume " << c.streamVolume);
        // Each alone, so that the measure tells them apart.
        sound.PlaySample(effect, true);
        // Loudness is taken from 0.05 s on, leaving out the start of the sound.
        const double effectLevel = Render(0.2).Loudness(0.05);
        sound.StopSample(effect);
        sound.PlayStream(music, false);
        const double musicLevel = Render(0.2).Loudness(0.05);
        sound.StopStream(music);
        // The reference case has nothing to compare against, so its level is kept and the checks
        // below are skipped.
        if (c.sampleVolume == 100 && c.streamVolume == 100) {
            EXPECT_GT(effectLevel, kAudible);
            EXPECT_GT(musicLevel, kAudible);
            effectFull = effectLevel;
            musicFull = musicLevel;
            continue;
        }
        if (c.sampleVolume == 0) {
            EXPECT_LT(effectLevel, kSilent);
        }
        if (c.streamVolume == 0) {
            EXPECT_LT(musicLevel, kSilent);
        }
        if (c.sampleVolume == 100) {
            EXPECT_GT(effectLevel, kAudible);
        }
        if (c.streamVolume == 100) {
            EXPECT_GT(musicLevel, kAudible);
        }
        if (c.sampleVolume == 50) {
            EXPECT_NEAR(effectLevel / effectFull, 0.50, 0.03);
            EXPECT_NEAR(musicLevel / musicFull, 0.25, 0.03);
        }
    }
    // The volumes of the last case stay set after the loop.
    EXPECT_EQ(sound.SampleVolume(), 50);
    EXPECT_EQ(sound.StreamVolume(), 25);
}

// The effect is panned fully to channel 0 while the music plays in both; turning the sample volume
// to 0 must leave the two channels equal within 2% and the right channel unchanged.
TEST_F(SoundSystemTest, TurningEffectsDownSilencesAPlayingEffectButNotPlayingMusic) {
    WriteSound(dir, "Sound/events/beep.wav", Tone(440.0, 5.0, 1, 22050, 0.3f));
    WriteSound(dir, "Music/menu.ogg", Tone(660.0, 5.0, 2, 44100, 0.3f));
    const int effect = sound.LoadSample("Sound/events/beep.wav", 0);
    sound.PlaySample(effect, false);
    sound.SetSampleAttributes(effect, -1, 100, -100);  // the effect on the left only
    const int music = sound.LoadStream("Music/menu.ogg", 0);
    sound.PlayStream(music, false);
    const Mix both = Render(0.2);
    sound.SetSampleVolume(0);  // the options screen's effects slider at 0
    const Mix musicOnly = Render(0.2);
    EXPECT_GT(musicOnly.Rms(1, 0.05), kAudible) << "music still playing";
    EXPECT_NEAR(musicOnly.Rms(0, 0.05), musicOnly.Rms(1, 0.05), 0.02 * musicOnly.Rms(1, 0.05))
        << "nothing left of the effect on the left";
    // The left channel must have been at least 1.3 times louder with the effect than without it.
    EXPECT_GT(both.Rms(0, 0.05), 1.3 * musicOnly.Rms(0, 0.05)) << "the effect was on the left";
    EXPECT_NEAR(both.Rms(1, 0.05), musicOnly.Rms(1, 0.05), 0.02 * musicOnly.Rms(1, 0.05))
        << "the music's level did not change";
}

// With the listener facing +x and up +y, +z is to its left, so a source 10 units along +z must
// come out at least three times louder on channel 0 than on channel 1.
TEST_F(SoundSystemTest, ThreeDPositionAndListenerPlaceAnEffect) {
    WriteSound(dir, "Sound/events/carcrash01.ogg", Tone(300.0, 3.0));
    const int crash =
        sound.LoadSample("Sound/events/carcrash01.ogg", BASS_SAMPLE_3D | BASS_SAMPLE_MUTEMAX);
    const float camera[3] = {100, 5, 100}, front[3] = {1, 0, 0}, top[3] = {0, 1, 0};
    sound.SetListener(camera, front, top);  // looking along +x: +z is to the left
    sound.PlaySample(crash, false);
    sound.SetSample3DAttributes(crash, 50.0f, 0.0f, 360, 360, 20);
    const float leftOfCamera[3] = {100, 5, 110}, velocity[3] = {0, 0, 1};
    sound.SetSample3DPosition(crash, leftOfCamera, velocity);
    const Mix mix = Render(0.3);
    EXPECT_GT(mix.Rms(0, 0.05), 3.0 * mix.Rms(1, 0.05));
    EXPECT_GT(mix.Rms(0, 0.05), kAudible);
    // For a loaded sample the position and velocity passed in are kept in its record.
    EXPECT_EQ(sound.Sample(crash).position[2], 110.0f);
    EXPECT_EQ(sound.Sample(crash).velocity[2], 1.0f);
}

// No loopback fixture here: the sound system is built in a bare game folder and Init is never
// called.
TEST(SoundSystemWithoutDevice, RunsSilentWhenTheLibraryIsNotThere) {
    ScopedGameDir dir;
    WriteSound(dir, "a.wav", Tone(440.0, 0.1));
    SoundSystem sound;  // Init never succeeded: the library refuses every call
    const int sample = sound.LoadSample("a.wav", 0);
    EXPECT_FALSE(sound.Sample(sample).loaded);
    EXPECT_TRUE(sound.IsSamplePlaying(sample));
    sound.PlaySample(sample, false);
    sound.SetSampleVolume(0);
    sound.SetStreamVolume(30);
    // The stream volume reads back as set even though the library refused the call.
    EXPECT_EQ(sound.StreamVolume(), 30);
    const int stream = sound.LoadStream("a.wav", 0);
    sound.PlayStream(stream, true);
    sound.FreeStream(stream);
    sound.Shutdown();
    // The library's global volumes outlive this object: put them back.
    sound.SetSampleVolume(100);
    sound.SetStreamVolume(100);
}
