/*
 * Converts interleaved float sounds to and from 16-bit PCM WAV and Ogg Vorbis byte buffers. WAV is
 * written and parsed field by field through ByteWriter and ByteReader. Ogg encoding drives
 * libvorbisenc and libogg directly, appending each finished page to the output. Decoding goes
 * through vorbisfile, whose read, seek and tell callbacks move a MemoryFile cursor over the
 * caller's buffer. Both readers report failure through Fail, which also resets the output to a
 * default Sound.
 */
#include "formats/audio.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace formats {
namespace {

// Shared failure path for the readers: it stores the message only when a string was given and
// leaves *out as a default Sound, so a caller never sees a half-filled result.
bool Fail(std::string* error, const char* why, Sound* out) {
    if (error) *error = why;
    *out = Sound();
    return false;
}

// Clamping first makes out-of-range floats saturate instead of wrapping in the int16_t cast.
// lround rounds half away from zero, so 0.5 becomes 16384 and -1.0 becomes -32767.
int16_t ToPcm(float v) {
    v = std::clamp(v, -1.0f, 1.0f);
    return int16_t(std::lround(v * 32767.0f));
}

// An ogg_page keeps its header and body in separate buffers; appending both in that order gives
// the page as it appears in the file.
void AppendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Read cursor over a caller-owned buffer; the buffer must outlive the vorbisfile handle that reads
// through it.
struct MemoryFile {
    const Bytes* data;
    size_t pos;
};

// fread-style callback: it copies at most what is left and reports whole items, so a short tail
// counts as fewer items and zero means end of data.
size_t MemRead(void* ptr, size_t size, size_t count, void* source) {
    MemoryFile* f = static_cast<MemoryFile*>(source);
    size_t want = size * count;
    size_t left = f->data->size() - f->pos;
    size_t n = std::min(want, left);
    std::memcpy(ptr, f->data->data() + f->pos, n);
    f->pos += n;
    return size ? n / size : 0;
}

// fseek-style callback: any whence other than SEEK_SET or SEEK_CUR is measured from the end. A
// target before the start or past the end is refused with -1 and the position does not move.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
    MemoryFile* f = static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(f->pos)
                                            : ogg_int64_t(f->data->size());
    ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(f->data->size())) return -1;
    f->pos = size_t(target);
    return 0;
}

long MemTell(void* source) {
    return long(static_cast<MemoryFile*>(source)->pos);
}

}  // namespace

// The RIFF size counts everything after its own field: 4 bytes for WAVE, 24 for the fmt chunk and
// 8 for the data header make the 36.
Bytes WriteWav(const Sound& sound) {
    ByteWriter w;
    const uint32_t dataBytes = uint32_t(sound.samples.size() * 2);
    w.Text("RIFF");
    w.U32(36 + dataBytes);
    w.Text("WAVEfmt ");
    w.U32(16);
    w.U16(1);
    w.U16(uint16_t(sound.channels));
    w.U32(uint32_t(sound.rate));
    // Byte rate and block align for 16-bit samples: stereo at 44100 Hz gives 176400 bytes per
    // second and 4 bytes per frame.
    w.U32(uint32_t(sound.rate * sound.channels * 2));
    w.U16(uint16_t(sound.channels * 2));
    w.U16(16);
    w.Text("data");
    w.U32(dataBytes);
    // Each clamped sample is written as its two's-complement bit pattern, low byte first.
    for (float s : sound.samples) w.U16(uint16_t(ToPcm(s)));
    return w.Take();
}

bool ReadWav(const Bytes& file, Sound* out, std::string* error) {
    ByteReader r(file);
    char riff[4], wave[4];
    r.Raw(riff, 4);
    r.U32();
    r.Raw(wave, 4);
    if (!r.Ok() || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(wave, "WAVE", 4) != 0)
        return Fail(error, "not a WAV file", out);
    Sound s;
    int bits = 0;
    bool haveFormat = false;
    // Walks the chunks in file order and skips unknown ones. A fmt chunk must come before data,
    // and the first data chunk ends the walk.
    while (r.Ok() && r.Left() >= 8) {
        char id[4];
        r.Raw(id, 4);
        uint32_t size = r.U32();
        if (!r.Ok() || size > r.Left()) return Fail(error, "WAV chunk runs past the end", out);
        // Chunks are padded to an even length, so an odd size skips one more byte. The seek below
        // clamps to the file end, so a missing final pad byte is not an error.
        size_t next = r.Pos() + size + (size & 1);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uint16_t tag = r.U16();
            s.channels = r.U16();
            s.rate = int(r.U32());
            // Byte rate and block align are read past without being checked.
            r.U32();
            r.U16();
            bits = r.U16();
            if (tag != 1 || bits != 16 || s.channels < 1 || s.channels > 8 || s.rate <= 0)
                return Fail(error, "only 16-bit PCM WAVs are read", out);
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return Fail(error, "WAV data before format", out);
            // An odd data size drops its last byte. Each sample is scaled back by the same 32767
            // the writer uses.
            s.samples.resize(size / 2);
            for (float& v : s.samples) v = float(int16_t(r.U16())) / 32767.0f;
            *out = std::move(s);
            return true;
        }
        r.Seek(std::min(next, file.size()));
    }
    return Fail(error, "WAV without data", out);
}

// Returns an empty buffer when libvorbisenc rejects the channel count, rate or quality.
Bytes WriteOgg(const Sound& sound, float quality, int serial) {
    Bytes out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, sound.channels, sound.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "dunmarrow-content");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comments, codebooks;
    // The three header packets are flushed onto their own pages before any audio packet, as Vorbis
    // streams require.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

    const size_t frames = sound.Frames();
    const size_t chunk = 4096;
    size_t done = 0;
    bool eos = false;
    // Each pass feeds at most 4096 frames, de-interleaving them into the per-channel buffers. Once
    // all frames are fed, a zero-length write tells the encoder the input has ended, and the loop
    // stops after the pass that drains it.
    while (!eos) {
        size_t n = std::min(chunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < sound.channels; ++c)
                    buffer[c][i] = sound.samples[(done + i) * sound.channels + c];
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        // Each finished block is analysed and passed through the bitrate manager. Every packet it
        // releases goes into the stream, and a page is appended as soon as libogg fills one.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // Ends the loop even when the final pass emitted no page carrying the end-of-stream flag.
        if (n == 0) eos = true;
    }
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

bool ReadOgg(const Bytes& file, Sound* out, std::string* error) {
    MemoryFile mem{&file, 0};
    // No close callback is given because the MemoryFile lives on this stack frame and owns
    // nothing.
    ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&mem, &vf, nullptr, 0, callbacks) != 0)
        return Fail(error, "not an OGG Vorbis stream", out);
    // -1 asks for the info of the current logical bitstream.
    vorbis_info* vi = ov_info(&vf, -1);
    Sound s;
    s.channels = vi ? vi->channels : 0;
    s.rate = vi ? int(vi->rate) : 0;
    if (s.channels < 1 || s.channels > 8 || s.rate <= 0) {
        ov_clear(&vf);
        return Fail(error, "bad OGG stream parameters", out);
    }
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // Returns up to 4096 frames per call as per-channel arrays, 0 at the end of the stream and
        // a negative code on a read error. The frames are re-interleaved into s.samples.
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) {
            ov_clear(&vf);
            return Fail(error, "corrupt OGG data", out);
        }
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < s.channels; ++c) s.samples.push_back(pcm[c][i]);
    }
    ov_clear(&vf);
    *out = std::move(s);
    return true;
}

}  // namespace formats
