#pragma once
// Mesa's software renderer keeps every texture and vertex buffer in big blocks
// of plain memory. Where the kernel hands out transparent huge pages only on
// request, each 4 KB page of those blocks faults on its own: about a quarter
// of a track's load on a virtual machine. glibc's malloc asks for huge pages
// when its tunable says so, and it reads tunables only at start-up, so the
// game starts itself once more with the tunable set.

#include <string>

// The GLIBC_TUNABLES value to restart with, or "" when a restart would gain
// nothing: the kernel's setting is not "madvise", the player already chose a
// value, or a tool that follows the program (valgrind) preloads itself.
std::string LargePageTunables(const char* tunables, const std::string& thpSetting,
                              const char* preload);

// Restarts the program with huge pages asked for when that helps; returns only
// when it does not restart (or the restart fails, which changes nothing).
void RestartWithLargePages(char** argv);
