/*
 * Decides which folder the game runs in and where the player's own files go. EnterGameFolder picks
 * the folder from the command line, else the installed data that InstalledDataFolder finds, else
 * the working folder, and enters it. It then either keeps the player's files in that folder,
 * clearing the user folders, or builds them under the XDG folders through XdgUserFolders and hands
 * them to SetUserFolders. Every failure comes back as false with a message in *error.
 */
#include "core/game_folder.h"

#include "platform/folders.h"
#include "platform/xdg_folder.h"

#ifndef DUNMARROW_INSTALLED_DATA
// Taken relative to the executable's folder; a build may define another layout instead.
#define DUNMARROW_INSTALLED_DATA "../share/dunmarrow"
#endif

UserFolders XdgUserFolders() {
    UserFolders folders;
    folders.data = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    folders.config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    folders.state = XdgBaseFolder("XDG_STATE_HOME", ".local/state");
    // One empty base means no home was found, so the whole set is cleared and a caller need test
    // only data.
    if (folders.data.empty() || folders.config.empty() || folders.state.empty()) return {};
    folders.data += "/dunmarrow";
    folders.config += "/dunmarrow";
    folders.state += "/dunmarrow";
    return folders;
}

std::string InstalledDataFolder() {
    const std::string executableFolder = ExecutableFolder();
    if (executableFolder.empty()) return "";
    const std::string folder = executableFolder + DUNMARROW_INSTALLED_DATA;
    // The game's data, not just any folder of that name.
    if (!IsFolder(folder + "/Data")) return "";
    return CanonicalPath(folder);
}

bool EnterGameFolder(const std::string& gameDir, const std::string& installedData,
                     GameFolderChoice* choice, std::string* error) {
    *choice = {};
    choice->folder = gameDir;
    if (choice->folder.empty()) {
        choice->folder = installedData;
        choice->installed = !choice->folder.empty();
    }
    // An empty folder here means neither a game folder nor installed data was given, so the
    // working folder is left as it is.
    if (!choice->folder.empty() && !EnterFolder(choice->folder)) {
        *error = "cannot enter the game folder " + choice->folder;
        return false;
    }
    // An installed game never writes into its data, even when it could.
    if (!choice->installed && FolderWritable(".")) {
        SetUserFolders({});
        return true;
    }
    const UserFolders folders = XdgUserFolders();
    if (folders.data.empty()) {
        *error = "no home folder for the saves: set HOME or XDG_DATA_HOME";
        return false;
    }
    // Made in this fixed order; the first one that cannot be made stops the start and is named in
    // the message.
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
