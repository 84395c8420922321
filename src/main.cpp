// Program entry: options, the game folder, the random seed, then the frame.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/app.h"
#include "core/game_folder.h"
#include "core/services.h"
#include "platform/system.h"

namespace {

C_App theApp;

void LogMessageBox(const char* caption, const char* text) {
    std::string entry = std::string(caption) + ": " + text;
    gLogFile.Write(entry.c_str());
}

}  // namespace

int main(int argc, char** argv) {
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
    char here[4096];
    const bool knowHere = getcwd(here, sizeof here) != nullptr;
    GameFolderChoice folder;
    if (!EnterGameFolder(options.gameDir, InstalledDataFolder(), &folder, &error)) {
        std::fprintf(stderr, "dunmarrow: %s\n", error.c_str());
        return 2;
    }
    if (folder.installed && knowHere && !options.screenshot.empty() &&
        options.screenshot[0] != '/') {
        options.screenshot = std::string(here) + "/" + options.screenshot;
    }
    if (options.noDialogs) {
        SetDialogsEnabled(false);
        SetMessageBoxSink(LogMessageBox);
    }
    std::srand(options.hasSeed ? options.seed : static_cast<unsigned>(std::time(nullptr)));

    theApp.SetRunOptions(options);
    theApp.Create(nullptr);
    theApp.Run();
    PlatformShutdown();
    return theApp.ExitStatus();
}
