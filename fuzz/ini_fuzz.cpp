// The two settings files from hostile bytes, read as the game reads them at
// start-up: "game.ini" through the application's settings reader and
// "video.ini" through the video system against one adapter with a few modes.
// Whatever the bytes, the volumes and detail level stay in range and the
// screen mode is one the adapter offers (or the default when none matched).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app.h"
#include "core/frame_globals.h"
#include "platform/files.h"
#include "platform/system.h"
#include "video/video_system.h"

namespace {

constexpr ModeInfo kModes[] = {{640, 480, D3DFMT_X8R8G8B8},
                               {800, 600, D3DFMT_X8R8G8B8},
                               {800, 600, D3DFMT_R5G6B5},
                               {1024, 768, D3DFMT_X8R8G8B8}};
constexpr int kModeCount = sizeof kModes / sizeof kModes[0];

void ReadGameIni(const uint8_t* data, size_t size) {
    static C_App* app = new C_App;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return;
    SoundVolume = 50;
    MusicVolume = 50;
    DetailLevel = 3;
    app->LoadSettings(in);
    std::fclose(in);
    if (SoundVolume < 0 || SoundVolume > 100 || MusicVolume < 0 || MusicVolume > 100 ||
        DetailLevel < 0 || DetailLevel > 7)
        std::abort();
}

void ReadVideoIni(const std::filesystem::path& dir, const uint8_t* data, size_t size) {
    FILE* out = std::fopen((dir / "video.ini").c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    static VideoSystem* video = new VideoSystem;
    AdapterInfo& adapter = video->adapters[0];
    adapter.modeCount = kModeCount;
    for (int i = 0; i < kModeCount; ++i) adapter.modes[i] = kModes[i];
    for (int& ok : adapter.multiSampleOk) ok = 1;
    for (int& ok : adapter.depthOk) ok = 1;
    video->adapterCount = 1;
    video->currentAdapter = 0;
    video->settings = VideoSettings{};
    video->settings.width = 800;
    video->settings.height = 600;
    video->settings.format = D3DFMT_X8R8G8B8;
    video->settings.bitCount = 32;
    video->ReadSettings();
    const VideoSettings& s = video->settings;
    bool offered = false;
    for (const ModeInfo& mode : kModes)
        offered |=
            int(mode.width) == s.width && int(mode.height) == s.height && mode.format == s.format;
    if (!offered) std::abort();
    if (s.windowed != 0 && s.windowed != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The settings are the player's: a private folder stands in for theirs.
    static const std::filesystem::path dir = [] {
        SetDialogsEnabled(false);
        SetMessageBoxEcho(false);
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("ini_fuzz." + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        SetUserFolders({made.string(), made.string(), made.string()});
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
        return made;
    }();
    ReadGameIni(data, size);
    ReadVideoIni(dir, data, size);
    return 0;
}
