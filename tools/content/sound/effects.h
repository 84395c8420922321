#pragma once
#include "content_output.h"

namespace content {

struct ContentOptions;

// Crashes, bonus pickup, countdown beep, menu click and every car's engine loop.
void GenerateSounds(const ContentOptions& options, ContentOutput& out);

}  // namespace content
