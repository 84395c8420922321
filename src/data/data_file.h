#pragma once
// Writing the files the game keeps for the player (profiles, the Top Racers list).

#include <string>

// Makes the file's folder when it is missing, then writes text atomically: on
// any failure the previous file stays whole and false is returned.
bool WriteDataFileAtomically(const std::string& path, const std::string& text);
