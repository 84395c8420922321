/*
 * Writes data files through AtomicFile's write-then-commit and tells the player when a save fails.
 * The first failure after start, or after ResetFailedSaveNotice, shows a message box. Later
 * failures only go to stderr until the flag is reset again.
 */
#include "data/data_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/system.h"

namespace {

bool playerTold = false;

}  // namespace

bool WriteDataFileAtomically(const std::string& path, const std::string& text) {
    // A player who removed the folder should not lose the save; a failure here
    // shows up as the write failing.
    const std::filesystem::path folder =
        std::filesystem::path(ResolveWritePath(path)).parent_path();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    AtomicFile file(path);
    if (file.Write(text.data(), text.size()) && file.Commit()) return true;
    ReportFailedSave(path, file.Error());
    return false;
}

void ReportFailedSave(const std::string& path, const char* reason) {
    char text[768];
    std::snprintf(text, sizeof text,
                  "%s could not be saved (%s). The previous copy is kept, but what changed since "
                  "is not saved: free some disk space or check the game folder's permissions.",
                  path.c_str(), reason ? reason : "unknown error");
    // After the first box, repeated failures go only to stderr, so each one does not raise a box
    // of its own.
    if (playerTold) {
        std::fprintf(stderr, "dunmarrow: %s could not be saved (%s)\n", path.c_str(),
                     reason ? reason : "unknown error");
        return;
    }
    playerTold = true;
    // With dialogs enabled the full text also goes to stderr; MessageBoxA is called either way.
    if (DialogsEnabled()) std::fprintf(stderr, "dunmarrow: %s\n", text);
    MessageBoxA(nullptr, text, "Warning!", MB_ICONWARNING);
}

void ResetFailedSaveNotice() {
    playerTold = false;
}
