#include "data/data_file.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

bool WriteDataFileAtomically(const std::string& path, const std::string& text) {
    // A player who removed the folder should not lose the save; a failure here
    // shows up as the write failing.
    const std::filesystem::path folder =
        std::filesystem::path(ResolveWritePath(path)).parent_path();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    return WriteGameFileAtomically(path, text.data(), text.size());
}
