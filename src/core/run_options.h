#pragma once
// Command-line options for players, modders and automation. With none given
// the game behaves exactly as it always has.

#include <string>

struct RunOptions {
    std::string gameDir;
    bool noDialogs = false;
    long frames = -1;     // quit through the normal shutdown after this many frames
    long fixedDtMs = -1;  // every frame advances the clock by this much
    bool hasSeed = false;
    unsigned seed = 0;
    std::string screenshot;  // PNG of the last presented frame
    std::string scene;       // load, start and draw this scene file
    bool hasCamera = false;
    float camera[5] = {};  // x, y, z, yaw, pitch (degrees)
    bool validateData = false;
    // A race without the menus: the track's name as typed, blanks allowed.
    std::string race;
    bool backward = false;
    int laps = 4;
    int opponents = 3;
    int difficulty = 1;  // 0 Easy, 1 Medium, 2 Hard
    std::string car;     // CarList name; empty = the first car
    int detail = -1;     // 0..7; -1 = the configured level
    bool autopilot = false;
    bool noRender = false;  // keep the window and device, draw and present nothing
    bool bench = false;
    bool benchGfx = false;  // --bench-gfx: also each companion kind's drawing time
    bool help = false;      // --help or -h: print the usage and run nothing
};

// Parses argv; false with a message in *error for an unknown option or a bad value.
bool ParseRunOptions(int argc, const char* const* argv, RunOptions* options, std::string* error);
const char* RunOptionsUsage();
