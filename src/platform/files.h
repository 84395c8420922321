#pragma once
// File access for the game: every path the game forms goes through ResolvePath,
// and every file the game writes goes through AtomicFile.

#include <cstdio>
#include <string>

// Turns '\' into '/', collapses repeated separators and, where the exact path
// does not exist, matches each component case-insensitively as Windows would.
// Returns the normalised path unchanged when no match exists (a new file).
std::string ResolvePath(const std::string& path);

// Where the game's own files go when its game folder must not be written (an
// installed, read-only data folder). Relative paths are then written under
// these folders and read from them first, then from the game folder; absolute
// paths stay as given. All empty: everything stays in the game folder.
struct UserFolders {
    std::string data;    // saves and every other file the game writes
    std::string config;  // the settings: *.ini at the top of the game folder
    std::string state;   // Log.txt
};
void SetUserFolders(const UserFolders& folders);
// ResolvePath for a read: the user's copy when there is one.
std::string ResolveReadPath(const std::string& path);
// ResolvePath for a write: the user's folder, its missing folders made.
std::string ResolveWritePath(const std::string& path);

// fopen through ResolveReadPath, or ResolveWritePath for modes that write.
FILE* OpenGameFile(const std::string& path, const char* mode);
bool GameFileExists(const std::string& path);
// Reads a whole file; false when it cannot be opened or read.
bool ReadGameFile(const std::string& path, std::string* contents);
// Removes the game's own copy of a file; false when there was none to remove.
bool RemoveGameFile(const std::string& path);

// Writes to "<path>.tmp" and renames it over the target on Commit, so a crash
// or a failed write never leaves a half-written file where the old one was.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();  // abandons the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    FILE* Stream() { return file_; }
    bool Write(const void* data, size_t size);
    bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Flushes, syncs and renames; false (and the old file untouched) on any failure.
    bool Commit();

private:
    std::string target_;
    std::string temporary_;
    FILE* file_ = nullptr;
    bool failed_ = false;
};

// Writes a whole file atomically.
bool WriteGameFileAtomically(const std::string& path, const void* data, size_t size);

// Test hook: makes the next rename fail, as a full disk or a crash would.
void FailNextRenameForTesting();
