#pragma once
// Sound files for the audio layer: WAV through our reader, OGG Vorbis through
// libvorbisfile, told apart by their first bytes. Both work on bytes in
// memory, so a file is read once and decoding never touches the disk.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/wav_reader.h"

// Decodes a whole file (samples). Refuses more than maxFrames frames, so a
// tiny file that expands to hours of sound cannot exhaust memory.
bool DecodeSoundFile(const uint8_t* data, size_t size, size_t maxFrames, PcmSound* out,
                     std::string* error);

// Decodes a file piece by piece (streams).
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    // Null, with a reason, when the file is not a sound we can play.
    static std::unique_ptr<StreamDecoder> Open(std::vector<uint8_t> file, std::string* error);
    // Decodes straight from an open file, which it then owns: music is read as
    // it plays, never whole. A WAV file is read whole, up to maxWavBytes.
    static std::unique_ptr<StreamDecoder> OpenFile(FILE* file, size_t maxWavBytes,
                                                   std::string* error);

    int Channels() const { return channels_; }
    int Rate() const { return rate_; }
    // Fills up to frames interleaved frames; returns how many, 0 at the end.
    virtual int Read(int16_t* out, int frames) = 0;
    virtual bool Rewind() = 0;

protected:
    int channels_ = 0;
    int rate_ = 0;
};
