/*
 * Resolves an XDG base folder from the environment, taking only an absolute path from the variable
 * or from HOME.
 */
#include "platform/xdg_folder.h"

#include <cstdlib>

std::string XdgBaseFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return "";
    return std::string(home) + "/" + fallback;
}
