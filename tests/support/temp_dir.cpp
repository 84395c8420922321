/*
 * Makes a uniquely named folder with mkdtemp, under DUNMARROW_TEST_TMP or else the system temp
 * folder, and makes it the working directory. On destruction it restores the previous working
 * directory and then removes the folder. The file helpers resolve names against the stored path,
 * not against the working directory.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

ScopedGameDir::ScopedGameDir() {
    const char* base = std::getenv("DUNMARROW_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "game-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so pattern holds the made path
    // afterwards.
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "cannot make a test folder under " << root;
    path_ = pattern;
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

ScopedGameDir::~ScopedGameDir() {
    std::error_code ignored;
    // The error codes keep a failure here from throwing out of the destructor.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void ScopedGameDir::WriteFile(const std::string& relative, const std::string& contents) const {
    fs::path target = fs::path(path_) / relative;
    // Missing parent folders are made first, so a name like Texture/Terra/red.bmp can be written
    // directly.
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << contents;
}

void ScopedGameDir::WriteVideoIni(int width, int height, bool fullScreen) const {
    WriteFile("video.ini",
              "FullScreen=" + std::to_string(fullScreen ? 1 : 0) +
                  "\nWidth=" + std::to_string(width) + "\nHeigth=" + std::to_string(height) +
                  "\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n");
}

std::string ScopedGameDir::ReadFile(const std::string& relative) const {
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ScopedGameDir::Exists(const std::string& relative) const {
    return fs::exists(fs::path(path_) / relative);
}
