#pragma once
#include <algorithm>

#include "platform/win_types.h"

// Levels of a full mip chain down to 1 x 1.
inline UINT FullChain(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}
