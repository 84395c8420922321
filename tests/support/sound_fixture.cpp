/*
 * Builds sine tones, writes them into the test folder as OGG or WAV, and measures the stereo
 * frames the loopback device renders. LoopbackTest::SetUp turns dialogs off, resets the global
 * volumes and buffer length, and routes output to the loopback before a test opens the library.
 * TearDown frees the library first, then leaves loopback and resets the configuration again,
 * because that configuration survives BASS_Free.
 */
#include "support/sound_fixture.h"

#include <algorithm>
#include <cmath>

#include "platform/bass_openal.h"
#include "platform/system.h"

formats::Sound Tone(double hz, double seconds, int channels, int rate, float amplitude) {
    formats::Sound sound;
    sound.channels = channels;
    sound.rate = rate;
    // The frame count truncates: 0.1 s at 22050 Hz gives 2205 frames. Each frame repeats the same
    // value once per channel.
    const size_t frames = size_t(seconds * rate);
    for (size_t i = 0; i < frames; ++i) {
        const float value = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / rate));
        for (int c = 0; c < channels; ++c) sound.samples.push_back(value);
    }
    return sound;
}

void WriteSound(const ScopedGameDir& dir, const std::string& relative,
                const formats::Sound& sound) {
    const bool ogg = relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".ogg") == 0;
    const formats::Bytes bytes = ogg ? formats::WriteOgg(sound, 0.4f, 7) : formats::WriteWav(sound);
    dir.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
}

double Mix::Rms(int side, double from, double seconds) const {
    // Both ends are clipped to the rendered frames, so the default span covers everything from
    // 'from' to the end. An empty span gives 0.
    const size_t first = std::min(Count(), size_t(std::max(0.0, from) * kMixRate));
    const size_t last = std::min(Count(), first + size_t(std::min(seconds, 1.0e6) * kMixRate));
    if (last <= first) return 0.0;
    double sum = 0.0;
    for (size_t i = first; i < last; ++i) {
        // Frames are interleaved left then right, so side 0 or 1 picks every second sample.
        const double v = frames[2 * i + size_t(side)];
        sum += v * v;
    }
    return std::sqrt(sum / double(last - first));
}

double Mix::Crossings(double from, double seconds) const {
    const size_t first = std::min(Count(), size_t(from * kMixRate));
    const size_t last = std::min(Count(), first + size_t(seconds * kMixRate));
    int count = 0;
    for (size_t i = first + 1; i < last; ++i) {
        if ((frames[2 * i] >= 0) != (frames[2 * (i - 1)] >= 0)) ++count;
    }
    // A sine changes sign twice per cycle, so a 440 Hz tone gives about 880 per second.
    return last > first ? count / (double(last - first) / kMixRate) : 0.0;
}

Mix Render(double seconds) {
    Mix mix;
    mix.frames.resize(size_t(seconds * kMixRate) * 2);
    // The frame count is half the buffer length because each frame holds two samples. A failed
    // render fails the test but still returns the zero-filled mix.
    EXPECT_TRUE(BassRenderForTesting(mix.frames.data(), int(mix.frames.size() / 2)));
    return mix;
}

namespace {

// The library's configuration outlives BASS_Free, as it would in one run.
void DefaultConfig() {
    BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, 100);
    BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, 100);
    BASS_SetConfig(BASS_CONFIG_BUFFER, 500);
}

}  // namespace

void LoopbackTest::SetUp() {
    SetDialogsEnabled(false);
    DefaultConfig();
    BassUseLoopbackForTesting(true);
}

void LoopbackTest::TearDown() {
    BASS_Free();
    BassUseLoopbackForTesting(false);
    DefaultConfig();
}
