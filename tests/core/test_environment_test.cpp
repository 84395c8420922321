#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Test discovery once passed on only the first of these, so the leak check ran
// without its suppressions and options; every one must reach every test.
TEST(TestEnvironment, EveryVariableOfTheBuildReachesTheTests) {
    for (const char* name : {"DUNMARROW_TEST_TMP", "XDG_CACHE_HOME", "LSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_FALSE(std::string(value).empty()) << name;
    }
    const std::string lsan = std::getenv("LSAN_OPTIONS");
    EXPECT_NE(lsan.find("suppressions="), std::string::npos) << lsan;
    EXPECT_NE(lsan.find("use_tls=0"), std::string::npos) << lsan;
}

}  // namespace
