#pragma once
#include <string>

#include "platform/win_types.h"

// Writes 8-bit RGBA pixels (top row first) as a PNG, atomically.
bool WritePngFile(const std::string& path, const BYTE* rgba, UINT width, UINT height);
