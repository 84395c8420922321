/*
 * Formats a one-line data warning prefixed with its source, and passes it to the sink set by
 * SetDataWarningSink, or to stderr when none is set. PrintableToken makes a token fit to quote in
 * such a line.
 */
#include "data/data_warning.h"

#include <cstdarg>
#include <cstdio>

namespace {

DataWarningSink currentSink = nullptr;

}  // namespace

void DataWarning(const char* source, const char* format, ...) {
    char detail[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);

    char line[768];
    // A null source prints as "(data)". snprintf cuts the detail at 511 characters and the whole
    // line at 767.
    std::snprintf(line, sizeof line, "%s: %s", source ? source : "(data)", detail);
    if (currentSink) {
        currentSink(line);
    } else {
        std::fprintf(stderr, "Warning: %s\n", line);
    }
}

DataWarningSink SetDataWarningSink(DataWarningSink sink) {
    DataWarningSink previous = currentSink;
    currentSink = sink;
    return previous;
}

const char* PrintableToken(std::string_view token) {
    constexpr size_t kShown = 40;
    // Warnings are one line at a time on the main thread; one buffer is enough.
    static char buffer[kShown * 4 + 8];
    // The worst case is 40 bytes of up to 4 characters each as \xNN, plus "..." and the
    // terminator: 164 of the 168 bytes. The returned pointer is this static buffer, so each call
    // overwrites the previous result.
    size_t out = 0;
    for (size_t i = 0; i < token.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c >= 32 && c < 127 && c != '\\') {
            buffer[out++] = static_cast<char>(c);
        } else {
            out += std::snprintf(buffer + out, sizeof buffer - out, "\\x%02X", c);
        }
    }
    if (token.size() > kShown) {
        buffer[out++] = '.';
        buffer[out++] = '.';
        buffer[out++] = '.';
    }
    buffer[out] = '\0';
    return buffer;
}
