/*
 * Splits a file's text into whitespace-separated tokens and applies one pattern per position. The
 * pure matchers test a token against Key="%s", Key=%s or a number. TokenReader walks the text
 * counting lines, stores matched values into fixed char fields, and warns on each mismatch, cut or
 * overflow. Each field reader uses up exactly one token, matched or not, and returns false only
 * when the text has run out.
 */
#include "data/token_reader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "data/data_warning.h"

namespace {

// The number text of a token after its key, or false when the key is absent.
bool AfterKey(std::string_view token, std::string_view key, std::string_view* rest) {
    // An empty key matches the whole token; the bare number readers call it this way.
    if (key.empty()) {
        *rest = token;
        return true;
    }
    // The key must be followed by '='. With key Name, "Name=x" yields "x", while "Name=" yields an
    // empty rest that every caller rejects.
    if (token.size() <= key.size() || token.compare(0, key.size(), key) != 0 ||
        token[key.size()] != '=') {
        return false;
    }
    *rest = token.substr(key.size() + 1);
    return true;
}

}  // namespace

bool IsTokenSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool MatchQuoted(std::string_view token, std::string_view key, std::string_view* value) {
    // With key Name, Name="a.ogg" gives a.ogg. Name="" is 7 characters, one more than the prefix,
    // and gives an empty value.
    const size_t prefix = key.size() + 2;  // key, '=', '"'
    if (token.size() <= prefix || token.compare(0, key.size(), key) != 0 ||
        token[key.size()] != '=' || token[key.size() + 1] != '"') {
        return false;
    }
    // The final character is taken to be the closing quote without looking at it:
    // a value whose quote is missing loses its last letter instead.
    *value = token.substr(prefix, token.size() - prefix - 1);
    return true;
}

bool MatchText(std::string_view token, std::string_view key, std::string_view* value) {
    std::string_view rest;
    if (!AfterKey(token, key, &rest) || rest.empty()) return false;
    *value = rest;
    return true;
}

NumberMatch MatchInt(std::string_view token, std::string_view key, int base, int* value) {
    std::string_view rest;
    if (!AfterKey(token, key, &rest) || rest.empty()) return NumberMatch::kNoMatch;
    // strtoll needs a terminated string, which a string_view does not promise, hence the copy.
    // errno is cleared so that only this call's ERANGE counts.
    const std::string digits(rest);
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(digits.c_str(), &end, base);
    if (end == digits.c_str()) return NumberMatch::kNoMatch;
    // An out-of-range result leaves the field untouched. "2147483648" fits a long long but not an
    // int, so it is refused here. With base 0, "0x1F" gives 31 and "010" gives 8.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return NumberMatch::kOutOfRange;
    *value = static_cast<int>(number);
    return NumberMatch::kOk;
}

NumberMatch MatchFloat(std::string_view token, std::string_view key, float* value) {
    std::string_view rest;
    if (!AfterKey(token, key, &rest) || rest.empty()) return NumberMatch::kNoMatch;
    const std::string digits(rest);
    char* end = nullptr;
    const float number = std::strtof(digits.c_str(), &end);
    if (end == digits.c_str()) return NumberMatch::kNoMatch;
    // strtof returns infinity for an overflowing value such as "1e50"; it is refused here, as are
    // "inf" and "nan".
    if (!std::isfinite(number)) return NumberMatch::kOutOfRange;
    *value = number;
    return NumberMatch::kOk;
}

TokenReader::TokenReader(std::string_view text, const char* source)
    : text_(text), source_(source) {}

bool TokenReader::TakeToken(std::string_view* token) {
    // Newlines are counted only while skipping whitespace. A token holds no newline, so tokenLine_
    // is the line the token starts on.
    while (position_ < text_.size() && IsTokenSpace(text_[position_])) {
        if (text_[position_] == '\n') ++line_;
        ++position_;
    }
    if (position_ >= text_.size()) return false;
    const size_t start = position_;
    while (position_ < text_.size() && !IsTokenSpace(text_[position_])) ++position_;
    *token = text_.substr(start, position_ - start);
    tokenLine_ = line_;
    return true;
}

bool TokenReader::Next(std::string_view* token) {
    return TakeToken(token);
}

TokenReader::ListStep TokenReader::NextListItem(std::string_view* token) {
    if (!TakeToken(token)) {
        DataWarning(source_, "the file ends before the \"End\" of a list");
        return ListStep::kEndOfFile;
    }
    // Only the exact token "End" closes a list; "end" or "End," is an item.
    return *token == "End" ? ListStep::kEnd : ListStep::kItem;
}

bool TokenReader::RoomForMore(size_t entries) const {
    if (entries < kMaxListEntries) return true;
    DataWarning(source_, "more than %zu entries; the rest of the file is ignored", kMaxListEntries);
    return false;
}

void TokenReader::StoreText(std::string_view value, char* field, size_t size,
                            std::string_view what) {
    // size counts the terminator, so capacity is one less. A 64-byte field takes 63 characters,
    // and a 70-character value is cut to 63 and warned about.
    const size_t capacity = size - 1;
    const size_t length = value.size() < capacity ? value.size() : capacity;
    value.copy(field, length);
    field[length] = '\0';
    if (length < value.size()) {
        DataWarning(source_, "line %d: %.*s \"%s\" is longer than %zu characters; cut short",
                    tokenLine_, static_cast<int>(what.size()), what.data(), PrintableToken(value),
                    capacity);
    }
}

bool TokenReader::ReadQuoted(std::string_view key, char* field, size_t size) {
    std::string_view token;
    if (!TakeToken(&token)) return false;
    ApplyQuoted(token, key, field, size);
    return true;
}

void TokenReader::ApplyQuoted(std::string_view token, std::string_view key, char* field,
                              size_t size) {
    std::string_view value;
    if (MatchQuoted(token, key, &value)) {
        StoreText(value, field, size, key);
    } else {
        // The doubled percent prints the expected pattern literally, such as Name="%s".
        DataWarning(source_, "line %d: \"%s\" does not match %.*s=\"%%s\"", tokenLine_,
                    PrintableToken(token), static_cast<int>(key.size()), key.data());
    }
}

bool TokenReader::ReadText(std::string_view key, char* field, size_t size) {
    std::string_view token;
    if (!TakeToken(&token)) return false;
    std::string_view value;
    if (MatchText(token, key, &value)) {
        StoreText(value, field, size, key);
    } else {
        DataWarning(source_, "line %d: \"%s\" does not match %.*s=%%s", tokenLine_,
                    PrintableToken(token), static_cast<int>(key.size()), key.data());
    }
    return true;
}

bool TokenReader::ReadBare(char* field, size_t size) {
    std::string_view token;
    if (!TakeToken(&token)) return false;
    StoreText(token, field, size, "name");
    return true;
}

bool TokenReader::ReadNumber(std::string_view key, int base, int* field) {
    std::string_view token;
    if (!TakeToken(&token)) return false;
    const NumberMatch match = MatchInt(token, key, base, field);
    if (match == NumberMatch::kNoMatch) {
        // The pattern shown is built from the key and the base: an empty key with base 10 prints
        // %d, and a key X with base 0 prints X=%i.
        DataWarning(source_, "line %d: \"%s\" does not match %.*s%s%s", tokenLine_,
                    PrintableToken(token), static_cast<int>(key.size()), key.data(),
                    key.empty() ? "" : "=", base == 0 ? "%i" : "%d");
    } else if (match == NumberMatch::kOutOfRange) {
        DataWarning(source_, "line %d: \"%s\" is out of the range of an integer; ignored",
                    tokenLine_, PrintableToken(token));
    }
    // Returns true even after a mismatch or overflow, because the token's position is used up and
    // the field keeps its old value.
    return true;
}

bool TokenReader::ReadFloat(std::string_view key, float* field) {
    std::string_view token;
    if (!TakeToken(&token)) return false;
    const NumberMatch match = MatchFloat(token, key, field);
    if (match == NumberMatch::kNoMatch) {
        DataWarning(source_, "line %d: \"%s\" does not match %.*s%s%%f", tokenLine_,
                    PrintableToken(token), static_cast<int>(key.size()), key.data(),
                    key.empty() ? "" : "=");
    } else if (match == NumberMatch::kOutOfRange) {
        DataWarning(source_, "line %d: \"%s\" is not a finite number; ignored", tokenLine_,
                    PrintableToken(token));
    }
    return true;
}

bool TokenReader::ReadFloats(float* fields, int count) {
    for (int i = 0; i < count; ++i) {
        // Reads one bare number per token. The first end of text stops the loop and leaves the
        // remaining fields untouched.
        if (!ReadFloat("", &fields[i])) return false;
    }
    return true;
}

std::string BlanksToBlankByte(std::string_view value) {
    std::string token(value);
    for (char& c : token) {
        // Only the six IsTokenSpace bytes are replaced; other control bytes pass through and stay
        // part of the token.
        if (IsTokenSpace(c)) c = kBlankByte;
    }
    return token;
}

std::string AsFileToken(std::string_view value) {
    // An empty value would leave no token in the file and shift every later field, so a single
    // 0xE0 byte is written instead.
    if (value.empty()) return std::string(1, kBlankByte);
    return BlanksToBlankByte(value);
}
