#pragma once
// The token grammar every game text file shares: whitespace-separated tokens in
// a fixed order, each position applying one pattern (Key="%s", Key=%i, Key=%f or
// a bare token) to whatever token stands there, and lists closed by "End".
// Keys are not searched for: a token that does not fit its position is warned
// about, leaves its field unchanged and still uses up the position, so one
// missing key shifts every later field, as the game's files always behaved.

#include <cstddef>
#include <string>
#include <string_view>

#include "data/fixed_string.h"

// The byte the game's files use for a blank inside a name (the font draws it as
// a blank); names are single tokens and can hold no whitespace.
constexpr char kBlankByte = static_cast<char>(0xE0);

// Far above any real catalogue; a list that reaches it is junk and reading stops,
// so a hostile file cannot make the game allocate without bound.
constexpr size_t kMaxListEntries = 10000;

bool IsTokenSpace(char c);

// Pure pattern matches on one token. Each returns false when the token does not
// fit; the out value is then untouched.
// Key="%s": the value is the rest of the token without its final character.
bool MatchQuoted(std::string_view token, std::string_view key, std::string_view* value);
// Key=%s: the whole rest of the token.
bool MatchText(std::string_view token, std::string_view key, std::string_view* value);

enum class NumberMatch { kOk, kNoMatch, kOutOfRange };
// Key=%i with an empty key meaning a bare number. base 0 reads like %i (0x hex,
// leading 0 octal), base 10 like %d. Trailing characters after the number are
// ignored, as scanf ignores them.
NumberMatch MatchInt(std::string_view token, std::string_view key, int base, int* value);
// Key=%f; infinities and NaN count as out of range: no game value may be one.
NumberMatch MatchFloat(std::string_view token, std::string_view key, float* value);

class TokenReader {
public:
    // source names the file in warnings. The text must outlive the reader.
    TokenReader(std::string_view text, const char* source);
    TokenReader(const char* text, const char* source)
        : TokenReader(std::string_view(text), source) {}
    TokenReader(std::string&& text, const char* source) = delete;  // would dangle

    // The next token; false at the end of the text.
    bool Next(std::string_view* token);
    const char* Source() const { return source_; }
    int Line() const { return tokenLine_; }

    enum class ListStep { kItem, kEnd, kEndOfFile };
    // One position of a list: kEnd on the token "End", kEndOfFile (warned) when
    // the text runs out before it.
    ListStep NextListItem(std::string_view* token);
    // False (warned) once a list holds kMaxListEntries: the caller stops reading.
    bool RoomForMore(size_t entries) const;

    // Field readers: each takes the next token for one position. They return
    // false only at the end of the text; a mismatch is warned and the field kept.
    // Values longer than the field are cut short (warned).
    template <size_t N>
    bool ReadQuoted(std::string_view key, FixedString<N>* field) {
        return ReadQuoted(key, field->text, N);
    }
    template <size_t N>
    bool ReadText(std::string_view key, FixedString<N>* field) {
        return ReadText(key, field->text, N);
    }
    template <size_t N>
    bool ReadBare(FixedString<N>* field) {
        return ReadBare(field->text, N);
    }
    // The Key="%s" pattern on a token already taken (a list's first position).
    template <size_t N>
    void ApplyQuoted(std::string_view token, std::string_view key, FixedString<N>* field) {
        ApplyQuoted(token, key, field->text, N);
    }
    bool ReadInt(std::string_view key, int* field) { return ReadNumber(key, 0, field); }
    bool ReadDecimal(int* field) { return ReadNumber("", 10, field); }
    bool ReadFloat(std::string_view key, float* field);
    bool ReadFloats(float* fields, int count);

    // Stores a value into a fixed field, warning when it had to be cut short.
    void StoreText(std::string_view value, char* field, size_t size, std::string_view what);
    template <size_t N>
    void StoreText(std::string_view value, FixedString<N>* field, std::string_view what) {
        StoreText(value, field->text, N, what);
    }

private:
    bool ReadQuoted(std::string_view key, char* field, size_t size);
    void ApplyQuoted(std::string_view token, std::string_view key, char* field, size_t size);
    bool ReadText(std::string_view key, char* field, size_t size);
    bool ReadBare(char* field, size_t size);
    bool ReadNumber(std::string_view key, int base, int* field);
    bool TakeToken(std::string_view* token);

    std::string_view text_;
    size_t position_ = 0;
    int line_ = 1;
    int tokenLine_ = 0;
    const char* source_;
};

// Writers' side: a value made into one token that reads back as itself. Every
// whitespace byte becomes kBlankByte; an empty value becomes a lone kBlankByte
// (drawn as a blank), since an empty token would vanish and shift the file.
std::string AsFileToken(std::string_view value);
// Whitespace bytes replaced by kBlankByte, nothing else changed.
std::string BlanksToBlankByte(std::string_view value);
