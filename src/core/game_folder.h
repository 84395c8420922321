#pragma once
// Which folder the game runs in and where its own files go. A game folder
// given on the command line, or the working folder, is used as it always was
// (settings, saves and the log inside it) while it can be written. An
// installed game reads its data next to the executable and, like a read-only
// game folder, keeps the player's files in the XDG folders.

#include <string>

#include "platform/files.h"

// $XDG_DATA_HOME, $XDG_CONFIG_HOME and $XDG_STATE_HOME (each with the usual
// default under $HOME) with "dunmarrow" appended; all empty without a home.
UserFolders XdgUserFolders();

// The data folder of an installed game, beside the executable in the
// installed layout; empty when the executable is not installed that way.
std::string InstalledDataFolder();

struct GameFolderChoice {
    std::string folder;        // the game folder, now the working folder
    bool installed = false;    // found beside the executable
    bool userFolders = false;  // the player's files go to the XDG folders
};

// Enters the game folder (gameDir when given, else installedData when not
// empty, else the working folder) and sets the user folders up, making them on
// first start. False with a message when either fails.
bool EnterGameFolder(const std::string& gameDir, const std::string& installedData,
                     GameFolderChoice* choice, std::string* error);
