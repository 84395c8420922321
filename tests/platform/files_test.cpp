#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

TEST(ResolvePath, FindsFilesWhateverTheSeparatorsAndCase) {
    ScopedGameDir dir;
    dir.WriteFile("Data/GUI/FontWidth.ini", "x");
    dir.WriteFile("Sound/Events/beep01.ogg", "x");
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        {"Data//GUI//FontWidth.ini", "Data/GUI/FontWidth.ini"},
        {"Data\\GUI\\FontWidth.ini", "Data/GUI/FontWidth.ini"},
        {"data\\gui\\fontwidth.INI", "Data/GUI/FontWidth.ini"},
        {"Sound//events//BEEP01.ogg", "Sound/Events/beep01.ogg"},
        {"./Data/GUI/FontWidth.ini", "./Data/GUI/FontWidth.ini"},
        // A file that does not exist yet lands in the folder that does.
        {"DATA\\gui\\New.txt", "Data/GUI/New.txt"},
        {"Missing\\Folder\\x.txt", "Missing/Folder/x.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolvePath(c.asked), c.found) << c.asked;
    std::string contents;
    EXPECT_TRUE(ReadGameFile("DATA/Gui/fontWIDTH.ini", &contents));
    EXPECT_EQ(contents, "x");
}

TEST(AtomicFile, ReplacesTheFileOnlyOnCommit) {
    ScopedGameDir dir;
    dir.WriteFile("game.ini", "old\n");
    {
        AtomicFile file("game.ini");
        ASSERT_TRUE(file.IsOpen());
        file.Print("new %d\n", 1);
        EXPECT_EQ(dir.ReadFile("game.ini"), "old\n");
        // Abandoned: no commit.
    }
    EXPECT_EQ(dir.ReadFile("game.ini"), "old\n");
    EXPECT_FALSE(dir.Exists("game.ini.tmp"));

    FailNextRenameForTesting();
    EXPECT_FALSE(WriteGameFileAtomically("game.ini", "lost", 4));
    EXPECT_EQ(dir.ReadFile("game.ini"), "old\n");
    EXPECT_FALSE(dir.Exists("game.ini.tmp"));

    EXPECT_TRUE(WriteGameFileAtomically("GAME.INI", "new\n", 4));
    EXPECT_EQ(dir.ReadFile("game.ini"), "new\n");
}

TEST(AtomicFile, AWriterKilledMidwayLeavesThePreviousFile) {
    ScopedGameDir dir;
    dir.WriteFile("video.ini", "FullScreen=0\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile file("video.ini");
        file.Print("FullScreen=1\nWidth=");
        std::fflush(file.Stream());
        _exit(3);  // dies before committing, as a crash would
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(dir.ReadFile("video.ini"), "FullScreen=0\n");
}

}  // namespace
