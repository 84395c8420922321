#include "core/log_file.h"

#include "platform/files.h"
#include "platform/system.h"

LogFile::~LogFile() {
    if (stream_) std::fclose(stream_);
}

bool LogFile::Open(const char* fileName) {
    if (open_) Close();
    stream_ = OpenGameFile(fileName, "w");
    if (!stream_) {
        // Text and caption are the other way round on purpose: that is the box players know.
        MessageBoxA(nullptr, "Warning", "Cant create log  file", MB_OK);
        return false;
    }
    open_ = true;
    std::fputs("Log started\n\n", stream_);
    std::fflush(stream_);
    return true;
}

void LogFile::Write(const char* message) {
    if (!open_) return;
    std::fputs(message, stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

void LogFile::Close() {
    if (!open_) return;
    std::fputs("\nLog finished\n", stream_);
    std::fclose(stream_);
    stream_ = nullptr;
    open_ = false;
}
