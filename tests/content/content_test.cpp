/*
 * Runs the content generator three times into sibling folders of one temporary directory, twice
 * with seed 1 and once with seed 2, and checks that seed 1 gives the same file list and identical
 * bytes both times while seed 2 changes at least one file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "generator.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file as bytes; a missing file yields an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Short music keeps the sanitizer build quick; everything else is full size.
content::ContentOptions QuickOptions(uint64_t seed) {
    content::ContentOptions options;
    options.seed = seed;
    options.musicSeconds = 4;
    return options;
}

}  // namespace

TEST(ContentTool, GivesIdenticalBytesForTheSameSeed) {
    ScopedGameDir dir;
    content::ContentOutput a(dir.Path() + "/a"), b(dir.Path() + "/b"), c(dir.Path() + "/c");
    ASSERT_TRUE(content::GenerateContent(QuickOptions(1), a)) << a.Error();
    ASSERT_TRUE(content::GenerateContent(QuickOptions(1), b)) << b.Error();
    ASSERT_TRUE(content::GenerateContent(QuickOptions(2), c)) << c.Error();
    ASSERT_EQ(a.Files(), b.Files());
    size_t differentWithOtherSeed = 0;
    for (const std::string& f : a.Files()) {
        const std::string bytes = Slurp(fs::path(a.Root()) / f);
        EXPECT_EQ(bytes, Slurp(fs::path(b.Root()) / f)) << f;
        if (bytes != Slurp(fs::path(c.Root()) / f)) ++differentWithOtherSeed;
    }
    EXPECT_TRUE(a.Files().empty() || differentWithOtherSeed > 0) << "the seed changes nothing";
}
