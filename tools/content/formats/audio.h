#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bytes.h"

namespace formats {

// Interleaved samples in -1..1.
struct Sound {
    int channels = 1;
    int rate = 22050;
    std::vector<float> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double Seconds() const { return rate > 0 ? double(Frames()) / rate : 0.0; }
};

// 16-bit PCM WAV; samples are clipped to -1..1.
Bytes WriteWav(const Sound& sound);
bool ReadWav(const Bytes& file, Sound* out, std::string* error = nullptr);

// OGG Vorbis through libvorbisenc at a VBR quality of -0.1..1. The stream serial
// number is fixed by the caller so that the same sound gives the same bytes.
Bytes WriteOgg(const Sound& sound, float quality, int serial);
bool ReadOgg(const Bytes& file, Sound* out, std::string* error = nullptr);

}  // namespace formats
