/*
 * Maps the game's paths onto the file system and does its file input and output. Every path is
 * normalised (backslashes to slashes, doubled separators collapsed) and, when the exact path is
 * missing, resolved one component at a time against folder entries ignoring ASCII case. Once user
 * folders are set, relative paths that do not climb out of the game folder are redirected: reads
 * prefer the user's copy and fall back to the game folder, and writes go to the user's folder with
 * its parents made. Reads open only regular files and are capped in size. Saves go through
 * AtomicFile, which writes a temporary beside the target, syncs it and renames it over the target;
 * the user folders and the rename test hook are shared by every call.
 */
#include "platform/files.h"

#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Set by FailNextRenameForTesting and consumed by the next Commit that gets as far as its rename;
// it is cleared there, so only one commit fails.
bool failNextRename = false;
// Empty until SetUserFolders; while data is empty, UserFolderFor returns nullptr and every path
// stays in the game folder.
UserFolders userFolders;

// Any kind of entry counts, folders and FIFOs included; a dangling symbolic link counts as missing
// because stat follows it.
bool PathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Example: "a\\b//c" becomes "a/b/c". A trailing slash is kept, and "." and ".." components are
// left for the later steps.
std::string Normalise(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

// Empty components are dropped, so "/a//b/" gives {"a", "b"}. The loop runs until start passes the
// end so that a last component without a trailing slash is taken. The leading slash of an absolute
// path is lost here, so callers track it themselves.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Finds an entry of folder whose name equals name ignoring ASCII case.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name, std::string* found) {
    // Returns the first match in readdir order, so which entry wins among names that differ only
    // by case is not fixed.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool matched = false;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            *found = entry->d_name;
            matched = true;
            break;
        }
    }
    closedir(dir);
    return matched;
}

// Any 'w', 'a' or '+' anywhere in the mode counts as writing, so "r+" also takes the write path.
bool IsWrite(const char* mode) {
    for (const char* c = mode; *c; ++c) {
        if (*c == 'w' || *c == 'a' || *c == '+') return true;
    }
    return false;
}

// Compares only the last strlen(suffix) bytes of text, so ".INI" matches ".ini".
bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The user folder a relative game path belongs in, with the path below it;
// nullptr for a path that stays where it is.
const std::string* UserFolderFor(const std::string& path, std::string* relative) {
    // Redirection depends only on the data folder being set, whatever config and state hold.
    if (userFolders.data.empty()) return nullptr;
    std::string normal = Normalise(path);
    while (normal.compare(0, 2, "./") == 0) normal.erase(0, 2);
    // Absolute paths and the empty path are used as given. The "./" pieces were stripped first so
    // that "./game.ini" still counts as a top-level file.
    if (normal.empty() || normal[0] == '/') return nullptr;
    for (const std::string& part : SplitComponents(normal)) {
        if (part == "..") return nullptr;  // outside the game folder: not ours to move
    }
    *relative = normal;
    // Only files at the top of the game folder are sorted out: "Game.INI" goes to config and
    // "log.txt" to state, but "saves/a.ini" goes to data. relative is set only when a folder is
    // returned.
    if (normal.find('/') == std::string::npos) {
        if (EndsWithIgnoringCase(normal, ".ini")) return &userFolders.config;
        if (strcasecmp(normal.c_str(), "Log.txt") == 0) return &userFolders.state;
    }
    return &userFolders.data;
}

// mkdir -p of the folders above path.
void MakeParentFolders(const std::string& path) {
    // The search starts past the first character, so the root of an absolute path is never tried,
    // and the last component is taken as the file name and not made. Example:
    // "/home/p/saves/a.sav" makes "/home", "/home/p" and "/home/p/saves". The walk stops at the
    // first mkdir that fails for any reason other than EEXIST.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

void SetUserFolders(const UserFolders& folders) {
    // Copied, so later resolutions use these folders whatever becomes of the caller's struct.
    userFolders = folders;
}

std::string ResolvePath(const std::string& path) {
    std::string normal = Normalise(path);
    // The exact path wins when it exists, which skips the folder scans.
    if (normal.empty() || PathExists(normal)) return normal;

    const bool absolute = normal[0] == '/';
    std::string resolved = absolute ? "/" : "";
    bool searching = true;  // once a component is missing, the rest is new: keep it as given
    for (const std::string& part : SplitComponents(normal)) {
        std::string candidate = resolved + part;
        std::string actual;
        // "." and ".." are kept as written, because no folder entry should match them. After the
        // first missing component nothing below it can exist, so the scans stop.
        if (!searching || part == "." || part == ".." || PathExists(candidate)) {
            resolved = candidate + "/";
        } else if (FindEntryIgnoringCase(resolved.empty() ? "." : resolved, part, &actual)) {
            resolved += actual + "/";
        } else {
            // A component with no match ends the search: it and every later one are appended
            // unchanged, so a new file keeps the spelling the game gave it.
            searching = false;
            resolved = candidate + "/";
        }
    }
    // Each step appends '/', so the last one is dropped unless the input itself ended in a slash.
    if (!resolved.empty() && resolved.back() == '/' && normal.back() != '/') resolved.pop_back();
    return resolved;
}

std::string ResolveReadPath(const std::string& path) {
    std::string relative;
    if (const std::string* folder = UserFolderFor(path, &relative)) {
        // The user's copy is also resolved case-insensitively, and it shadows the game folder's
        // file only when it exists.
        std::string own = ResolvePath(*folder + "/" + relative);
        if (PathExists(own)) return own;
    }
    return ResolvePath(path);
}

std::string ResolveWritePath(const std::string& path) {
    std::string relative;
    const std::string* folder = UserFolderFor(path, &relative);
    // Paths that are not redirected are neither moved nor given parent folders.
    if (!folder) return ResolvePath(path);
    std::string own = ResolvePath(*folder + "/" + relative);
    // Folders are made as a side effect of resolving, before any open, so even callers that only
    // read through this path (GameFileHolds) can create them.
    MakeParentFolders(own);
    return own;
}

namespace {

// Opens a regular file for reading without ever blocking: O_NONBLOCK keeps a
// FIFO without a writer from hanging the open, and is cleared for the reads.
int OpenRegularFile(const std::string& resolved, off_t* size) {
    // O_NONBLOCK is there for the open itself and is cleared below once the file is known to be
    // regular.
    const int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        close(fd);
        return -1;
    }
    // FIFOs, devices and folders are refused only after opening, with errno set to EINVAL for the
    // caller.
    if (!S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "dunmarrow: %s is not a regular file; not read\n", resolved.c_str());
        close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // size is optional; OpenGameFile passes nullptr.
    if (size) *size = info.st_size;
    return fd;
}

}  // namespace

FILE* OpenGameFile(const std::string& path, const char* mode) {
    // Writes use plain fopen on the redirected path, so they are not atomic. Reads go through
    // OpenRegularFile, so a file that is not regular fails instead of blocking.
    if (IsWrite(mode)) return std::fopen(ResolveWritePath(path).c_str(), mode);
    const int fd = OpenRegularFile(ResolveReadPath(path), nullptr);
    if (fd < 0) return nullptr;
    // On success the FILE takes over the descriptor; on failure the descriptor is closed here so
    // that it does not leak.
    FILE* file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}

bool GameFileExists(const std::string& path) {
    // True for any kind of entry, not only regular files, at the path a read would use.
    return PathExists(ResolveReadPath(path));
}

uint64_t GameFileStamp(const std::string& path) {
    struct stat info {};
    // A missing file, or anything but a regular file, gives 0.
    if (stat(ResolveReadPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    // The size and the seconds are each multiplied by a different constant and XORed with the
    // nanoseconds. As with any hash, a change usually alters the stamp, but equal stamps do not
    // prove the file unchanged.
    return (uint64_t(info.st_size) * 1000003u) ^ (uint64_t(info.st_mtim.tv_sec) * 1000000007u) ^
           uint64_t(info.st_mtim.tv_nsec) ^ 1u;
}

bool RemoveGameFile(const std::string& path) {
    std::string relative;
    const std::string* folder = UserFolderFor(path, &relative);
    // Unlike reads, a redirected path has no fallback to the game folder: only the user's own copy
    // is removed.
    const std::string own = folder ? ResolvePath(*folder + "/" + relative) : ResolvePath(path);
    // Also false when remove fails for a reason other than absence, such as permissions.
    return std::remove(own.c_str()) == 0;
}

bool ReadGameFile(const std::string& path, std::string* contents, size_t maxBytes) {
    const std::string resolved = ResolveReadPath(path);
    off_t size = 0;
    const int fd = OpenRegularFile(resolved, &size);
    if (fd < 0) return false;
    // The size from fstat is checked before any memory is reserved. Example: with the default 8
    // MiB cap, a 9 MiB file fails here.
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) {
        std::fprintf(stderr, "dunmarrow: %s is larger than %zu bytes; not read\n", resolved.c_str(),
                     maxBytes);
        close(fd);
        contents->clear();
        return false;
    }
    contents->clear();
    contents->reserve(static_cast<size_t>(size));
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // A read interrupted by a signal is retried rather than counted as an error.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // A file that grows while it is read is held to the same cap.
        if (contents->size() + static_cast<size_t>(got) > maxBytes) {
            std::fprintf(stderr, "dunmarrow: %s is larger than %zu bytes; not read\n",
                         resolved.c_str(), maxBytes);
            ok = false;
            break;
        }
        contents->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    // On any failure the caller gets empty contents, never part of a file.
    if (!ok) contents->clear();
    return ok;
}

namespace {

// A saved file replaces the file a link points to, not the link: the player
// who linked video.ini elsewhere keeps the link.
std::string FollowLinks(const std::string& path) {
    struct stat info;
    // Only a link at the last component is followed; CanonicalPath then gives an absolute path
    // with every link in it resolved.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    return CanonicalPath(path);  // a dangling link stays: the save replaces it
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A bare file name lives in the working folder.
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// After a rename the folder's entry is only durable once the folder is synced.
bool SyncFolder(const std::string& path) {
    // The result is returned, but Commit ignores it.
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool ok = fsync(folder) == 0;
    close(folder);
    return ok;
}

}  // namespace

// target_ is the redirected, case-resolved path with a final link followed, so the temporary sits
// beside the real file and the rename replaces that file rather than the link.
AtomicFile::AtomicFile(const std::string& path) : target_(FollowLinks(ResolveWritePath(path))) {
    // Keeping the temporary in the target's folder keeps the rename on one file system.
    temporary_ = target_ + ".tmp";
    // The new file keeps the old one's permissions (a read-only game.ini stays so).
    struct stat old;
    // Only a regular file's mode is carried over; with no file, or anything else at the target,
    // the new file gets 0666 filtered by the umask.
    const bool exists = stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = exists ? (old.st_mode & 07777) : 0666;
    // A leftover temporary may be read-only: it is replaced, not reopened.
    unlink(temporary_.c_str());
    // O_EXCL makes the constructor fail if anything reappears at the name after the unlink,
    // instead of writing through it. Over an existing file the temporary starts as 0600, which the
    // owner can write.
    const int fd =
        open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : mode);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    // Set after creation so that a read-only mode does not stop the write.
    if (exists && fchmod(fd, mode) != 0) {
        error_ = errno;
        close(fd);
        std::remove(temporary_.c_str());
        return;
    }
    // From here the FILE owns the descriptor.
    file_ = fdopen(fd, "wb");
    // After any failure in the constructor, file_ stays null, IsOpen is false, error_ holds errno,
    // and Write, Print and Commit return false.
    if (!file_) {
        error_ = errno;
        close(fd);
        std::remove(temporary_.c_str());
    }
}

AtomicFile::~AtomicFile() {
    // file_ is still set here only when Commit was never called; the temporary is dropped and the
    // target is left as it was.
    if (file_) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
    }
}

bool AtomicFile::Write(const void* data, size_t size) {
    if (!file_) return false;
    // Once the file has failed, later writes are skipped and still return false; a zero-size write
    // never touches the stream.
    if (size > 0 && !failed_ && std::fwrite(data, 1, size, file_) != size) Fail();
    return !failed_;
}

bool AtomicFile::Print(const char* format, ...) {
    if (!file_) return false;
    va_list args;
    va_start(args, format);
    // A failed format leaves the stream in failed state; later Write and Print calls do nothing.
    if (!failed_ && std::vfprintf(file_, format, args) < 0) Fail();
    va_end(args);
    return !failed_;
}

void AtomicFile::Fail() {
    // Keeps the first errno, so Error reports the original cause rather than one from a later
    // step.
    if (!failed_) error_ = errno;
    failed_ = true;
}

bool AtomicFile::Commit() {
    if (!file_) return false;
    // fflush hands the stdio buffer to the kernel and fsync pushes it to the disk, both before the
    // rename, so the new name never points at data held only in memory.
    if (!failed_ && (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0)) Fail();
    // fclose runs even after a failure so the descriptor is freed, and an error from the close
    // also fails the commit.
    if (std::fclose(file_) != 0) Fail();
    // Cleared so that a second Commit, or the destructor, does nothing more.
    file_ = nullptr;
    if (!failed_ && failNextRename) {
        failNextRename = false;
        errno = EIO;
        Fail();
    }
    // rename replaces the target in one step, so a reader sees either the old file or the new one.
    if (!failed_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail();
    if (failed_) {
        // The target is untouched here, because the rename either never ran or failed.
        std::remove(temporary_.c_str());
        return false;
    }
    // The data is safe in the file; only a power cut could still lose the name.
    SyncFolder(target_);
    return true;
}

const char* AtomicFile::Error() const {
    return error_ != 0 ? std::strerror(error_) : "unknown error";
}

bool RemoveStaleTemporary(const std::string& path) {
    std::string relative;
    const std::string* folder = UserFolderFor(path, &relative);
    // Computes the same path AtomicFile uses for its target, but without making parent folders.
    const std::string own = folder ? ResolvePath(*folder + "/" + relative) : ResolvePath(path);
    const std::string temporary = FollowLinks(own) + ".tmp";
    struct stat info;
    // lstat with S_ISREG keeps a link or a folder of that name from being removed.
    if (lstat(temporary.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return unlink(temporary.c_str()) == 0;
}

bool WriteGameFileAtomically(const std::string& path, const void* data, size_t size) {
    AtomicFile file(path);
    // If Write fails, Commit is skipped and the destructor drops the temporary; if the constructor
    // failed, Write already returns false.
    return file.Write(data, size) && file.Commit();
}

bool GameFileHolds(const std::string& path, const void* data, size_t size) {
    // Compares against the file a save of path would replace, with a final link followed.
    FILE* file = std::fopen(FollowLinks(ResolveWritePath(path)).c_str(), "rb");
    if (!file) return false;
    const auto* want = static_cast<const unsigned char*>(data);
    unsigned char chunk[1 << 16];
    size_t at = 0;
    bool same = true;
    while (same) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) break;
        // Fails once the file runs past size or a chunk differs. Example: a 10-byte file against 8
        // bytes fails when at + got reaches 10.
        same = at + got <= size && std::memcmp(chunk, want + at, got) == 0;
        at += got;
    }
    // A file shorter than data fails here on at != size, as does a read error.
    same = same && at == size && !std::ferror(file);
    std::fclose(file);
    return same;
}

void FailNextRenameForTesting() {
    failNextRename = true;
}
