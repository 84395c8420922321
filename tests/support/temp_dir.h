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
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string path_;
    std::string previous_;
};
