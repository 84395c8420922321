// dunmarrow-content --out DIR [--seed N] [--contact-sheet FILE]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/codecs.h"
#include "generator.h"
#include "preview/contact_sheet.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: dunmarrow-content --out DIR [--seed N] [--contact-sheet FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir, sheet;
    content::ContentOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            outDir = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            char* end = nullptr;
            options.seed = std::strtoull(argv[++i], &end, 10);
            if (!end || *end) return Usage();
        } else if (arg == "--contact-sheet" && hasValue) {
            sheet = argv[++i];
        } else {
            return Usage();
        }
    }
    if (outDir.empty()) return Usage();
    auto start = std::chrono::steady_clock::now();
    content::ContentOutput out(outDir);
    bool ok = content::GenerateContent(options, out);
    if (!ok) {
        std::fprintf(stderr, "dunmarrow-content: %s\n", out.Error().c_str());
        return 1;
    }
    if (!sheet.empty()) {
        content::ContentOutput sheetOut(".");
        if (!sheetOut.Write(sheet, formats::WritePng(content::BuildContactSheet(out)))) {
            std::fprintf(stderr, "dunmarrow-content: cannot write %s\n", sheet.c_str());
            return 1;
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("dunmarrow-content: %zu files, %.1f MB in %s (%.1f s)\n", out.Files().size(),
                double(out.BytesWritten()) / (1024.0 * 1024.0), outDir.c_str(), seconds);
    return 0;
}
