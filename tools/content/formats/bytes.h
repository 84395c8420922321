/*
 * Little-endian helpers shared by every format reader and writer. ByteWriter appends values to a
 * growing buffer. ByteReader walks a borrowed buffer and keeps a sticky failure flag, so a run of
 * reads can be checked once. Floats travel as their raw 32-bit pattern in both directions.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace formats {

using Bytes = std::vector<uint8_t>;

// Little-endian appender used by every binary writer.
class ByteWriter {
public:
    void U8(uint8_t v) { out_.push_back(v); }
    // Low byte first. U32 builds on U16 the same way, so 0x11223344 is written as 44 33 22 11.
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // memcpy takes the float's bit pattern unchanged; the reader's F32 reverses it.
    void F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Raw(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    void ZString(const std::string& s) {
        Raw(s.data(), s.size());
        U8(0);
    }
    void Text(const std::string& s) { Raw(s.data(), s.size()); }
    size_t Size() const { return out_.size(); }
    // Overwrites four bytes already written, such as a size known only after the body. at must be
    // at least four bytes before Size().
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out_[at + i] = uint8_t(v >> (8 * i));
    }
    // Moves the buffer out instead of copying it.
    Bytes Take() { return std::move(out_); }

private:
    Bytes out_;
};

// Bounds-checked little-endian reader: a read past the end sets the failure flag
// and yields zeros, so callers test Ok() once at the end of a record.
class ByteReader {
public:
    // The data is borrowed and must outlive the reader.
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const Bytes& b) : ByteReader(b.data(), b.size()) {}

    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    size_t Left() const { return size_ - pos_; }
    // Seeking past the end sets the failure flag and keeps the old position. A successful seek
    // does not clear an earlier failure.
    void Seek(size_t pos) {
        if (pos > size_)
            ok_ = false;
        else
            pos_ = pos;
    }
    // Compares n against the bytes left rather than adding it to pos_, so a huge n cannot wrap.
    // Once the reader has failed, every later read fails too.
    bool Need(size_t n) {
        if (!ok_ || n > size_ - pos_) ok_ = false;
        return ok_;
    }
    uint8_t U8() { return Need(1) ? data_[pos_++] : 0; }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) |
                     (uint32_t(data_[pos_ + 2]) << 16) | (uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    bool Raw(void* out, size_t n) {
        if (!Need(n)) return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A zero-terminated string of at most maxLen bytes before the terminator.
    std::string ZString(size_t maxLen) {
        // On success the terminator is consumed. A missing terminator or a string longer than
        // maxLen sets the failure flag and yields an empty string.
        std::string s;
        while (ok_) {
            if (pos_ >= size_) {
                ok_ = false;
                break;
            }
            char c = static_cast<char>(data_[pos_++]);
            if (c == 0) return s;
            if (s.size() >= maxLen) {
                ok_ = false;
                break;
            }
            s.push_back(c);
        }
        return std::string();
    }
    // Pointer to the current position for reading in place; it stays valid only as long as the
    // data does.
    const uint8_t* Here() const { return data_ + pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace formats
