/*
 * Turns WAV or Ogg Vorbis data into interleaved signed 16-bit samples, either streamed through a
 * StreamDecoder or whole into a PcmSound. LooksLikeWav picks the path, and everything else is
 * tried as Ogg Vorbis. A WAV is always held whole in memory. Ogg Vorbis goes through vorbisfile,
 * either from a byte vector the decoder owns or from an open FILE that it takes over.
 * DecodeSoundFile reads a decoder in fixed blocks up to a frame cap.
 */
#include "platform/sound_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace {

// The error string is optional; the return value alone tells the caller the outcome.
bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

// vorbisfile reads through these from a file held in memory.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

// Works like fread: only whole items are copied. Example: 10 bytes left, size 4, count 5 gives 2
// items (8 bytes), leaving 2 bytes unread. A size of 0 returns early so the division below never
// divides by zero.
size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
    MemoryFile* file = static_cast<MemoryFile*>(source);
    if (size == 0) return 0;
    const size_t left = file->bytes.size() - file->position;
    const size_t items = std::min(count, left / size);
    if (items == 0) return 0;
    std::memcpy(out, file->bytes.data() + file->position, items * size);
    file->position += items * size;
    return items;
}

// The target may equal the end but not pass it; a rejected seek returns -1 and leaves the position
// unchanged.
int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    MemoryFile* file = static_cast<MemoryFile*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = ogg_int64_t(file->position);
    if (whence == SEEK_END) base = ogg_int64_t(file->bytes.size());
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(file->bytes.size())) return -1;
    file->position = size_t(target);
    return 0;
}

long MemoryTell(void* source) {
    return long(static_cast<MemoryFile*>(source)->position);
}

// vorbisfile reads through these from an open file, piece by piece.
size_t FileRead(void* out, size_t size, size_t count, void* source) {
    return std::fread(out, size, count, static_cast<FILE*>(source));
}

int FileSeek(void* source, ogg_int64_t offset, int whence) {
    // fseeko and ftello take off_t, so offsets past the range of long are not cut short.
    return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}

int FileClose(void* source) {
    return std::fclose(static_cast<FILE*>(source));
}

long FileTell(void* source) {
    return static_cast<long>(ftello(static_cast<FILE*>(source)));
}

class OggDecoder : public StreamDecoder {
public:
    ~OggDecoder() override {
        // Only a successful ov_open_callbacks is cleared. This holds even when ReadInfo fails
        // afterwards, because open_ is already set by then.
        if (open_) ov_clear(&vorbis_);
    }

    bool Open(std::vector<uint8_t> bytes, std::string* error) {
        file_.bytes = std::move(bytes);
        // No close callback: the bytes belong to file_, a member that stays at one address for as
        // long as vorbis_ reads through it.
        const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
        if (ov_open_callbacks(&file_, &vorbis_, nullptr, 0, callbacks) != 0) {
            return Fail(error, "not an OGG Vorbis file");
        }
        open_ = true;
        return ReadInfo(error);
    }

    // Takes the file: closed here when the open fails, else by vorbisfile.
    bool OpenFile(FILE* file, std::string* error) {
        const ov_callbacks callbacks = {FileRead, FileSeek, FileClose, FileTell};
        if (ov_open_callbacks(file, &vorbis_, nullptr, 0, callbacks) != 0) {
            std::fclose(file);
            return Fail(error, "not an OGG Vorbis file");
        }
        open_ = true;
        return ReadInfo(error);
    }

    bool ReadInfo(std::string* error) {
        // Index -1 asks for the link currently being decoded; its channel count and rate become
        // the decoder's fixed format.
        const vorbis_info* info = ov_info(&vorbis_, -1);
        if (info == nullptr) return Fail(error, "OGG Vorbis file without stream information");
        if (info->channels < 1 || info->channels > 2) {
            return Fail(error, "only mono and stereo are supported");
        }
        if (info->rate < 1000 || info->rate > 384000)
            return Fail(error, "sample rate out of range");
        channels_ = info->channels;
        rate_ = int(info->rate);
        return true;
    }

    int Read(int16_t* out, int frames) override {
        int done = 0;
        while (done < frames) {
            int section = 0;
            // Bytes for the frames still wanted. Example: stereo with 1024 frames left asks for
            // 1024 * 2 * 2 = 4096 bytes. The ov_read arguments ask for little-endian, two-byte,
            // signed samples.
            const int bytesWanted = (frames - done) * channels_ * 2;
            const long got = ov_read(&vorbis_, reinterpret_cast<char*>(out + done * channels_),
                                     bytesWanted, 0, 2, 1, &section);
            if (got == OV_HOLE) continue;  // a gap in the data: decoding resumes after it
            // Zero is the end of the stream and a negative value is an error; both end this call
            // with the frames already decoded.
            if (got <= 0) break;
            // A chained file may switch format: everything after the switch is dropped.
            const vorbis_info* info = ov_info(&vorbis_, section);
            if (info == nullptr || info->channels != channels_ || int(info->rate) != rate_) break;
            // Bytes become frames: 4096 stereo bytes are 1024 frames.
            done += int(got / (channels_ * 2));
        }
        return done;
    }

    // A raw seek to byte 0 restarts decoding from the first link.
    bool Rewind() override { return ov_raw_seek(&vorbis_, 0) == 0; }

private:
    MemoryFile file_;
    OggVorbis_File vorbis_{};
    bool open_ = false;
};

class WavDecoder : public StreamDecoder {
public:
    bool Open(const std::vector<uint8_t>& bytes, std::string* error) {
        // ReadWav decodes the whole file at once, so Read afterwards only copies out of sound_.
        if (!ReadWav(bytes.data(), bytes.size(), &sound_, error)) return false;
        channels_ = sound_.channels;
        rate_ = sound_.rate;
        return true;
    }

    int Read(int16_t* out, int frames) override {
        // Clamped to what is left, so a Read at the end returns 0 and copies nothing.
        const size_t left = sound_.Frames() - position_;
        const size_t count = std::min(size_t(frames), left);
        std::memcpy(out, sound_.samples.data() + position_ * size_t(channels_),
                    count * size_t(channels_) * sizeof(int16_t));
        position_ += count;
        return int(count);
    }

    bool Rewind() override {
        position_ = 0;
        return true;
    }

private:
    PcmSound sound_;
    size_t position_ = 0;
};

}  // namespace

std::unique_ptr<StreamDecoder> StreamDecoder::Open(std::vector<uint8_t> file, std::string* error) {
    // WAV data is copied into the decoder's PcmSound, while Ogg data is moved into the decoder,
    // which keeps it for the stream's lifetime.
    if (LooksLikeWav(file.data(), file.size())) {
        auto wav = std::make_unique<WavDecoder>();
        if (!wav->Open(file, error)) return nullptr;
        return wav;
    }
    auto ogg = std::make_unique<OggDecoder>();
    if (!ogg->Open(std::move(file), error)) return nullptr;
    return ogg;
}

std::unique_ptr<StreamDecoder> StreamDecoder::OpenFile(FILE* file, size_t maxWavBytes,
                                                       std::string* error) {
    // Twelve bytes are enough for LooksLikeWav. A shorter file is judged on the bytes that were
    // read.
    uint8_t head[12] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    if (!LooksLikeWav(head, got)) {
        // The Ogg path needs the stream back at its start, because vorbisfile reads the file from
        // the current position.
        if (std::fseek(file, 0, SEEK_SET) != 0) {
            std::fclose(file);
            Fail(error, "cannot seek in the file");
            return nullptr;
        }
        auto ogg = std::make_unique<OggDecoder>();
        if (!ogg->OpenFile(file, error)) return nullptr;
        return ogg;
    }
    // A WAV is plain samples: read whole, within the cap.
    std::vector<uint8_t> bytes(head, head + got);
    uint8_t block[16384];
    size_t n;
    // The cap is checked before each append, so no more than maxWavBytes is ever held. Every exit
    // here closes the file.
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        if (bytes.size() + n > maxWavBytes) {
            std::fclose(file);
            Fail(error, "WAV file too large for music");
            return nullptr;
        }
        bytes.insert(bytes.end(), block, block + n);
    }
    std::fclose(file);
    return Open(std::move(bytes), error);
}

bool DecodeSoundFile(const uint8_t* data, size_t size, size_t maxFrames, PcmSound* out,
                     std::string* error) {
    *out = PcmSound{};
    if (LooksLikeWav(data, size)) {
        if (!ReadWav(data, size, out, error)) return false;
        if (out->Frames() > maxFrames) {
            *out = PcmSound{};
            return Fail(error, "sound too long for a sample");
        }
        return true;
    }
    // Only non-WAV data reaches here, so StreamDecoder::Open takes the Ogg Vorbis path.
    std::unique_ptr<StreamDecoder> decoder =
        StreamDecoder::Open(std::vector<uint8_t>(data, data + size), error);
    if (!decoder) return false;
    out->channels = decoder->Channels();
    out->rate = decoder->Rate();
    // Sized for 4096 stereo frames, the most Read can write for a two-channel stream.
    int16_t block[4096 * 2];
    const int blockFrames = 4096;
    for (;;) {
        const int got = decoder->Read(block, blockFrames);
        if (got <= 0) break;
        // Checked before appending. Example: with maxFrames 10000 and 8192 frames held, a further
        // 4096 fails the whole decode rather than cutting the sound short.
        if (out->Frames() + size_t(got) > maxFrames) {
            *out = PcmSound{};
            return Fail(error, "sound too long for a sample");
        }
        out->samples.insert(out->samples.end(), block, block + got * out->channels);
    }
    // A stream that decodes to no frames at all is refused like a bad file.
    if (out->samples.empty()) {
        *out = PcmSound{};
        return Fail(error, "no sound data");
    }
    return true;
}
