/*
 * Splits an in-memory buffer into blank-separated tokens and turns them into whole numbers, finite
 * floats and quoted texts. Every read goes through Token, which skips blanks, bounds the token
 * length and refuses to read once failed_ is set. A first error therefore sticks, and every later
 * read comes back false or empty. Fail keeps only the first problem text, so Problem reports the
 * cause rather than its consequences.
 */
#include "scene/scene_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Tests the six characters that isspace accepts in the C locale, written out so that the result
// does not depend on the current locale.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

void SceneReader::Fail(const std::string& problem) {
    // Only the first problem is kept, because later failures usually follow from it.
    if (!failed_) problem_ = problem;
    failed_ = true;
}

bool SceneReader::AtEnd() {
    while (pos_ < size_ && IsBlank(data_[pos_])) ++pos_;
    return pos_ >= size_;
}

bool SceneReader::Token(std::string* token) {
    token->clear();
    if (failed_) return false;
    if (AtEnd()) {
        Fail("the file ends too early");
        return false;
    }
    const size_t start = pos_;
    while (pos_ < size_ && !IsBlank(data_[pos_])) ++pos_;
    // A token of exactly kMaxSceneToken characters is accepted and one more fails. pos_ has
    // already moved past the token, but failed_ stops any further read.
    if (pos_ - start > kMaxSceneToken) {
        Fail("a token is longer than " + std::to_string(kMaxSceneToken) + " characters");
        return false;
    }
    token->assign(data_ + start, pos_ - start);
    return true;
}

std::string SceneReader::Token() {
    std::string token;
    Token(&token);
    return token;
}

bool SceneReader::Int(int* value) {
    std::string token;
    if (!Token(&token)) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(token.c_str(), &end, 10);
    // strtol returns a long. Where long is 64 bits, a token such as 3000000000 parses with errno
    // still 0, and the range check catches it instead.
    if (end == token.c_str() || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) {
        Fail("\"" + token + "\" is not a whole number");
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

bool SceneReader::Float(float* value) {
    std::string token;
    if (!Token(&token)) return false;
    char* end = nullptr;
    const float parsed = std::strtof(token.c_str(), &end);
    // Rejects tokens that do not start with a number, as well as inf and nan. Trailing characters
    // are not checked, so "1.5x" reads as 1.5.
    if (end == token.c_str() || !std::isfinite(parsed)) {
        Fail("\"" + token + "\" is not a number");
        return false;
    }
    *value = parsed;
    return true;
}

void SceneReader::SkipPastEnd() {
    std::string token;
    while (Token(&token) && token != "End") {
    }
}

bool SceneReader::Quoted(std::string* text, size_t maxLength) {
    text->clear();
    std::string word;
    bool first = true;
    do {
        if (!Token(&word)) return false;
        if (!first) text->push_back(' ');
        text->append(word);
        first = false;
        // The limit allows two extra characters for the quotes that are still present. Stopping
        // here keeps an unclosed quote from swallowing the rest of the file.
        if (text->size() > maxLength + 2) {
            Fail("a quoted text is longer than " + std::to_string(maxLength) + " characters");
            return false;
        }
    } while (word.back() != '"' || (text->size() == 1 && text->front() == '"'));
    if (!text->empty() && text->front() == '"') text->erase(0, 1);
    if (!text->empty() && text->back() == '"') text->pop_back();
    if (text->size() > maxLength) {
        Fail("a quoted text is longer than " + std::to_string(maxLength) + " characters");
        return false;
    }
    return true;
}
