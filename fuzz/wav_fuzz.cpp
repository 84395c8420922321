// libFuzzer entry: our WAV reader on arbitrary bytes. A file it accepts must
// come out whole: mono or stereo, a sane rate, whole frames, and never more
// samples than the file had bytes for.

#include <cstdlib>

#include "platform/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PcmSound sound;
    std::string error;
    if (!ReadWav(data, size, &sound, &error)) {
        if (error.empty() || !sound.samples.empty()) std::abort();
        return 0;
    }
    if (sound.channels < 1 || sound.channels > 2) std::abort();
    if (sound.rate < 1000 || sound.rate > 384000) std::abort();
    if (sound.Frames() == 0 || sound.samples.size() % size_t(sound.channels) != 0) std::abort();
    if (sound.samples.size() > size) std::abort();  // at least one byte per sample
    return 0;
}
