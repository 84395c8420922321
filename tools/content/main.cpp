// dunmarrow-content --out DIR [--seed N] [--contact-sheet FILE] | --icons DIR
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/codecs.h"
#include "generator.h"
#include "pictures/icon.h"
#include "preview/contact_sheet.h"

namespace {

// Exit status 2 marks bad arguments, apart from 1 for generation or write failures.
int Usage() {
    std::fprintf(stderr,
                 "usage: dunmarrow-content --out DIR [--seed N] [--contact-sheet FILE]\n"
                 "       dunmarrow-content --icons DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir, sheet, iconDir;
    content::ContentOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value; an option given last, or any unknown argument, ends in
        // Usage, and a repeated option keeps its last value.
        bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            outDir = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            char* end = nullptr;
            options.seed = std::strtoull(argv[++i], &end, 10);
            // end must reach the terminator, so trailing characters such as in 12x are rejected.
            if (!end || *end) return Usage();
        } else if (arg == "--icons" && hasValue) {
            iconDir = argv[++i];
        } else if (arg == "--contact-sheet" && hasValue) {
            sheet = argv[++i];
        } else {
            return Usage();
        }
    }
    // Icon mode refuses --out and --contact-sheet and returns without generating content.
    if (!iconDir.empty()) {
        // The desktop's icons, for share/icons/hicolor.
        if (!outDir.empty() || !sheet.empty()) return Usage();
        content::ContentOutput icons(iconDir);
        if (!content::WriteIcons("org.dunmarrow.Dunmarrow", icons)) {
            std::fprintf(stderr, "dunmarrow-content: %s\n", icons.Error().c_str());
            return 1;
        }
        return 0;
    }
    if (outDir.empty()) return Usage();
    // Timing covers generation and the optional contact sheet.
    auto start = std::chrono::steady_clock::now();
    content::ContentOutput out(outDir);
    bool ok = content::GenerateContent(options, out);
    if (!ok) {
        std::fprintf(stderr, "dunmarrow-content: %s\n", out.Error().c_str());
        return 1;
    }
    if (!sheet.empty()) {
        // The sheet path is taken relative to the working directory, not outDir.
        content::ContentOutput sheetOut(".");
        // Runs only after generation succeeded and reads from the same ContentOutput.
        if (!sheetOut.Write(sheet, formats::WritePng(content::BuildContactSheet(out)))) {
            std::fprintf(stderr, "dunmarrow-content: cannot write %s\n", sheet.c_str());
            return 1;
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Sizes are reported in units of 1024 × 1024 bytes.
    std::printf("dunmarrow-content: %zu files, %.1f MB in %s (%.1f s)\n", out.Files().size(),
                double(out.BytesWritten()) / (1024.0 * 1024.0), outDir.c_str(), seconds);
    return 0;
}
