/*
 * Turns a RIFF WAVE file held in memory into interleaved signed 16-bit PCM. ReadWav checks the
 * header with LooksLikeWav, then walks the chunks, checking the fmt chunk through ParseFormat,
 * until the data chunk. It then converts samples: unsigned 8-bit is re-centred and widened, and
 * 16-bit little-endian is copied. The format chunk must come before the data chunk, and nothing
 * after the data chunk is read.
 */
#include "platform/wav_reader.h"

#include <cstring>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Accepted sample rates, inclusive at both ends.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

uint16_t Read16(const uint8_t* p) {
    // Little-endian, as every RIFF field is.
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

struct Format {
    int channels = 0;
    int rate = 0;
    int bits = 0;
};

// The caller has already checked that size bytes are present after chunk.
bool ParseFormat(const uint8_t* chunk, uint64_t size, Format* format, std::string* error) {
    if (size < 16) return Fail(error, "format chunk shorter than 16 bytes");
    uint16_t tag = Read16(chunk);
    const int channels = Read16(chunk + 2);
    const uint32_t rate = Read32(chunk + 4);
    const int blockAlign = Read16(chunk + 12);
    const int bits = Read16(chunk + 14);
    if (tag == kFormatExtensible) {
        // The sub-format GUID starts with the plain format tag.
        if (size < 40) return Fail(error, "extensible format chunk shorter than 40 bytes");
        tag = Read16(chunk + 24);
    }
    if (tag != kFormatPcm) return Fail(error, "not PCM data");
    if (channels < 1 || channels > 2) return Fail(error, "only mono and stereo are supported");
    if (bits != 8 && bits != 16) return Fail(error, "only 8- and 16-bit samples are supported");
    if (rate < uint32_t(kMinRate) || rate > uint32_t(kMaxRate)) {
        return Fail(error, "sample rate out of range");
    }
    // Each frame must be exactly one sample per channel; for example, stereo 16-bit needs 2 * 16 /
    // 8 = 4.
    if (blockAlign != channels * bits / 8)
        return Fail(error, "block size does not match the format");
    format->channels = channels;
    format->rate = int(rate);
    format->bits = bits;
    return true;
}

}  // namespace

bool LooksLikeWav(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

bool ReadWav(const uint8_t* data, size_t size, PcmSound* out, std::string* error) {
    *out = PcmSound{};
    if (data == nullptr || !LooksLikeWav(data, size)) return Fail(error, "not a RIFF WAVE file");

    Format format;
    bool haveFormat = false;
    const uint8_t* samples = nullptr;
    uint64_t sampleBytes = 0;
    // Each chunk advances by at least its 8-byte header, so the walk ends.
    uint64_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* header = data + at;
        const uint64_t declared = Read32(header + 4);
        const uint64_t body = at + 8;
        // Cannot underflow, since the loop condition guarantees body <= size.
        const uint64_t present = size - body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (declared > present) return Fail(error, "format chunk cut off");
            if (!ParseFormat(data + body, declared, &format, error)) return false;
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) return Fail(error, "data chunk before the format chunk");
            samples = data + body;
            // A data chunk that declares more than the file holds is cut to the bytes present, so
            // a truncated file still plays what it has.
            sampleBytes = declared < present ? declared : present;
            break;
        }
        at = body + declared + (declared & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) return Fail(error, "no format chunk");
    if (samples == nullptr) return Fail(error, "no data chunk");

    const uint64_t frameBytes = uint64_t(format.channels) * uint64_t(format.bits / 8);
    // A partial trailing frame is dropped; for example, 10 bytes of stereo 16-bit at 4 bytes a
    // frame give 2 frames, and the last 2 bytes are ignored.
    const uint64_t frames = sampleBytes / frameBytes;
    if (frames == 0) return Fail(error, "no sound data");

    const size_t count = size_t(frames) * size_t(format.channels);
    out->channels = format.channels;
    out->rate = format.rate;
    out->samples.resize(count);
    if (format.bits == 8) {
        // Unsigned 8-bit is centred on 128: 0 becomes -32768, 128 becomes 0, and 255 becomes
        // 32512.
        for (size_t i = 0; i < count; ++i) out->samples[i] = int16_t((int(samples[i]) - 128) * 256);
    } else {
        for (size_t i = 0; i < count; ++i) out->samples[i] = int16_t(Read16(samples + 2 * i));
    }
    return true;
}
