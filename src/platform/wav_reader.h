#pragma once
// Our own RIFF WAVE reader: PCM 8- or 16-bit, mono or stereo. Every size it
// reads is checked against the bytes it was given, so a truncated or hostile
// file fails with a reason instead of reading past the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PcmSound {
    int channels = 0;              // 1 or 2
    int rate = 0;                  // frames per second
    std::vector<int16_t> samples;  // interleaved, 8-bit data widened to 16

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// False, with a reason in *error, for anything that is not a playable WAV.
// A data chunk that claims more bytes than the file holds keeps the whole
// frames that are present, as players do with cut-off recordings.
bool ReadWav(const uint8_t* data, size_t size, PcmSound* out, std::string* error);

// True when the bytes start like a RIFF WAVE file (used to pick a decoder).
bool LooksLikeWav(const uint8_t* data, size_t size);
