#pragma once
// Reads every file of the game folder that the game has a reader for, through
// that reader, and reports each problem with its file name.

#include <cstdio>

#include "platform/d3d8.h"

struct ValidationReport {
    int files = 0;
    int problems = 0;
};

// Prints "problem: FILE: TEXT" lines and a last "validated: N files, M problems".
ValidationReport ValidateGameData(IDirect3DDevice8* device, FILE* out);
