#include "content_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "generator.h"

namespace fs = std::filesystem;

const std::string& GeneratedGameDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("DUNMARROW_TEST_TMP");
        fs::path root = base ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        std::string pattern = (root / "content-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return std::string();
        content::ContentOptions options;
        options.seed = 1;
        options.musicSeconds = 3;
        content::ContentOutput out(pattern);
        EXPECT_TRUE(content::GenerateContent(options, out)) << out.Error();
        // Outlives the static string, which is gone when atexit handlers run.
        static const std::string* const removeAtExit = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(*removeAtExit, ignored);
        });
        return pattern;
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

bool GameFileExists(const std::string& relative) {
    return fs::is_regular_file(fs::path(GeneratedGameDir()) / relative);
}
