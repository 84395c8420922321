#pragma once
// A zero-terminated text field of fixed size, as the game's records hold them:
// a FixedString<64> keeps at most 63 characters and never writes past its end.

#include <cstddef>
#include <cstring>
#include <string_view>

template <size_t N>
struct FixedString {
    static_assert(N > 1, "a text field needs room for its terminator");
    static constexpr size_t kCapacity = N - 1;

    char text[N] = {};

    // Copies as much of value as fits; false when it had to cut it short.
    bool Set(std::string_view value) {
        const size_t length = value.size() < kCapacity ? value.size() : kCapacity;
        if (length > 0) std::memcpy(text, value.data(), length);
        text[length] = '\0';
        return length == value.size();
    }
    void Clear() { text[0] = '\0'; }

    const char* c_str() const { return text; }
    std::string_view View() const { return std::string_view(text, std::strlen(text)); }
    bool Empty() const { return text[0] == '\0'; }

    bool operator==(std::string_view other) const { return View() == other; }
    bool operator!=(std::string_view other) const { return View() != other; }
    template <size_t M>
    bool operator==(const FixedString<M>& other) const {
        return View() == other.View();
    }
};

using Name64 = FixedString<64>;
