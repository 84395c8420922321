#include "content_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "generator.h"

namespace fs = std::filesystem;

namespace {

// Every test runs in a process of its own, so the folder is made once per build
// of this executable and shared: keyed by the executable's size and time, made
// under a lock, and marked complete only once the generator has finished.
std::string BuildKey() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "unknown";
    const auto size = fs::file_size(self, ec);
    const auto stamp = fs::last_write_time(self, ec).time_since_epoch().count();
    return std::to_string(size) + "-" + std::to_string(static_cast<long long>(stamp));
}

}  // namespace

const std::string& GeneratedGameDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("DUNMARROW_TEST_TMP");
        fs::path root = base ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        const int lock = open((root / "content.lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) return std::string();
        const fs::path folder = root / ("content-" + BuildKey());
        std::string made;
        if (fs::exists(folder / ".complete")) {
            made = folder.string();
        } else {
            std::error_code ignored;
            // Folders of earlier builds are stale.
            for (const auto& entry : fs::directory_iterator(root, ignored))
                if (entry.path().filename().string().rfind("content-", 0) == 0)
                    fs::remove_all(entry.path(), ignored);
            content::ContentOptions options;
            options.seed = 1;
            options.musicSeconds = 3;
            content::ContentOutput out(folder.string());
            const bool ok = content::GenerateContent(options, out);
            EXPECT_TRUE(ok) << out.Error();
            if (ok && out.WriteText(".complete", "")) made = folder.string();
        }
        flock(lock, LOCK_UN);
        close(lock);
        return made;
    }();
    return dir;
}

formats::Bytes ReadGameFile(const std::string& relative) {
    std::ifstream in(fs::path(GeneratedGameDir()) / relative, std::ios::binary);
    return formats::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadGameText(const std::string& relative) {
    formats::Bytes b = ReadGameFile(relative);
    return std::string(b.begin(), b.end());
}

bool GeneratedFileExists(const std::string& relative) {
    return fs::is_regular_file(fs::path(GeneratedGameDir()) / relative);
}
