#pragma once
// The XDG base folders, shared by the player's saves and the picture cache.

#include <string>

// $<variable> when it is absolute, else $HOME/<fallback>; empty when neither
// gives an absolute folder. A relative value is ignored: it would move with the
// working folder.
std::string XdgBaseFolder(const char* variable, const char* fallback);
