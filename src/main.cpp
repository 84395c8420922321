// Program entry: options, the game folder, the random seed, then the frame.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/app.h"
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
    if (!options.gameDir.empty() && chdir(options.gameDir.c_str()) != 0) {
        std::fprintf(stderr, "dunmarrow: cannot enter the game folder %s\n",
                     options.gameDir.c_str());
        return 2;
    }
    if (options.noDialogs) {
        SetDialogsEnabled(false);
        SetMessageBoxSink(LogMessageBox);
    }
    if (options.fixedDtMs >= 0) SetManualClock(true);
    std::srand(options.hasSeed ? options.seed : static_cast<unsigned>(std::time(nullptr)));

    theApp.SetRunOptions(options);
    theApp.Create(nullptr);
    theApp.Run();
    PlatformShutdown();
    return theApp.ExitStatus();
}
