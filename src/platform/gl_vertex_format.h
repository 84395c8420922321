#pragma once
// The parts of a flexible vertex format and where they sit in a vertex.

#include "platform/d3d8.h"

struct FvfLayout {
    UINT stride = 0;
    bool pretransformed = false;  // XYZRHW: x, y in pixels, z window depth, 1/w
    int normalOffset = -1;        // -1 when absent
    int diffuseOffset = -1;
    int specularOffset = -1;
    UINT texCoordCount = 0;
    UINT texCoordOffset[8] = {};
    UINT texCoordSize[8] = {};  // floats per set
};

// False for formats the device cannot draw (vertex blending, bad counts).
bool ParseFvf(DWORD fvf, FvfLayout* layout);
