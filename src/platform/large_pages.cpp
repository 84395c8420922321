#include "platform/large_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr const char* kTunable = "glibc.malloc.hugetlb";

}  // namespace

std::string LargePageTunables(const char* tunables, const std::string& thpSetting,
                              const char* preload) {
    // The kernel marks the mode in force with brackets: "always [madvise] never".
    if (thpSetting.find("[madvise]") == std::string::npos) return "";
    if (tunables && std::strstr(tunables, kTunable)) return "";
    // Under valgrind the restarted program would run outside it.
    if (preload && std::strstr(preload, "vgpreload")) return "";
    std::string value = std::string(kTunable) + "=1";
    if (tunables && tunables[0]) value = std::string(tunables) + ":" + value;
    return value;
}

void RestartWithLargePages(char** argv) {
    std::string setting;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), setting);
    const std::string tunables =
        LargePageTunables(std::getenv("GLIBC_TUNABLES"), setting, std::getenv("LD_PRELOAD"));
    if (tunables.empty() || !argv || !argv[0]) return;
    // The value names the tunable, so the restarted program does not restart again.
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Still here: the program goes on with small pages, as it would have.
}
