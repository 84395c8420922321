#pragma once
// A plain-text trace of start-up, device creation, restores and shutdown, so a
// player's failed start can be diagnosed from the file. Every line is flushed
// at once: the file is complete up to the last message even after a crash.
// (It is written in place, not through a temporary file, for exactly that reason.)

#include <cstdio>

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates or truncates the file and writes "Log started". On failure shows
    // the warning box and stays closed; later writes do nothing.
    bool Open(const char* fileName);
    void Write(const char* message);
    void Close();
    bool IsOpen() const { return open_; }

private:
    FILE* stream_ = nullptr;
    bool open_ = false;
};

// The one log of the run (defined by the frame).
extern LogFile gLogFile;
