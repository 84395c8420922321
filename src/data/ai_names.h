#pragma once
// Opponent names of "Data/AI Names.txt": one token each, so a blank inside a
// name is written as byte 0xE0.

#include <string>
#include <string_view>
#include <vector>

#include "data/fixed_string.h"

extern std::vector<Name64> AiNameList;

// Appends the names of the file; a missing file leaves the list as it was.
void LoadAiNames(const std::string& path);

// The reader behind LoadAiNames, on the file's bytes (also the fuzzing entry).
void ParseAiNames(std::string_view text, const char* source, std::vector<Name64>* names);
