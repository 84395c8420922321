#pragma once
// File access for the game: every path the game forms goes through ResolvePath,
// and every file the game writes goes through AtomicFile.

#include <cstdint>
#include <cstdio>
#include <string>

// Turns '\' into '/', collapses repeated separators and, where the exact path
// does not exist, matches each component case-insensitively as Windows would.
// Returns the normalised path unchanged when no match exists (a new file).
std::string ResolvePath(const std::string& path);

// Caps on what one read may take, by kind: anything larger is no file of
// ours, and refusing it keeps a stray file from filling memory.
constexpr size_t kMaxTextFileBytes = size_t(8) << 20;    // lists, profiles, layouts
constexpr size_t kMaxSceneFileBytes = size_t(64) << 20;  // scene files with their terrain
constexpr size_t kMaxMeshFileBytes = size_t(256) << 20;
constexpr size_t kMaxSoundFileBytes = size_t(64) << 20;  // samples, read whole
constexpr size_t kMaxPictureFileBytes = size_t(256) << 20;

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
// For reading, only a regular file opens: a FIFO, a device (/dev/zero) or a
// folder fails at once instead of blocking or streaming without end.
FILE* OpenGameFile(const std::string& path, const char* mode);
bool GameFileExists(const std::string& path);
// The size and time of change of the regular file a read of path would open,
// mixed into one number that changes when the file does; 0 when there is none.
uint64_t GameFileStamp(const std::string& path);
// Reads a whole regular file of at most maxBytes; false when it cannot be
// opened or read, is not a regular file or is larger (said on stderr).
bool ReadGameFile(const std::string& path, std::string* contents,
                  size_t maxBytes = kMaxTextFileBytes);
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
    // Flushes, syncs, renames and syncs the folder; false (and the old file
    // untouched) on any failure. The new file keeps the old one's mode, and a
    // symbolic link is written through to its target.
    bool Commit();
    // Why the save failed, for the player ("No space left on device").
    const char* Error() const;
    const std::string& Target() const { return target_; }

private:
    void Fail();

    std::string target_;
    std::string temporary_;
    FILE* file_ = nullptr;
    bool failed_ = false;
    int error_ = 0;
};

// Removes the temporary file a save of path left behind when it was killed
// before its rename (only a regular file of exactly that name). True when one
// was removed.
bool RemoveStaleTemporary(const std::string& path);

// Writes a whole file atomically.
bool WriteGameFileAtomically(const std::string& path, const void* data, size_t size);
// True when the file a write of path would replace already holds exactly these bytes.
bool GameFileHolds(const std::string& path, const void* data, size_t size);

// Test hook: makes the next rename fail, as a full disk or a crash would.
void FailNextRenameForTesting();
