#pragma once
// The process's folders: where it runs, where its executable lives, and the
// folder checks the game makes before it reads or writes there.

#include <string>

// The working folder; empty when it cannot be had.
std::string CurrentFolder();
// Makes path the working folder; false when it cannot be entered.
bool EnterFolder(const std::string& path);

bool IsFolder(const std::string& path);
bool IsRegularFile(const std::string& path);
// Makes an absolute path and its missing parents (mode 0700, private to the
// player); true when path is a folder at the end.
bool MakeFolders(const std::string& path);
// True when the process may write into the folder.
bool FolderWritable(const std::string& folder);

// The running executable's folder, ending in '/'; empty when it is unknown.
std::string ExecutableFolder();
// The canonical absolute form of an existing path; the path itself when it has none.
std::string CanonicalPath(const std::string& path);
