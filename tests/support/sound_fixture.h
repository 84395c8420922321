#pragma once
// Fixtures for the sound tests: tones written as WAV or OGG with the content
// tool's writers, and OpenAL Soft's loopback output read back and measured.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/audio.h"
#include "support/temp_dir.h"

constexpr int kMixRate = 44100;

// A sine tone in -amplitude..amplitude; stereo tones carry it on both sides.
formats::Sound Tone(double hz, double seconds, int channels = 1, int rate = 22050,
                    float amplitude = 0.5f);
// Writes the sound into the game folder, as OGG Vorbis when the name ends in ".ogg".
void WriteSound(const ScopedGameDir& dir, const std::string& relative, const formats::Sound& sound);

// Interleaved stereo frames mixed by the loopback device.
struct Mix {
    std::vector<int16_t> frames;

    size_t Count() const { return frames.size() / 2; }
    // Root mean square of one side (0 left, 1 right) over [from, from + count) seconds.
    double Rms(int side, double from = 0.0, double seconds = 1.0e9) const;
    double Loudness(double from = 0.0, double seconds = 1.0e9) const {
        return Rms(0, from, seconds) + Rms(1, from, seconds);
    }
    // Sign changes of the left side per second over the given span.
    double Crossings(double from, double seconds) const;
};

// Renders the next seconds of the mix (the stream thread keeps up between slices).
Mix Render(double seconds);

// Every test here opens the loopback device instead of a sound card.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedGameDir dir;
};

// Silence is exactly zero; a played tone at the volumes used here is far above.
constexpr double kSilent = 1.0;
constexpr double kAudible = 500.0;
