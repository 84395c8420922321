#pragma once
// Settings of what this game offers beyond the original's screens: the
// results screen, the speed readout and widescreen drawing. They live in a
// file of their own, "extras.ini", beside game.ini, so that game.ini and
// video.ini keep their original formats. One "Key=value" a line; a missing
// file is written with the defaults so a player can find and edit it.

#include <string>
#include <string_view>

enum class SpeedUnit { kKilometresPerHour, kMilesPerHour };

struct ExtraSettings {
    bool resultsScreen = true;  // a table of every car after each race
    bool speedReadout = true;   // the number beside the speedometer's needle
    SpeedUnit speedUnit = SpeedUnit::kKilometresPerHour;
    // Off: the 4:3 picture is stretched over a wide screen, as the original drew it.
    bool widescreen = true;
};

extern ExtraSettings gExtras;

constexpr const char* kExtrasFile = "extras.ini";

// Reads the settings over *settings; unknown keys and bad values are reported
// on stderr with source and line and leave the setting as it was.
void ParseExtras(std::string_view text, const char* source, ExtraSettings* settings);
std::string FormatExtras(const ExtraSettings& settings);
// gExtras from the defaults and kExtrasFile; a missing file is written with the defaults.
void LoadExtras();
