#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool failNextRename = false;
UserFolders userFolders;

bool PathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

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

bool IsWrite(const char* mode) {
    for (const char* c = mode; *c; ++c) {
        if (*c == 'w' || *c == 'a' || *c == '+') return true;
    }
    return false;
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The user folder a relative game path belongs in, with the path below it;
// nullptr for a path that stays where it is.
const std::string* UserFolderFor(const std::string& path, std::string* relative) {
    if (userFolders.data.empty()) return nullptr;
    std::string normal = Normalise(path);
    while (normal.compare(0, 2, "./") == 0) normal.erase(0, 2);
    if (normal.empty() || normal[0] == '/') return nullptr;
    for (const std::string& part : SplitComponents(normal)) {
        if (part == "..") return nullptr;  // outside the game folder: not ours to move
    }
    *relative = normal;
    if (normal.find('/') == std::string::npos) {
        if (EndsWithIgnoringCase(normal, ".ini")) return &userFolders.config;
        if (strcasecmp(normal.c_str(), "Log.txt") == 0) return &userFolders.state;
    }
    return &userFolders.data;
}

// mkdir -p of the folders above path.
void MakeParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

void SetUserFolders(const UserFolders& folders) {
    userFolders = folders;
}

std::string ResolvePath(const std::string& path) {
    std::string normal = Normalise(path);
    if (normal.empty() || PathExists(normal)) return normal;

    const bool absolute = normal[0] == '/';
    std::string resolved = absolute ? "/" : "";
    bool searching = true;  // once a component is missing, the rest is new: keep it as given
    for (const std::string& part : SplitComponents(normal)) {
        std::string candidate = resolved + part;
        std::string actual;
        if (!searching || part == "." || part == ".." || PathExists(candidate)) {
            resolved = candidate + "/";
        } else if (FindEntryIgnoringCase(resolved.empty() ? "." : resolved, part, &actual)) {
            resolved += actual + "/";
        } else {
            searching = false;
            resolved = candidate + "/";
        }
    }
    if (!resolved.empty() && resolved.back() == '/' && normal.back() != '/') resolved.pop_back();
    return resolved;
}

std::string ResolveReadPath(const std::string& path) {
    std::string relative;
    if (const std::string* folder = UserFolderFor(path, &relative)) {
        std::string own = ResolvePath(*folder + "/" + relative);
        if (PathExists(own)) return own;
    }
    return ResolvePath(path);
}

std::string ResolveWritePath(const std::string& path) {
    std::string relative;
    const std::string* folder = UserFolderFor(path, &relative);
    if (!folder) return ResolvePath(path);
    std::string own = ResolvePath(*folder + "/" + relative);
    MakeParentFolders(own);
    return own;
}

FILE* OpenGameFile(const std::string& path, const char* mode) {
    const std::string resolved = IsWrite(mode) ? ResolveWritePath(path) : ResolveReadPath(path);
    return std::fopen(resolved.c_str(), mode);
}

bool GameFileExists(const std::string& path) {
    return PathExists(ResolveReadPath(path));
}

bool RemoveGameFile(const std::string& path) {
    std::string relative;
    const std::string* folder = UserFolderFor(path, &relative);
    const std::string own = folder ? ResolvePath(*folder + "/" + relative) : ResolvePath(path);
    return std::remove(own.c_str()) == 0;
}

bool ReadGameFile(const std::string& path, std::string* contents) {
    FILE* file = OpenGameFile(path, "rb");
    if (!file) return false;
    contents->clear();
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents->append(buffer, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

AtomicFile::AtomicFile(const std::string& path) : target_(ResolveWritePath(path)) {
    temporary_ = target_ + ".tmp";
    file_ = std::fopen(temporary_.c_str(), "wb");
}

AtomicFile::~AtomicFile() {
    if (file_) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
    }
}

bool AtomicFile::Write(const void* data, size_t size) {
    if (!file_) return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return !failed_;
}

bool AtomicFile::Print(const char* format, ...) {
    if (!file_) return false;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(file_, format, args) < 0) failed_ = true;
    va_end(args);
    return !failed_;
}

bool AtomicFile::Commit() {
    if (!file_) return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (ok && failNextRename) {
        failNextRename = false;
        ok = false;
    }
    if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) std::remove(temporary_.c_str());
    return ok;
}

bool WriteGameFileAtomically(const std::string& path, const void* data, size_t size) {
    AtomicFile file(path);
    return file.Write(data, size) && file.Commit();
}

void FailNextRenameForTesting() {
    failNextRename = true;
}
