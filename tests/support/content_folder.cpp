/*
 * Finds or builds the folder of generated game content that tests run the real game on, and copies
 * it into a test's own folder. MakeContentFolder prefers an existing folder named by the
 * environment, then a finished folder under the scratch root, and only otherwise generates one.
 * ContentFolder caches the answer in a function-local static, so each process does this work at
 * most once.
 */
#include "support/content_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "content_output.h"
#include "generator.h"

namespace fs = std::filesystem;

namespace {

// Generated into a private folder and renamed into place, so processes running
// side by side never see half of it.
std::string MakeContentFolder() {
    const char* given = std::getenv("DUNMARROW_GAME_DIR");
    if (given && fs::is_directory(given)) return fs::absolute(given).string();
    const char* base = std::getenv("DUNMARROW_TEST_TMP");
    const fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    const fs::path folder = root / "test-content";
    // GUI.txt is present only once a folder has been fully generated and renamed into place.
    if (fs::exists(folder / "Data" / "GUI" / "GUI.txt")) return folder.string();
    const fs::path scratch = root / ("test-content-" + std::to_string(getpid()));
    {
        content::ContentOutput out(scratch.string());
        content::ContentOptions options;
        EXPECT_TRUE(content::GenerateContent(options, out));
    }
    // Errors go into this code, so neither the rename nor the cleanup throws.
    std::error_code error;
    fs::rename(scratch, folder, error);
    if (error) fs::remove_all(scratch, error);  // another process was first
    return folder.string();
}

}  // namespace

const std::string& ContentFolder() {
    static const std::string folder = MakeContentFolder();
    return folder;
}

void CopyContentInto(const ScopedGameDir& dir) {
    fs::copy(ContentFolder(), dir.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}
