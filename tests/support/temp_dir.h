#pragma once
#include <string>

// A fresh folder for one test, made the working directory while it lives (the
// game reads and writes relative to its folder) and removed afterwards.
class ScopedGameDir {
public:
    ScopedGameDir();
    ~ScopedGameDir();
    ScopedGameDir(const ScopedGameDir&) = delete;
    ScopedGameDir& operator=(const ScopedGameDir&) = delete;

    const std::string& Path() const { return path_; }
    void WriteFile(const std::string& relative, const std::string& contents) const;
    // video.ini for a window of that size (32-bit colour, 24-bit depth), or the
    // same mode full screen.
    void WriteVideoIni(int width = 800, int height = 600, bool fullScreen = false) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string path_;
    std::string previous_;
};
