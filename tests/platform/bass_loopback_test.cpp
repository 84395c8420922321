// The audio layer on OpenAL Soft's loopback device: what is played is mixed
// into memory and measured.

#include <atomic>
#include <thread>

#include "platform/bass_openal.h"
#include "support/sound_fixture.h"

namespace {

// Each test starts with the audio layer already initialised on the loopback device. The checks
// below that expect BASS_ERROR_ALREADY depend on this SetUp.
class BassLoopback : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        // The loopback base has run first, so BASS_Init opens device 1 at kMixRate. If that fails,
        // ASSERT stops the test here and reports the error code.
        ASSERT_TRUE(BASS_Init(1, kMixRate, BASS_DEVICE_3D, nullptr)) << BASS_ErrorGetCode();
    }

    // Writes a tone file under the game folder and loads it as a sample with at most one playback
    // at a time, then takes its channel and plays it from the start. It uses EXPECT rather than
    // ASSERT because gtest's ASSERT macros only work in void functions. On failure it returns a
    // zero handle, and later calls on that handle fail.
    HCHANNEL PlayTone(const char* file, double hz, double seconds, DWORD flags) {
        WriteSound(dir, file, Tone(hz, seconds));
        const HSAMPLE sample = BASS_SampleLoad(FALSE, file, 0, 0, 1, flags);
        EXPECT_NE(sample, 0u) << file << ": error " << BASS_ErrorGetCode();
        const HCHANNEL channel = BASS_SampleGetChannel(sample, FALSE);
        EXPECT_TRUE(BASS_ChannelPlay(channel, TRUE));
        return channel;
    }
};

// CountEnd fills this in from the thread that fires the sync. calls and channel are atomic so that
// the test thread can read them after Render.
struct EndLog {
    std::atomic<int> calls{0};
    std::atomic<DWORD> channel{0};
    std::thread::id thread;
};

// The end-sync callback records the calling thread and the channel, then counts the call. user
// must point at an EndLog that lives for as long as the sync can fire.
void CountEnd(HSYNC, DWORD channel, DWORD, void* user) {
    EndLog* log = static_cast<EndLog*>(user);
    log->thread = std::this_thread::get_id();
    log->channel = channel;
    ++log->calls;
}

}  // namespace

TEST_F(BassLoopback, APlayedSampleComesOutOfBothSidesAndStopsAtItsEnd) {
    // Checked before anything plays, so any sound later on must come from the sample.
    EXPECT_LT(Render(0.1).Loudness(), kSilent) << "nothing plays yet";
    const HCHANNEL channel = PlayTone("Sound/events/beep.wav", 440.0, 0.5, 0);
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    // Renders 0.2 s past the half-second tone, so the tail can be checked for silence.
    const Mix mix = Render(0.7);
    EXPECT_GT(mix.Rms(0, 0.0, 0.45), kAudible);
    // The left and right RMS over the tone must agree to within 5 percent of the left.
    EXPECT_NEAR(mix.Rms(0, 0.0, 0.45), mix.Rms(1, 0.0, 0.45), 0.05 * mix.Rms(0, 0.0, 0.45))
        << "a plain sample sits in the middle";
    // Crossings gives sign changes per second over the window. A 440 Hz tone gives 880, with 20 of
    // slack.
    EXPECT_NEAR(mix.Crossings(0.05, 0.4), 880.0, 20.0) << "440 Hz: two sign changes a period";
    EXPECT_LT(mix.Loudness(0.55), kSilent) << "silent after its half second";
    // Once its data has run out, the channel reports stopped without any call to stop it.
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
}

TEST_F(BassLoopback, ALoopingSampleGoesOnUntilStopped) {
    const HCHANNEL channel = PlayTone("Sound/SFX/engine.wav", 200.0, 0.25, 0);
    // The tests rely on a channel handle being one above its sample's handle. The loop flag set on
    // the sample makes the 0.25 s tone repeat.
    BASS_ChannelSetFlags(channel - 1, BASS_SAMPLE_LOOP);  // through the sample's handle
    // One second holds four passes of the 0.25 s tone, so sound after 0.8 s shows that it wrapped.
    EXPECT_GT(Render(1.0).Loudness(0.8), kAudible);
    BASS_ChannelStop(channel);
    // Measured from 0.01 s on, which leaves the first hundredth of a second for the stop to take
    // effect.
    EXPECT_LT(Render(0.1).Loudness(0.01), kSilent);
}

TEST_F(BassLoopback, FrequencyAttributeChangesThePitch) {
    // The engine loop's pitch follows the car's speed this way.
    const HCHANNEL channel = PlayTone("Sound/SFX/engine.wav", 300.0, 2.0, 0);
    // Measured from 0.05 s to 0.25 s; a 300 Hz tone gives about 600 sign changes a second.
    const double base = Render(0.3).Crossings(0.05, 0.25);
    // The test takes 22050 Hz as the tone's rate, so 44100 doubles the pitch. Volume -1 and pan
    // -101 leave those two as they were, and the volume read back as 100 confirms it.
    ASSERT_TRUE(BASS_ChannelSetAttributes(channel, 2 * 22050, -1, -101));
    const double doubled = Render(0.3).Crossings(0.05, 0.25);
    EXPECT_NEAR(base, 600.0, 15.0);
    EXPECT_NEAR(doubled, 1200.0, 30.0);
    DWORD freq = 0, volume = 0;
    ASSERT_TRUE(BASS_ChannelGetAttributes(channel, &freq, &volume, nullptr));
    EXPECT_EQ(freq, 44100u);
    EXPECT_EQ(volume, 100u);
}

TEST_F(BassLoopback, PanAndVolumeAttributesOfAPlainSample) {
    const HCHANNEL channel = PlayTone("Sound/events/beep.wav", 440.0, 2.0, 0);
    // The left side's level at full volume, kept for the last check.
    const double full = Render(0.2).Rms(0, 0.05);
    // Frequency kept, volume 50, pan -100 (hard left).
    BASS_ChannelSetAttributes(channel, -1, 50, -100);
    const Mix left = Render(0.2);
    // The right side must be under an eighth of the left.
    EXPECT_GT(left.Rms(0, 0.05), 8.0 * left.Rms(1, 0.05)) << "panned hard left";
    // Only the pan changes, to 100; the volume stays at 50.
    BASS_ChannelSetAttributes(channel, -1, -1, 100);
    const Mix right = Render(0.2);
    EXPECT_GT(right.Rms(1, 0.05), 8.0 * right.Rms(0, 0.05)) << "panned hard right";
    // Volume 0 with the pan unchanged must silence the channel from 0.02 s on.
    BASS_ChannelSetAttributes(channel, -1, 0, -101);
    EXPECT_LT(Render(0.1).Loudness(0.02), kSilent) << "volume 0";
    EXPECT_GT(full, kAudible);
}

TEST_F(BassLoopback, ThreeDSamplesComeFromTheirSideOfTheListener) {
    // Listener at the origin looking along +z (the game's left-handed world:
    // +x is to its right), then turned round to look along -z.
    struct Case {
        float x;
        float frontZ;
        bool louderRight;
    };
    const Case cases[] = {
        {8.0f, 1.0f, true}, {-8.0f, 1.0f, false}, {8.0f, -1.0f, false}, {-8.0f, -1.0f, true}};
    const HCHANNEL channel =
        PlayTone("Sound/events/crash.wav", 330.0, 5.0, BASS_SAMPLE_3D | BASS_SAMPLE_MUTEMAX);
    // With a minimum distance of 50, the source 8 units away sits inside it, so only its direction
    // shapes the mix. Cone angles of 360 make it sound the same from every direction.
    ASSERT_TRUE(
        BASS_ChannelSet3DAttributes(channel, BASS_3DMODE_NORMAL, 50.0f, 0.0f, 360, 360, 20));
    for (const Case& c : cases) {
        const BASS_3DVECTOR origin = {0, 0, 0}, front = {0, 0, c.frontZ}, top = {0, 1, 0};
        ASSERT_TRUE(BASS_Set3DPosition(&origin, nullptr, &front, &top));
        const BASS_3DVECTOR where = {c.x, 0.0f, 0.0f};
        ASSERT_TRUE(BASS_ChannelSet3DPosition(channel, &where, nullptr, nullptr));
        // Applies the listener and channel positions together before the render.
        BASS_Apply3D();
        const Mix mix = Render(0.25);
        const double left = mix.Rms(0, 0.05), right = mix.Rms(1, 0.05);
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " front z " << c.frontZ << ": left "
                                          << left << ", right " << right);
        EXPECT_GT(left + right, kAudible);
        // The ear on the sound's side must be more than three times louder than the other.
        EXPECT_GT(c.louderRight ? right : left, 3.0 * (c.louderRight ? left : right));
    }
}

TEST_F(BassLoopback, ThreeDSamplesFadeWithDistancePastTheirMinimum) {
    // The two -1 values keep the distance and Doppler factors. Rolloff 2 makes the level fall
    // twice as fast with distance.
    BASS_Set3DFactors(-1.0f, 2.0f, -1.0f);
    const HCHANNEL channel = PlayTone("Sound/events/crash.wav", 330.0, 5.0, BASS_SAMPLE_3D);
    // With a minimum distance of 10, positions 5 and 10 stay audible. Beyond that, each step must
    // drop below 80 percent of the previous level: 40 is compared with 10, and 160 with 40.
    BASS_ChannelSet3DAttributes(channel, BASS_3DMODE_NORMAL, 10.0f, 0.0f, 0, 0, -1);
    double previous = 1.0e9;
    for (float distance : {5.0f, 10.0f, 40.0f, 160.0f}) {
        const BASS_3DVECTOR where = {0.0f, 0.0f, distance};
        BASS_ChannelSet3DPosition(channel, &where, nullptr, nullptr);
        const double level = Render(0.2).Loudness(0.05);
        if (distance <= 10.0f) {
            EXPECT_GT(level, kAudible) << distance;
        } else {
            EXPECT_LT(level, 0.8 * previous) << distance;
        }
        previous = level;
    }
}

TEST_F(BassLoopback, AStreamPlaysToItsEndAndCallsItsSyncOnTheStreamThread) {
    // One second of 523 Hz stereo at 44100 Hz.
    WriteSound(dir, "Music/song.ogg", Tone(523.0, 1.0, 2, 44100));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, "Music/song.ogg", 0, 0, 0);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EndLog log;
    // Parameter 0 makes the sync fire when playback reaches the end, and &log has to outlive the
    // stream.
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountEnd, &log), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, TRUE));
    const Mix mix = Render(1.5);
    EXPECT_GT(mix.Rms(0, 0.0, 0.95), kAudible);
    EXPECT_GT(mix.Rms(1, 0.0, 0.95), kAudible);
    // 523 Hz gives 1046 sign changes a second.
    EXPECT_NEAR(mix.Crossings(0.1, 0.8), 1046.0, 25.0);
    EXPECT_LT(mix.Loudness(1.05), kSilent);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.channel, stream);
    // The sync ran on a thread other than the test's.
    EXPECT_NE(log.thread, std::this_thread::get_id());
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
}

TEST_F(BassLoopback, AStreamLongerThanItsBuffersPausesResumesAndLoops) {
    BASS_SetConfig(BASS_CONFIG_BUFFER, 200);  // four buffers of 50 ms
    WriteSound(dir, "Music/song.wav", Tone(440.0, 0.7, 1, 22050));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, "Music/song.wav", 0, 0, 0);
    ASSERT_NE(stream, 0u);
    EndLog log;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountEnd, &log);
    // With the loop flag set, the stream wraps instead of stopping, yet the end sync still fires
    // at each wrap.
    BASS_ChannelSetFlags(stream, BASS_SAMPLE_LOOP);
    BASS_ChannelPlay(stream, TRUE);
    EXPECT_GT(Render(0.3).Loudness(), kAudible);
    // While paused, the stream keeps its position and Render produces silence.
    BASS_ChannelPause(stream);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    EXPECT_LT(Render(0.3).Loudness(0.02), kSilent);
    // FALSE resumes from the paused position rather than restarting.
    BASS_ChannelPlay(stream, FALSE);
    const Mix mix = Render(2.0);
    EXPECT_GT(mix.Rms(0, 0.0, 1.9), kAudible * 0.9) << "no gap at the wraps or between buffers";
    for (double at = 0.0; at < 1.9; at += 0.1) EXPECT_GT(mix.Loudness(at, 0.1), kAudible) << at;
    // Play time is 0.3 s before the pause plus 2.0 s after it, and the pause adds none. The end is
    // therefore reached at 0.7, 1.4 and 2.1 s.
    EXPECT_EQ(log.calls, 3) << "0.7 s of sound over 2.3 s of play wraps three times";
}

// There is no fixture here, so BASS_Init never ran.
TEST(BassWithoutDevice, EveryCallFailsCleanly) {
    ScopedGameDir dir;
    WriteSound(dir, "a.wav", Tone(440.0, 0.1));
    EXPECT_EQ(BASS_SampleLoad(FALSE, "a.wav", 0, 0, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, "a.wav", 0, 0, 0), 0u);
    // Without a device, no handle is valid, so handle 3 fails.
    EXPECT_FALSE(BASS_ChannelPlay(3, TRUE));
    EXPECT_EQ(BASS_ChannelIsActive(3), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_GetVolume(), DWORD(-1));
    EXPECT_FALSE(BASS_Free());
    int16_t frames[8];
    // Rendering needs the loopback device, so it fails as well.
    EXPECT_FALSE(BassRenderForTesting(frames, 4));
}

TEST_F(BassLoopback, BadFilesAndHandlesFailWithTheirCodes) {
    // The loader must reject this short header with BASS_ERROR_FILEFORM.
    dir.WriteFile("Sound/bad.wav", "RIFF\x10\0\0\0WAVEfmt ");
    EXPECT_EQ(BASS_SampleLoad(FALSE, "Sound/bad.wav", 0, 0, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, "Sound/missing.ogg", 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_FALSE(BASS_ChannelPlay(12345, TRUE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // SetUp has already initialised the device, so a second BASS_Init is refused.
    EXPECT_FALSE(BASS_Init(1, kMixRate, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    // A freed sample's channel is gone with it.
    const HCHANNEL channel = PlayTone("Sound/events/beep.wav", 440.0, 1.0, 0);
    // Again relies on the sample handle being one below its channel's handle.
    ASSERT_TRUE(BASS_SampleFree(channel - 1));
    // The channel went with its sample, so stopping it fails, and the render shows that nothing is
    // still playing.
    EXPECT_FALSE(BASS_ChannelStop(channel));
    EXPECT_LT(Render(0.1).Loudness(), kSilent);
}
