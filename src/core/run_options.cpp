/*
 * Parses the command line into RunOptions through one table, kOptions, that maps each option name
 * to its setter. ParseRunOptions walks argv from index 1 and looks each word up. When the entry
 * names a value it takes the next word, then calls the setter. The first unknown option, missing
 * value or bad value stops parsing with a message. Setters share ParseLong and ParseCount for
 * whole numbers, and templates on a member pointer let one setter serve many fields.
 */
#include "core/run_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The whole text must be one base-10 number of at least minimum: empty text, trailing characters
// such as "12x" and overflow are refused. strtol reports overflow only through errno, hence the
// reset before the call.
bool ParseLong(const char* text, long minimum, long* value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < minimum) return false;
    *value = parsed;
    return true;
}

// Exactly five comma-separated finite floats: "1,2,3,90,-10" fills all five, "1,2,3,90" fails for
// want of a comma after the fourth, and "1,2,3,90,-10," fails on the trailing comma.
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

// Each Set* reads the option's value (null for a flag) into its field; false
// with a message in *error when the value is bad.
template <bool RunOptions::*field>
bool SetFlag(const char*, const char*, RunOptions* options, std::string*) {
    options->*field = true;
    return true;
}

template <std::string RunOptions::*field>
bool SetText(const char*, const char* value, RunOptions* options, std::string*) {
    options->*field = value;
    return true;
}

// Whatever else is on the line, the player asked how to use it: parsing stops here.
bool SetHelp(const char*, const char*, RunOptions* options, std::string*) {
    options->help = true;
    return true;
}

bool SetBenchGfx(const char*, const char*, RunOptions* options, std::string*) {
    // A graphics bench is also a bench, so both flags are set.
    options->bench = options->benchGfx = true;
    return true;
}

bool SetCamera(const char*, const char* value, RunOptions* options, std::string* error) {
    if (!ParseCamera(value, options->camera)) {
        *error = std::string("--camera needs five numbers X,Y,Z,YAW,PITCH: ") + value;
        return false;
    }
    options->hasCamera = true;
    return true;
}

// The race's whole-number options, with the values the game can race with.
template <int RunOptions::*field, long minimum, long maximum>
bool SetRanged(const char* option, const char* value, RunOptions* options, std::string* error) {
    // ParseLong checks only the lower bound and the upper one is checked here, so "--laps 0" and
    // "--laps 100" both get the same range message.
    long number = 0;
    if (!ParseLong(value, minimum, &number) || number > maximum) {
        *error = std::string(option) + " needs a number from " + std::to_string(minimum) + " to " +
                 std::to_string(maximum) + ": " + value;
        return false;
    }
    options->*field = static_cast<int>(number);
    return true;
}

bool ParseCount(const char* option, const char* value, long minimum, long* number,
                std::string* error) {
    if (ParseLong(value, minimum, number)) return true;
    *error = std::string(option) + ": not a valid number: " + value;
    return false;
}

template <long RunOptions::*field, long minimum>
bool SetCount(const char* option, const char* value, RunOptions* options, std::string* error) {
    // Writes straight into the long field with only a lower bound, so --frames needs at least 1
    // while --fixed-dt allows 0.
    return ParseCount(option, value, minimum, &(options->*field), error);
}

bool SetSeed(const char* option, const char* value, RunOptions* options, std::string* error) {
    long number = 0;
    if (!ParseCount(option, value, 0, &number, error)) return false;
    options->hasSeed = true;
    // hasSeed is what tells a given seed of 0 from no seed at all.
    options->seed = static_cast<unsigned>(number);
    return true;
}

// One row of the command-line table; the setter receives the option's own name so its messages can
// quote it.
struct Option {
    const char* name;
    // What the option's value is, for "needs ..." when it is missing; null
    // for a flag that takes none.
    const char* value;
    bool (*set)(const char* option, const char* value, RunOptions* options, std::string* error);
};

// In the order the usage lists them.
constexpr Option kOptions[] = {
    {"--help", nullptr, SetHelp},
    {"-h", nullptr, SetHelp},
    {"--game-dir", "a folder", SetText<&RunOptions::gameDir>},
    {"--no-dialogs", nullptr, SetFlag<&RunOptions::noDialogs>},
    {"--frames", "a number", SetCount<&RunOptions::frames, 1>},
    {"--fixed-dt", "a number", SetCount<&RunOptions::fixedDtMs, 0>},
    {"--seed", "a number", SetSeed},
    {"--screenshot", "a file name", SetText<&RunOptions::screenshot>},
    {"--validate-data", nullptr, SetFlag<&RunOptions::validateData>},
    {"--scene", "a scene file", SetText<&RunOptions::scene>},
    {"--camera", "X,Y,Z,YAW,PITCH", SetCamera},
    {"--race", "a track name", SetText<&RunOptions::race>},
    {"--backward", nullptr, SetFlag<&RunOptions::backward>},
    {"--laps", "a number", SetRanged<&RunOptions::laps, 1, 99>},
    {"--opponents", "a number", SetRanged<&RunOptions::opponents, 0, 3>},
    {"--difficulty", "a number", SetRanged<&RunOptions::difficulty, 0, 2>},
    {"--car", "a car name", SetText<&RunOptions::car>},
    {"--detail", "a number", SetRanged<&RunOptions::detail, 0, 7>},
    {"--autopilot", nullptr, SetFlag<&RunOptions::autopilot>},
    {"--no-render", nullptr, SetFlag<&RunOptions::noRender>},
    {"--bench", nullptr, SetFlag<&RunOptions::bench>},
    {"--bench-gfx", nullptr, SetBenchGfx},
};

// Linear search by exact, case-sensitive name; null for anything not in the table.
const Option* FindOption(const char* name) {
    for (const Option& option : kOptions) {
        if (std::strcmp(name, option.name) == 0) return &option;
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
        const char* name = argv[i];
        const Option* option = FindOption(name);
        if (!option) {
            *error = std::string("unknown option: ") + name;
            return false;
        }
        const char* value = nullptr;
        // An option with a value takes the next word whatever it is, so "--game-dir --seed" uses
        // "--seed" as the folder.
        if (option->value) {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs " + option->value;
                return false;
            }
            value = argv[++i];
        }
        if (!option->set(name, value, options, error)) return false;
        // Help ends parsing at once, so later words, even unknown ones, are never checked: "-h
        // --bogus" returns true.
        if (option->set == SetHelp) return true;
    }
    return true;
}
