/*
 * Reads and writes the extras file, line-based key=value text: ParseExtras applies each recognised
 * line and warns on stderr about the rest, FormatExtras writes settings back in a form ParseExtras
 * accepts, and LoadExtras starts from defaults at start-up, reading the file or creating it when
 * absent.
 */
#include "core/extras.h"

#include <cstdio>

#include "platform/files.h"

ExtraSettings gExtras;

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool ParseSwitch(std::string_view value, bool* out) {
    // Any other spelling returns false and leaves the setting unchanged, which ParseExtras then
    // warns about.
    if (value == "1" || value == "on" || value == "On") {
        *out = true;
        return true;
    }
    if (value == "0" || value == "off" || value == "Off") {
        *out = false;
        return true;
    }
    return false;
}

bool ParseUnit(std::string_view value, SpeedUnit* out) {
    if (value == "kmh" || value == "km/h") {
        *out = SpeedUnit::kKilometresPerHour;
        return true;
    }
    if (value == "mph") {
        *out = SpeedUnit::kMilesPerHour;
        return true;
    }
    return false;
}

bool ApplySetting(std::string_view key, std::string_view value, ExtraSettings* settings) {
    // Keys match exactly, case included; an unknown key fails like a bad value.
    if (key == "ResultsScreen") return ParseSwitch(value, &settings->resultsScreen);
    if (key == "SpeedReadout") return ParseSwitch(value, &settings->speedReadout);
    if (key == "SpeedUnits") return ParseUnit(value, &settings->speedUnit);
    if (key == "Widescreen") return ParseSwitch(value, &settings->widescreen);
    return false;
}

}  // namespace

void ParseExtras(std::string_view text, const char* source, ExtraSettings* settings) {
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A last line without a newline takes the rest of the text, ending the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        // Comment signs count only at the start of the trimmed line.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const size_t equals = line.find('=');
        // Both sides are trimmed, so "Widescreen = on" sets widescreen; a line without '=' is
        // warned about.
        const bool applied =
            equals != std::string_view::npos &&
            ApplySetting(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), settings);
        if (!applied) {
            std::fprintf(stderr, "dunmarrow: %s line %d: \"%.*s\" is no setting; it is ignored\n",
                         source, lineNumber, static_cast<int>(line.size()), line.data());
        }
    }
}

std::string FormatExtras(const ExtraSettings& settings) {
    std::string text;
    text += "# After each race: a table of every car's place and times (1 on, 0 off)\n";
    text += std::string("ResultsScreen=") + (settings.resultsScreen ? "1" : "0") + "\n";
    text += "# The number beside the speedometer, in kmh or mph\n";
    text += std::string("SpeedReadout=") + (settings.speedReadout ? "1" : "0") + "\n";
    // SpeedUnits shares the readout's comment line.
    text += std::string("SpeedUnits=") +
            (settings.speedUnit == SpeedUnit::kMilesPerHour ? "mph" : "kmh") + "\n";
    text += "# Wide screens: a wider view and an unstretched HUD and menus (0: stretched 4:3)\n";
    text += std::string("Widescreen=") + (settings.widescreen ? "1" : "0") + "\n";
    return text;
}

void LoadExtras() {
    // Each run (and each game a test starts in the same process) begins from the defaults.
    gExtras = ExtraSettings();
    std::string text;
    // An existing file is never rewritten; if it cannot be read, the defaults stand.
    if (GameFileExists(kExtrasFile)) {
        if (ReadGameFile(kExtrasFile, &text)) ParseExtras(text, kExtrasFile, &gExtras);
        return;
    }
    AtomicFile out(kExtrasFile);
    const std::string defaults = FormatExtras(gExtras);
    // Only a convenience: the game runs on its defaults without the file.
    if (!out.IsOpen() || !out.Write(defaults.data(), defaults.size()) || !out.Commit())
        std::fprintf(stderr, "dunmarrow: %s could not be written: %s\n", kExtrasFile, out.Error());
}
