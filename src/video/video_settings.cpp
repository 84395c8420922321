// "video.ini": seven key=value tokens read in a fixed order and accepted only
// where the adapter can do them.

#include <cstdio>
#include <string>

#include "data/data_file.h"
#include "platform/files.h"
#include "video/video_system.h"

namespace {

constexpr const char* kVideoIni = "video.ini";
// Tokens keep at most 79 characters.
constexpr size_t kMaxTokenLength = 79;

// Reads the next whitespace-separated token; an over-long token is consumed
// whole and reported as empty, so it fails its pattern.
bool NextToken(FILE* file, std::string* token) {
    token->clear();
    int c;
    // Leading whitespace, blank lines included, is skipped before each token.
    while ((c = std::fgetc(file)) != EOF &&
           (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) {
    }
    // End of file before a token returns false; ReadSettings then stops, and the remaining tokens
    // stay empty.
    if (c == EOF) return false;
    bool tooLong = false;
    do {
        if (token->size() < kMaxTokenLength) {
            token->push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    } while ((c = std::fgetc(file)) != EOF &&
             !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'));
    if (tooLong) token->clear();
    return true;
}

// Empty tokens fail without scanning. The key text of the pattern must match exactly, and %i also
// reads hex with a 0x prefix and octal with a leading 0.
bool ParseInt(const std::string& token, const char* pattern, int* value) {
    return !token.empty() && std::sscanf(token.c_str(), pattern, value) == 1;
}

// Formats other than the three depth formats are written as 16.
int DepthBitsOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16:
            return 16;
        case D3DFMT_D24X8:
            return 24;
        case D3DFMT_D32:
            return 32;
        default:
            return 16;
    }
}

}  // namespace

void VideoSystem::AcceptSettings(int fullScreen, bool fullScreenParsed, int width, int height,
                                 int bitCount, bool modeParsed, int depthBits, int multiSample) {
    const AdapterInfo& adapter = adapters[currentAdapter];

    // A FullScreen token that does not parse counts as full screen.
    if (!fullScreenParsed) fullScreen = 1;
    // FullScreen values other than 0 and 1 leave the windowed flag as it was.
    if (fullScreen == 1) settings.windowed = 0;
    if (fullScreen == 0) settings.windowed = 1;

    for (int k = 0; k < kMultiSampleTypes; ++k) {
        // The file holds the multisample type number, not its index, so each index is turned into
        // its type before comparing; the current adapter must also support that type.
        if (static_cast<int>(MultiSampleTypeAt(k)) == multiSample && adapter.multiSampleOk[k]) {
            settings.multiSample = MultiSampleTypeAt(k);
        }
    }

    // depthOk slots 0, 1 and 2 stand for 16, 24 and 32 bits; any other value keeps the current
    // depth format.
    if (depthBits == 16 && adapter.depthOk[0]) settings.depthFormat = D3DFMT_D16;
    if (depthBits == 24 && adapter.depthOk[1]) settings.depthFormat = D3DFMT_D24X8;
    if (depthBits == 32 && adapter.depthOk[2]) settings.depthFormat = D3DFMT_D32;

    // The mode changes only when width, height and bit count all parsed and one of the adapter's
    // modes matches them; the first match also fixes the pixel format. Otherwise the previous mode
    // stays.
    if (!modeParsed) return;
    for (int i = 0; i < adapter.modeCount; ++i) {
        const ModeInfo& mode = adapter.modes[i];
        if (static_cast<int>(mode.width) == width && static_cast<int>(mode.height) == height &&
            BitCountOf(mode.format) == bitCount) {
            settings.width = width;
            settings.height = height;
            settings.bitCount = bitCount;
            settings.format = mode.format;
            return;
        }
    }
}

void VideoSystem::ReadSettings() {
    FILE* file = OpenGameFile(kVideoIni, "r");
    if (!file) {
        SetDefaults();
        return;
    }
    // Tokens are matched by position, not by key, so a key out of order fails to parse.
    std::string tokens[7];
    for (std::string& token : tokens) {
        if (!NextToken(file, &token)) break;
    }
    std::fclose(file);

    // -1 matches no depth or multisample value, so when those tokens do not parse the settings
    // stay unchanged.
    int fullScreen = 1, width = 0, height = 0, bitCount = 0, depthBits = -1, multiSample = -1;
    int readBrightness = 0;
    const bool fullScreenParsed = ParseInt(tokens[0], "FullScreen=%i", &fullScreen);
    // "Heigth" is the key every existing video.ini carries: keep the spelling.
    const bool modeParsed = ParseInt(tokens[1], "Width=%i", &width) &&
                            ParseInt(tokens[2], "Heigth=%i", &height) &&
                            ParseInt(tokens[3], "BitCount=%i", &bitCount);
    if (!ParseInt(tokens[4], "ZBuffer_Depth=%i", &depthBits)) depthBits = -1;
    if (!ParseInt(tokens[5], "MultiSampleType=%i", &multiSample)) multiSample = -1;
    // Brightness is taken as written, with no range check.
    if (ParseInt(tokens[6], "Brightness=%i", &readBrightness)) brightness = readBrightness;

    AcceptSettings(fullScreen, fullScreenParsed, width, height, bitCount, modeParsed, depthBits,
                   multiSample);
}

// Each default is still accepted only where the adapter supports it, and the file is then
// rewritten with the result.
void VideoSystem::SetDefaults() {
    AcceptSettings(1, true, 800, 600, 32, true, 24, 0);
    WriteSettings();
}

void VideoSystem::WriteSettings() {
    AtomicFile file(kVideoIni);
    // Keys are written in the order ReadSettings reads them. BitCount and ZBuffer_Depth come from
    // the formats actually kept.
    file.Print("FullScreen=%s\n", settings.windowed ? "0" : "1");
    file.Print("Width=%i\n", settings.width);
    file.Print("Heigth=%i\n", settings.height);
    file.Print("BitCount=%i\n", BitCountOf(settings.format));
    file.Print("ZBuffer_Depth=%i\n", DepthBitsOf(settings.depthFormat));
    file.Print("MultiSampleType=%i\n", static_cast<int>(settings.multiSample));
    file.Print("Brightness=%i\n", brightness);
    // A failed commit is reported with the file name and the file's error.
    if (!file.Commit()) ReportFailedSave(kVideoIni, file.Error());
}
