// A read-only game folder with the player's files kept in user folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/data_file.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game folder as shipped, and user folders beside it that do not exist yet.
class UserFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.WriteFile("game/Data/TopTen.txt", "shipped table");
        dir.WriteFile("game/game.ini", "shipped settings");
        dir.WriteFile("game/Data/Cars/Car1.txt", "car");
        fs::current_path(dir.Path() + "/game");
        user.data = dir.Path() + "/home/data/dunmarrow";
        user.config = dir.Path() + "/home/config/dunmarrow";
        user.state = dir.Path() + "/home/state/dunmarrow";
        SetUserFolders(user);
    }
    void TearDown() override { SetUserFolders({}); }

    std::string Read(const std::string& path) {
        std::string text;
        return ReadGameFile(path, &text) ? text : "<missing>";
    }

    ScopedGameDir dir;
    UserFolders user;
};

TEST_F(UserFoldersTest, WritesLandInTheirUserFolderAndReadsPreferThem) {
    const struct {
        const char* written;  // as the game names it
        const char* folder;   // which user folder it belongs in
        const char* stored;   // the file there
    } cases[] = {
        {"Data//TopTen.txt", "data", "Data/TopTen.txt"},
        {"Data\\Profiles\\Slot1", "data", "Data/Profiles/Slot1"},
        {"./Data/Shadows/Track1.dds", "data", "Data/Shadows/Track1.dds"},
        {"game.ini", "config", "game.ini"},
        {"video.ini", "config", "video.ini"},
        {"Log.txt", "state", "Log.txt"},
        {"shot.png", "data", "shot.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string folder = c.folder == std::string("data")     ? user.data
                                   : c.folder == std::string("config") ? user.config
                                                                       : user.state;
        const std::string text = std::string("new ") + c.written;
        ASSERT_TRUE(WriteGameFileAtomically(c.written, text.data(), text.size()));
        EXPECT_EQ(Slurp(folder + "/" + c.stored), text);
        EXPECT_FALSE(fs::exists(folder + "/" + c.stored + ".tmp"));
        EXPECT_EQ(Read(c.written), text);
        EXPECT_TRUE(GameFileExists(c.written));
    }
    // The shipped files are untouched, and nothing new appeared beside them.
    EXPECT_EQ(Slurp("Data/TopTen.txt"), "shipped table");
    EXPECT_EQ(Slurp("game.ini"), "shipped settings");
    size_t shipped = 0;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        shipped += entry.is_regular_file();
    EXPECT_EQ(shipped, 3u);
}

TEST_F(UserFoldersTest, ReadsFallBackToTheGameFolderWhateverTheCase) {
    EXPECT_EQ(Read("data\\cars\\CAR1.TXT"), "car");
    EXPECT_EQ(Read("GAME.INI"), "shipped settings");
    EXPECT_EQ(Read("Data/Nothing.txt"), "<missing>");
    EXPECT_FALSE(GameFileExists("Data/Nothing.txt"));
    // The player's copy wins, found whatever case the game asks in.
    ASSERT_TRUE(WriteGameFileAtomically("Data/TopTen.txt", "mine", 4));
    EXPECT_EQ(Read("DATA/topten.TXT"), "mine");
    // Reading never makes the user folders.
    EXPECT_FALSE(fs::exists(user.config));
    EXPECT_FALSE(fs::exists(user.state));
}

TEST_F(UserFoldersTest, StreamsSavesAndRemovalsGoThroughTheUserFolders) {
    FILE* log = OpenGameFile("Log.txt", "w");
    ASSERT_NE(log, nullptr);
    std::fputs("Log started\n", log);
    std::fclose(log);
    EXPECT_EQ(Slurp(user.state + "/Log.txt"), "Log started\n");

    // The save helper makes the missing profile folder in the user folder.
    ASSERT_TRUE(WriteDataFileAtomically("Data//Profiles//Slot2", "Al"));
    EXPECT_EQ(Slurp(user.data + "/Data/Profiles/Slot2"), "Al");
    EXPECT_FALSE(fs::exists("Data/Profiles"));

    EXPECT_TRUE(RemoveGameFile("Data/Profiles/Slot2"));
    EXPECT_FALSE(GameFileExists("Data/Profiles/Slot2"));
    EXPECT_FALSE(RemoveGameFile("Data/Profiles/Slot2"));
    // Only the player's copy goes: a shipped file is not the game's to delete.
    EXPECT_FALSE(RemoveGameFile("Data/Cars/Car1.txt"));
    EXPECT_EQ(Read("Data/Cars/Car1.txt"), "car");

    // A failed save leaves neither a file nor a temporary behind.
    FailNextRenameForTesting();
    EXPECT_FALSE(WriteGameFileAtomically("video.ini", "x", 1));
    EXPECT_FALSE(fs::exists(user.config + "/video.ini"));
    EXPECT_FALSE(fs::exists(user.config + "/video.ini.tmp"));
}

TEST_F(UserFoldersTest, AbsolutePathsAndPathsOutsideTheGameFolderStayAsGiven) {
    const std::string absolute = dir.Path() + "/elsewhere.png";
    ASSERT_TRUE(WriteGameFileAtomically(absolute, "png", 3));
    EXPECT_EQ(Slurp(absolute), "png");
    ASSERT_TRUE(WriteGameFileAtomically("../beside.txt", "b", 1));
    EXPECT_EQ(Slurp(dir.Path() + "/beside.txt"), "b");
    EXPECT_FALSE(fs::exists(user.data));
}

TEST(UserFolders, WithoutThemEverythingStaysInTheGameFolder) {
    ScopedGameDir dir;
    SetUserFolders({});
    ASSERT_TRUE(WriteGameFileAtomically("game.ini", "1", 1));
    ASSERT_TRUE(WriteDataFileAtomically("Data/Profiles/Slot1", "p"));
    FILE* log = OpenGameFile("Log.txt", "w");
    ASSERT_NE(log, nullptr);
    std::fclose(log);
    EXPECT_EQ(dir.ReadFile("game.ini"), "1");
    EXPECT_EQ(dir.ReadFile("Data/Profiles/Slot1"), "p");
    EXPECT_TRUE(dir.Exists("Log.txt"));
}

}  // namespace
