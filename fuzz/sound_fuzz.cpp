// OGG Vorbis and WAV files from hostile bytes through the sound layer, as the
// game plays them: loaded whole as a sample and opened as a streamed tune from
// memory, both played into OpenAL Soft's loopback device for a moment, looped
// so a stream that ends at once is rewound. Must never crash, leak or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/bass_openal.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        SetDialogsEnabled(false);
        SetMessageBoxEcho(false);
        BassUseLoopbackForTesting(true);
        if (!BASS_Init(1, 22050, 0, nullptr)) std::abort();
        return true;
    }();
    (void)ready;
    // BASS reads from the caller's memory: a copy the size of the input only.
    const std::vector<uint8_t> file(data, data + size);
    const HSAMPLE sample =
        BASS_SampleLoad(TRUE, file.data(), 0, static_cast<DWORD>(file.size()), 1, 0);
    if (sample) {
        const HCHANNEL channel = BASS_SampleGetChannel(sample, FALSE);
        if (channel) BASS_ChannelPlay(channel, TRUE);
    }
    const HSTREAM stream =
        BASS_StreamCreateFile(TRUE, file.data(), 0, file.size(), BASS_SAMPLE_LOOP);
    if (stream) BASS_ChannelPlay(stream, TRUE);
    if (sample || stream) {
        static int16_t mixed[2 * 2048];
        for (int slice = 0; slice < 4; ++slice) BassRenderForTesting(mixed, 2048);
    }
    if (stream) BASS_StreamFree(stream);
    if (sample) BASS_SampleFree(sample);
    return 0;
}
