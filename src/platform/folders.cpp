/*
 * Wraps POSIX calls for the working folder, folder checks and creation, the executable's location
 * and canonical paths. On failure each gives an empty string, false or the path it was given, and
 * leaves errno to the caller.
 */
#include "platform/folders.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string CurrentFolder() {
    char here[PATH_MAX];
    // A working folder longer than the PATH_MAX buffer makes getcwd fail, which gives an empty
    // string.
    return getcwd(here, sizeof here) ? std::string(here) : std::string();
}

bool EnterFolder(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MakeFolders(const std::string& path) {
    // Unlike the parent-making in files.cpp, this also makes the last component: the loop runs one
    // more time with slash at npos, and substr then takes the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // Checked at the end, because EEXIST is also accepted when a file of that name is in the way.
    return IsFolder(path);
}

bool FolderWritable(const std::string& folder) {
    return access(folder.c_str(), W_OK) == 0;
}

std::string ExecutableFolder() {
    char executable[PATH_MAX];
    // One byte of the buffer is held back, since readlink does not add a terminator.
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return "";
    std::string folder(executable, static_cast<size_t>(length));
    // Keeps the trailing '/'.
    folder.erase(folder.rfind('/') + 1);
    return folder;
}

std::string CanonicalPath(const std::string& path) {
    char real[PATH_MAX];
    // realpath fails for a missing path, so the path comes back unchanged.
    return realpath(path.c_str(), real) ? std::string(real) : path;
}
