#pragma once
// The content tool's folder for tests that run the real game on real content.

#include <string>

#include "support/temp_dir.h"

// DUNMARROW_GAME_DIR when the test command made one; otherwise generated once
// into the test scratch folder and shared by every test process after that.
const std::string& ContentFolder();

// Copies the whole content folder into a test's game folder.
void CopyContentInto(const ScopedGameDir& dir);
