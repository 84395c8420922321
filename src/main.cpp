// Program entry: options, the game folder, then the frame.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app.h"
#include "core/game_folder.h"
#include "core/log_file.h"
#include "platform/folders.h"
#include "platform/large_pages.h"
#include "platform/system.h"

namespace {

C_App theApp;

void LogMessageBox(const char* caption, const char* text) {
    std::string entry = std::string(caption) + ": " + text;
    gLogFile.Write(entry.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    RestartWithLargePages(argv);
    RunOptions options;
    std::string error;
    if (!ParseRunOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "dunmarrow: %s\n%s", error.c_str(), RunOptionsUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(RunOptionsUsage(), stdout);
        return 0;
    }
    // A screenshot named from the shell lands where the player is, not in the data.
    const std::string here = CurrentFolder();
    GameFolderChoice folder;
    if (!EnterGameFolder(options.gameDir, InstalledDataFolder(), &folder, &error)) {
        std::fprintf(stderr, "dunmarrow: %s\n", error.c_str());
        return 2;
    }
    if (folder.installed && !here.empty() && !options.screenshot.empty() &&
        options.screenshot[0] != '/') {
        options.screenshot = here + "/" + options.screenshot;
    }
    if (options.noDialogs) {
        SetDialogsEnabled(false);
        SetMessageBoxSink(LogMessageBox);
    }

    theApp.SetRunOptions(options);
    theApp.Create(nullptr);
    theApp.Run();
    // Cold start: `--frames 1 --bench` from the shell shows the splash once and stops.
    if (options.bench) std::printf("startup_ms: %.0f\n", theApp.StartupMilliseconds());
    PlatformShutdown();
    return theApp.ExitStatus();
}
