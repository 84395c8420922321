#pragma once
// Whitespace-separated tokens of a scene file, read from memory. Every read
// is bounded: past the end or on a token longer than kMaxSceneToken the
// reader fails, stays failed, and answers empty values.

#include <string>

constexpr size_t kMaxSceneToken = 255;

class SceneReader {
public:
    SceneReader(const char* data, size_t size) : data_(data), size_(size) {}

    // False at the end of the data or on an over-long token.
    bool Token(std::string* token);
    std::string Token();
    bool Int(int* value);
    bool Float(float* value);
    // Reads tokens up to and including the next "End".
    void SkipPastEnd();
    // A double-quoted string that may span tokens: words are joined with one
    // blank until one ends with a quote, and the outer quotes are removed.
    // Longer than maxLength: the reader fails.
    bool Quoted(std::string* text, size_t maxLength);
    // Marks the data as unusable, for a node whose record breaks its limits.
    void Reject(const std::string& problem) { Fail(problem); }

    bool Failed() const { return failed_; }
    bool AtEnd();
    // Why it failed, for the warning.
    const std::string& Problem() const { return problem_; }

private:
    void Fail(const std::string& problem);

    const char* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
    std::string problem_;
};
