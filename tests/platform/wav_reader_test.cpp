/*
 * Tests the WAV reader on files built byte by byte here, and the general sound decoder on OGG data
 * from the content tool. Little-endian put helpers and Riff assemble chunked files, and SmallWav
 * gives a known 16-bit mono file whose offsets the tests patch directly. The tests cover widening
 * 8-bit samples, skipping padded chunks, cut-off data, a list of hostile headers and every
 * truncation length. A failed read must return an error text and leave no samples behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/audio.h"
#include "platform/sound_decoder.h"
#include "platform/wav_reader.h"
#include "support/sound_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Overwrites in place rather than appending, so the buffer must already reach at + 1 (at + 3 for
// Put32).
void Put16(Bytes* b, size_t at, uint16_t v) {
    (*b)[at] = uint8_t(v);
    (*b)[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// The size field is written exactly as passed and is not checked against the body.
void Append(Bytes* b, const char* tag, uint32_t size, const Bytes& body) {
    b->insert(b->end(), tag, tag + 4);
    for (int i = 0; i < 4; ++i) b->push_back(uint8_t(size >> (8 * i)));
    b->insert(b->end(), body.begin(), body.end());
}

// Block align is channels * bits / 8 and byte rate is rate * align. Stereo 16-bit gives align 4;
// 4-bit mono truncates to 0.
Bytes FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes body(16);
    const uint16_t align = uint16_t(channels * bits / 8);
    Put16(&body, 0, tag);
    Put16(&body, 2, channels);
    Put32(&body, 4, rate);
    Put32(&body, 8, rate * align);
    Put16(&body, 12, align);
    Put16(&body, 14, bits);
    return body;
}

// RIFF header, then the given chunks; the RIFF size is left as the writer set it.
Bytes Riff(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [tag, body] : chunks) {
        Append(&b, tag.c_str(), uint32_t(body.size()), body);
        // RIFF pads each odd-sized chunk to an even length; the pad byte is not counted in that
        // chunk's size field.
        if (body.size() & 1) b.push_back(0);
    }
    Put32(&b, 4, uint32_t(b.size() - 8));
    return b;
}

// Mono 16-bit, 8 frames: 0, 1000, -1000, ...
Bytes SmallWav() {
    Bytes data;
    for (int i = 0; i < 8; ++i) {
        // Odd i gives +1000 * i and even i gives -1000 * i: 0, 1000, -2000, 3000, so sample 5 is
        // 5000. The file is a 12-byte RIFF header, a 24-byte fmt chunk and an 8-byte data header
        // (44 bytes), then 16 data bytes.
        const int16_t v = int16_t(i % 2 ? 1000 * i : -1000 * i);
        data.push_back(uint8_t(v));
        data.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return Riff({{"fmt ", FormatChunk(1, 1, 22050, 16)}, {"data", data}});
}

bool Read(const Bytes& b, PcmSound* out, std::string* error = nullptr) {
    return ReadWav(b.data(), b.size(), out, error);
}

}  // namespace

TEST(WavReader, ReadsWhatTheContentToolWrites) {
    const formats::Sound tone = Tone(440.0, 0.1, 2, 11025);
    const formats::Bytes file = formats::WriteWav(tone);
    PcmSound sound;
    std::string error;
    ASSERT_TRUE(Read(file, &sound, &error)) << error;
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, 11025);
    ASSERT_EQ(sound.Frames(), tone.Frames());
    // Checks every 97th sample; the tolerance covers rounding to 16 bits and the 32767 scale.
    for (size_t i = 0; i < tone.samples.size(); i += 97) {
        EXPECT_NEAR(sound.samples[i] / 32767.0, tone.samples[i], 1.0 / 16000) << "sample " << i;
    }
}

TEST(WavReader, WidensEightBitStereoAndSkipsOddSizedChunks) {
    const Bytes list = {'x', 'y', 'z'};  // odd size: one pad byte follows
    // 8-bit samples are unsigned around 128: 128 -> 0, 255 -> 127 << 8 = 32512, 0 -> -32768.
    const Bytes data = {128, 255, 0, 128};
    const Bytes file = Riff({{"fmt ", FormatChunk(1, 2, 8000, 8)}, {"LIST", list}, {"data", data}});
    PcmSound sound;
    std::string error;
    ASSERT_TRUE(Read(file, &sound, &error)) << error;
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{0, 32512, -32768, 0}));
}

TEST(WavReader, AcceptsExtensiblePcm) {
    Bytes format = FormatChunk(0xFFFE, 1, 44100, 16);
    format.resize(40, 0);
    // The extension size is 22 at offset 16, and the sub-format GUID starts at offset 24. The 20
    // data bytes at align 2 make 10 frames.
    Put16(&format, 16, 22);
    Put16(&format, 24, 1);  // sub-format: PCM
    const Bytes file = Riff({{"fmt ", format}, {"data", Bytes(20, 1)}});
    PcmSound sound;
    EXPECT_TRUE(Read(file, &sound));
    EXPECT_EQ(sound.Frames(), 10u);
}

TEST(WavReader, KeepsTheWholeFramesOfACutOffDataChunk) {
    Bytes file = SmallWav();
    // Offset 40 is the data chunk's size field. Trimming 3 of the 16 data bytes leaves 13, which
    // is 6 whole frames with a half frame dropped.
    Put32(&file, 40, 0x7FFFFFF0u);  // claims two gigabytes
    file.resize(file.size() - 3);   // and the last frame and a half are missing
    PcmSound sound;
    ASSERT_TRUE(Read(file, &sound));
    EXPECT_EQ(sound.Frames(), 6u);
    EXPECT_EQ(sound.samples[5], 5000);
}

TEST(WavReader, RefusesHostileFiles) {
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    const Bytes good = SmallWav();
    // These lengths cut inside the RIFF header, the fmt chunk header, the fmt body and the data
    // header. At 44 the headers are whole but no frame follows.
    for (size_t length : {0, 4, 11, 12, 19, 30, 36, 43, 44}) {
        cases.push_back({"truncated header", Bytes(good.begin(), good.begin() + length)});
    }
    Bytes hugeFormat = good;
    // Offset 16 is the fmt chunk's size field.
    Put32(&hugeFormat, 16, 0xFFFFFFF0u);
    cases.push_back({"format chunk larger than the file", hugeFormat});
    Bytes hugeRiff = good;
    Put32(&hugeRiff, 4, 0xFFFFFFFFu);
    Put32(&hugeRiff, 40, 0);
    cases.push_back({"empty data under a huge RIFF size", hugeRiff});
    cases.push_back(
        {"zero channels", Riff({{"fmt ", FormatChunk(1, 0, 22050, 16)}, {"data", Bytes(8)}})});
    cases.push_back(
        {"six channels", Riff({{"fmt ", FormatChunk(1, 6, 22050, 16)}, {"data", Bytes(24)}})});
    cases.push_back({"24-bit", Riff({{"fmt ", FormatChunk(1, 1, 22050, 24)}, {"data", Bytes(9)}})});
    cases.push_back({"4-bit", Riff({{"fmt ", FormatChunk(1, 1, 22050, 4)}, {"data", Bytes(9)}})});
    cases.push_back(
        {"float samples", Riff({{"fmt ", FormatChunk(3, 1, 22050, 32)}, {"data", Bytes(8)}})});
    cases.push_back({"ADPCM", Riff({{"fmt ", FormatChunk(2, 1, 22050, 16)}, {"data", Bytes(8)}})});
    cases.push_back({"rate 0", Riff({{"fmt ", FormatChunk(1, 1, 0, 16)}, {"data", Bytes(8)}})});
    cases.push_back(
        {"rate 4 GHz", Riff({{"fmt ", FormatChunk(1, 1, 0xFFFFFFFFu, 16)}, {"data", Bytes(8)}})});
    Bytes badAlign = FormatChunk(1, 2, 22050, 16);
    // A block align of 1 disagrees with the 4 that two 16-bit channels need.
    Put16(&badAlign, 12, 1);
    cases.push_back({"block size of one byte", Riff({{"fmt ", badAlign}, {"data", Bytes(8)}})});
    Bytes shortExtensible = FormatChunk(0xFFFE, 1, 22050, 16);
    cases.push_back({"extensible without its sub-format",
                     Riff({{"fmt ", shortExtensible}, {"data", Bytes(8)}})});
    cases.push_back({"format chunk of 8 bytes", Riff({{"fmt ", Bytes(8)}, {"data", Bytes(8)}})});
    cases.push_back({"no data chunk", Riff({{"fmt ", FormatChunk(1, 1, 22050, 16)}})});
    cases.push_back(
        {"data before format", Riff({{"data", Bytes(8)}, {"fmt ", FormatChunk(1, 1, 22050, 16)}})});
    cases.push_back({"less than one frame",
                     Riff({{"fmt ", FormatChunk(1, 2, 22050, 16)}, {"data", Bytes(3)}})});
    Bytes avi = good;
    std::memcpy(avi.data() + 8, "AVI ", 4);
    cases.push_back({"RIFF of another kind", avi});

    for (const Case& c : cases) {
        PcmSound sound;
        // The junk channel count set beforehand means the checks below show that a failed read
        // resets the sound.
        sound.channels = 9;
        std::string error;
        EXPECT_FALSE(Read(c.file, &sound, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(sound.Frames(), 0u) << c.what;
        EXPECT_TRUE(sound.samples.empty()) << c.what;
    }
}

TEST(WavReader, SurvivesEveryTruncationOfAFile) {
    const Bytes file = SmallWav();
    for (size_t length = 0; length <= file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + length);
        PcmSound sound;
        const bool ok = Read(cut, &sound);
        // Frames are 2 bytes each, so length 46 gives (46 - 44) / 2 = 1 frame and 45 gives none.
        EXPECT_EQ(ok, length >= 46) << length;  // one whole frame after the 44-byte header
        if (ok) {
            EXPECT_EQ(sound.Frames(), (length - 44) / 2);
        }
    }
}

TEST(SoundDecoder, DecodesOggAndRefusesWhatIsNotSound) {
    const formats::Sound tone = Tone(440.0, 0.5, 1, 22050);
    const formats::Bytes ogg = formats::WriteOgg(tone, 0.4f, 3);
    PcmSound sound;
    std::string error;
    // The third argument caps the decoded length. Half a second at 22050 Hz passes under 1 << 20
    // but fails under 1000.
    ASSERT_TRUE(DecodeSoundFile(ogg.data(), ogg.size(), 1 << 20, &sound, &error)) << error;
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.Frames(), tone.Frames());

    EXPECT_FALSE(DecodeSoundFile(ogg.data(), ogg.size(), 1000, &sound, &error))
        << "longer than a sample may be";
    // A failed decode empties the samples even though the previous call filled them.
    EXPECT_TRUE(sound.samples.empty());

    // The first 40 bytes of the OGG stream end inside its header pages.
    const formats::Bytes cut(ogg.begin(), ogg.begin() + 40);
    const std::string text = "not a sound at all";
    for (const auto& [what, bytes] : {std::pair<const char*, formats::Bytes>{"cut OGG header", cut},
                                      {"text", formats::Bytes(text.begin(), text.end())},
                                      {"empty", formats::Bytes()}}) {
        EXPECT_FALSE(DecodeSoundFile(bytes.data(), bytes.size(), 1 << 20, &sound, &error)) << what;
        // The streaming decoder must refuse the same three inputs.
        EXPECT_FALSE(StreamDecoder::Open(bytes, &error)) << what;
    }
}
