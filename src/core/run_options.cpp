#include "core/run_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool ParseLong(const char* text, long minimum, long* value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < minimum) return false;
    *value = parsed;
    return true;
}

bool ParseCamera(const char* text, float (&camera)[5]) {
    const char* cursor = text;
    for (int i = 0; i < 5; ++i) {
        char* end = nullptr;
        const float value = std::strtof(cursor, &end);
        if (end == cursor || !std::isfinite(value)) return false;
        camera[i] = value;
        if (i < 4) {
            if (*end != ',') return false;
            cursor = end + 1;
        } else if (*end != '\0') {
            return false;
        }
    }
    return true;
}

// The race's whole-number options with the values the game can race with.
struct RangedInt {
    const char* name;
    int RunOptions::*field;
    long minimum, maximum;
};
constexpr RangedInt kRangedInts[] = {{"--laps", &RunOptions::laps, 1, 99},
                                     {"--opponents", &RunOptions::opponents, 0, 3},
                                     {"--difficulty", &RunOptions::difficulty, 0, 2},
                                     {"--detail", &RunOptions::detail, 0, 7}};

const RangedInt* FindRangedInt(const char* option) {
    for (const RangedInt& entry : kRangedInts) {
        if (std::strcmp(option, entry.name) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace

const char* RunOptionsUsage() {
    return "usage: dunmarrow [--help] [--game-dir DIR] [--no-dialogs] [--frames N] [--fixed-dt "
           "MS]\n"
           "                 [--seed N] [--screenshot FILE] [--validate-data]\n"
           "                 [--scene FILE [--camera X,Y,Z,YAW,PITCH]]\n"
           "                 [--race TRACK [--backward] [--laps N] [--opponents K]\n"
           "                  [--difficulty D] [--car NAME] [--detail L] [--autopilot]]\n"
           "                 [--no-render] [--bench] [--bench-gfx]\n";
}

bool ParseRunOptions(int argc, const char* const* argv, RunOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&](const char* what) {
            if (value) return true;
            *error = std::string(option) + " needs " + what;
            return false;
        };
        long number = 0;
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
            // Whatever else is on the line, the player asked how to use it.
            options->help = true;
            return true;
        } else if (std::strcmp(option, "--no-dialogs") == 0) {
            options->noDialogs = true;
        } else if (std::strcmp(option, "--game-dir") == 0) {
            if (!needValue("a folder")) return false;
            options->gameDir = value;
            ++i;
        } else if (std::strcmp(option, "--validate-data") == 0) {
            options->validateData = true;
        } else if (std::strcmp(option, "--scene") == 0) {
            if (!needValue("a scene file")) return false;
            options->scene = value;
            ++i;
        } else if (std::strcmp(option, "--camera") == 0) {
            if (!needValue("X,Y,Z,YAW,PITCH")) return false;
            if (!ParseCamera(value, options->camera)) {
                *error = std::string("--camera needs five numbers X,Y,Z,YAW,PITCH: ") + value;
                return false;
            }
            options->hasCamera = true;
            ++i;
        } else if (std::strcmp(option, "--race") == 0) {
            if (!needValue("a track name")) return false;
            options->race = value;
            ++i;
        } else if (std::strcmp(option, "--car") == 0) {
            if (!needValue("a car name")) return false;
            options->car = value;
            ++i;
        } else if (std::strcmp(option, "--backward") == 0) {
            options->backward = true;
        } else if (std::strcmp(option, "--autopilot") == 0) {
            options->autopilot = true;
        } else if (std::strcmp(option, "--no-render") == 0) {
            options->noRender = true;
        } else if (std::strcmp(option, "--bench") == 0) {
            options->bench = true;
        } else if (std::strcmp(option, "--bench-gfx") == 0) {
            options->bench = options->benchGfx = true;
        } else if (const RangedInt* ranged = FindRangedInt(option)) {
            if (!needValue("a number")) return false;
            if (!ParseLong(value, ranged->minimum, &number) || number > ranged->maximum) {
                *error = std::string(option) + " needs a number from " +
                         std::to_string(ranged->minimum) + " to " +
                         std::to_string(ranged->maximum) + ": " + value;
                return false;
            }
            options->*ranged->field = static_cast<int>(number);
            ++i;
        } else if (std::strcmp(option, "--screenshot") == 0) {
            if (!needValue("a file name")) return false;
            options->screenshot = value;
            ++i;
        } else if (std::strcmp(option, "--frames") == 0 || std::strcmp(option, "--fixed-dt") == 0 ||
                   std::strcmp(option, "--seed") == 0) {
            if (!needValue("a number")) return false;
            const bool isFrames = std::strcmp(option, "--frames") == 0;
            if (!ParseLong(value, isFrames ? 1 : 0, &number)) {
                *error = std::string(option) + ": not a valid number: " + value;
                return false;
            }
            if (isFrames) {
                options->frames = number;
            } else if (std::strcmp(option, "--fixed-dt") == 0) {
                options->fixedDtMs = number;
            } else {
                options->hasSeed = true;
                options->seed = static_cast<unsigned>(number);
            }
            ++i;
        } else {
            *error = std::string("unknown option: ") + option;
            return false;
        }
    }
    return true;
}
