#pragma once
#include <cstdint>
#include <string>

#include "content_output.h"

namespace content {

struct ContentOptions {
    uint64_t seed = 1;
    // Length of each music piece in seconds; 0 = the composed length (60..120 s).
    // Tests shorten it to stay quick.
    double musicSeconds = 0;
};

// Writes the whole game folder into out. False when a file could not be written.
bool GenerateContent(const ContentOptions& options, ContentOutput& out);

}  // namespace content
