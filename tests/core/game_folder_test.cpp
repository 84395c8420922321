// Choosing the game folder and where the player's files go.
#include "core/game_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test.
class ScopedEnv {
public:
    // Saves the old value, if any, before setting or, for a null value, unsetting; the destructor
    // restores it. name_ keeps only the pointer, so the name must outlive the object, as the
    // literals passed here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    // Empty means the variable was unset before, so the destructor unsets it again.
    std::optional<std::string> old_;
};

// Each XDG variable counts only when absolute, otherwise HOME plus the standard suffix stands in;
// without a usable HOME, any folder left without an absolute variable empties the whole result.
TEST(XdgUserFolders, FollowTheVariablesOrTheirDefaultsUnderHome) {
    const struct {
        const char* home;
        const char* data;
        const char* config;
        const char* state;
        UserFolders expected;
    } cases[] = {
        {"/h",
         nullptr,
         nullptr,
         nullptr,
         {"/h/.local/share/dunmarrow", "/h/.config/dunmarrow", "/h/.local/state/dunmarrow"}},
        {"/h", "/d", "/c", "/s", {"/d/dunmarrow", "/c/dunmarrow", "/s/dunmarrow"}},
        // Relative values are invalid and ignored.
        {"/h",
         "d",
         "",
         "s",
         {"/h/.local/share/dunmarrow", "/h/.config/dunmarrow", "/h/.local/state/dunmarrow"}},
        {nullptr, "/d", "/c", "/s", {"/d/dunmarrow", "/c/dunmarrow", "/s/dunmarrow"}},
        // Nowhere to keep saves at all.
        {nullptr, "/d", nullptr, "/s", {}},
        {"relative", nullptr, nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(no home)");
        // Declared inside the loop, so every variable is restored before the next case sets its
        // own.
        ScopedEnv home("HOME", c.home), data("XDG_DATA_HOME", c.data),
            config("XDG_CONFIG_HOME", c.config), state("XDG_STATE_HOME", c.state);
        const UserFolders folders = XdgUserFolders();
        EXPECT_EQ(folders.data, c.expected.data);
        EXPECT_EQ(folders.config, c.expected.config);
        EXPECT_EQ(folders.state, c.expected.state);
    }
}

class GameFolderTest : public ::testing::Test {
protected:
    // Two game folders with different track lists tell apart which one data is read from, and the
    // working folder starts somewhere unrelated to both.
    void SetUp() override {
        dir.WriteFile("share/dunmarrow/Data/TrackList.txt", "tracks");
        dir.WriteFile("mygame/Data/TrackList.txt", "mine");
        fs::create_directories(dir.Path() + "/elsewhere");
        fs::current_path(dir.Path() + "/elsewhere");
    }
    // Clears the user folders EnterGameFolder set, so later tests write into the working folder
    // again.
    void TearDown() override { SetUserFolders({}); }

    std::string Here() const { return fs::current_path().string(); }

    ScopedGameDir dir;
    // HOME points nowhere real and the XDG variables into the temporary folder; dir is declared
    // first, so its path exists when these are built.
    ScopedEnv home{"HOME", "/nonexistent"};
    ScopedEnv data{"XDG_DATA_HOME", (dir.Path() + "/xdg/data").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() + "/xdg/config").c_str()};
    ScopedEnv state{"XDG_STATE_HOME", (dir.Path() + "/xdg/state").c_str()};
    GameFolderChoice choice;
    std::string error;
};

TEST_F(GameFolderTest, AnInstalledGameReadsItsDataAndKeepsThePlayersFilesInXdgFolders) {
    const std::string installed = dir.Path() + "/share/dunmarrow";
    // No folder given, so the installed copy is entered and its user folders are used.
    ASSERT_TRUE(EnterGameFolder("", installed, &choice, &error)) << error;
    EXPECT_TRUE(choice.installed);
    EXPECT_TRUE(choice.userFolders);
    EXPECT_EQ(Here(), installed);
    // Made on first start, even before anything is saved.
    for (const char* folder :
         {"/xdg/data/dunmarrow", "/xdg/config/dunmarrow", "/xdg/state/dunmarrow"}) {
        EXPECT_TRUE(fs::is_directory(dir.Path() + folder)) << folder;
    }
    ASSERT_TRUE(WriteGameFileAtomically("game.ini", "1", 1));
    EXPECT_TRUE(fs::exists(dir.Path() + "/xdg/config/dunmarrow/game.ini"));
    EXPECT_FALSE(fs::exists(installed + "/game.ini")) << "an installed game writes no data";
    std::string text;
    // Data paths still resolve against the installed folder, hence its "tracks".
    ASSERT_TRUE(ReadGameFile("Data/TrackList.txt", &text));
    EXPECT_EQ(text, "tracks");
}

TEST_F(GameFolderTest, AGivenOrWorkingGameFolderKeepsEverythingInside) {
    const std::string mine = dir.Path() + "/mygame";
    // --game-dir wins over an installed copy.
    ASSERT_TRUE(EnterGameFolder(mine, dir.Path() + "/share/dunmarrow", &choice, &error)) << error;
    EXPECT_FALSE(choice.installed);
    EXPECT_FALSE(choice.userFolders);
    EXPECT_EQ(Here(), mine);
    ASSERT_TRUE(WriteGameFileAtomically("game.ini", "1", 1));
    EXPECT_TRUE(fs::exists(mine + "/game.ini"));
    EXPECT_FALSE(fs::exists(dir.Path() + "/xdg"));

    // Not installed, no folder given: the working folder, as scripts start it.
    ASSERT_TRUE(EnterGameFolder("", "", &choice, &error)) << error;
    EXPECT_FALSE(choice.userFolders);
    EXPECT_EQ(Here(), mine);
}

TEST_F(GameFolderTest, FailuresSayWhatIsWrong) {
    EXPECT_FALSE(EnterGameFolder(dir.Path() + "/missing", "", &choice, &error));
    EXPECT_NE(error.find("cannot enter the game folder"), std::string::npos) << error;

    // A file where the user folder should be.
    dir.WriteFile("xdg/state", "not a folder");
    // A file at xdg/state blocks creating the state folder under it, and the error names the full
    // path.
    EXPECT_FALSE(EnterGameFolder("", dir.Path() + "/share/dunmarrow", &choice, &error));
    EXPECT_NE(error.find("cannot create " + dir.Path() + "/xdg/state/dunmarrow"), std::string::npos)
        << error;

    // With both HOME and XDG_DATA_HOME unset, no data folder can be found for the installed game.
    ScopedEnv noHome("HOME", nullptr), noData("XDG_DATA_HOME", nullptr);
    EXPECT_FALSE(EnterGameFolder("", dir.Path() + "/share/dunmarrow", &choice, &error));
    EXPECT_NE(error.find("set HOME or XDG_DATA_HOME"), std::string::npos) << error;
}

TEST(InstalledDataFolder, IsNoneForABuiltProgram) {
    // The test programs are not installed: no share/dunmarrow beside them.
    EXPECT_EQ(InstalledDataFolder(), "");
}

}  // namespace
