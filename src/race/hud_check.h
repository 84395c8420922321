#pragma once
// What a race scene's overlay lacks, for --validate-data: the race looks its
// HUD elements and text items up by name every frame and silently skips the
// missing ones, so a modder only learns of them here.

#include <string>
#include <vector>

// Problems of the scene loaded in gSceneManager, one sentence each. A scene
// without a "GameLogic" node is no race and has none.
std::vector<std::string> RaceOverlayProblems();
