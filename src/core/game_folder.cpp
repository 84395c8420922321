#include "core/game_folder.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/xdg_folder.h"

#ifndef DUNMARROW_INSTALLED_DATA
#define DUNMARROW_INSTALLED_DATA "../share/dunmarrow"
#endif

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return IsFolder(path);
}

}  // namespace

UserFolders XdgUserFolders() {
    UserFolders folders;
    folders.data = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    folders.config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    folders.state = XdgBaseFolder("XDG_STATE_HOME", ".local/state");
    if (folders.data.empty() || folders.config.empty() || folders.state.empty()) return {};
    folders.data += "/dunmarrow";
    folders.config += "/dunmarrow";
    folders.state += "/dunmarrow";
    return folders;
}

std::string InstalledDataFolder() {
    char executable[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return "";
    std::string folder(executable, static_cast<size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    folder += DUNMARROW_INSTALLED_DATA;
    // The game's data, not just any folder of that name.
    if (!IsFolder(folder + "/Data")) return "";
    char real[PATH_MAX];
    return realpath(folder.c_str(), real) ? real : folder;
}

bool EnterGameFolder(const std::string& gameDir, const std::string& installedData,
                     GameFolderChoice* choice, std::string* error) {
    *choice = {};
    choice->folder = gameDir;
    if (choice->folder.empty()) {
        choice->folder = installedData;
        choice->installed = !choice->folder.empty();
    }
    if (!choice->folder.empty() && chdir(choice->folder.c_str()) != 0) {
        *error = "cannot enter the game folder " + choice->folder;
        return false;
    }
    // An installed game never writes into its data, even when it could.
    if (!choice->installed && access(".", W_OK) == 0) {
        SetUserFolders({});
        return true;
    }
    const UserFolders folders = XdgUserFolders();
    if (folders.data.empty()) {
        *error = "no home folder for the saves: set HOME or XDG_DATA_HOME";
        return false;
    }
    for (const std::string* folder : {&folders.data, &folders.config, &folders.state}) {
        if (!MakeFolders(*folder)) {
            *error = "cannot create " + *folder;
            return false;
        }
    }
    SetUserFolders(folders);
    choice->userFolders = true;
    return true;
}
