/*
 * Tests the game's file helpers in a scratch game folder created by ScopedGameDir. The paths are
 * relative, as the bare mkfifo and mkdir calls show. ResolvePath and ReadGameFile must find files
 * whatever the case or separators. AtomicFile and WriteGameFileAtomically write to a "<name>.tmp"
 * sibling and replace the real file only on a successful commit. Reads refuse anything that is not
 * a regular file and hold to a byte cap. RemoveStaleTemporary deletes only a leftover regular file
 * with exactly the ".tmp" name.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/bass_openal.h"
#include "support/temp_dir.h"

namespace {

// Existing folders and files are matched without regard to case, and backslashes or doubled
// slashes become single slashes. A "./" prefix is kept as given, and components that do not exist
// keep the spelling asked for.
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
    // Streaming c.asked names the failing row, since every row otherwise reports the same line.
    for (const auto& c : cases) EXPECT_EQ(ResolvePath(c.asked), c.found) << c.asked;
    std::string contents;
    // ReadGameFile resolves the same way, so this miscased name still reaches the file holding
    // "x".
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
        // While the AtomicFile is open, its output goes to the temporary, so the real file still
        // reads "old".
        EXPECT_EQ(dir.ReadFile("game.ini"), "old\n");
        // Abandoned: no commit.
    }
    EXPECT_EQ(dir.ReadFile("game.ini"), "old\n");
    EXPECT_FALSE(dir.Exists("game.ini.tmp"));

    // The forced rename failure must make the whole write fail, keep "old" and delete the
    // temporary.
    FailNextRenameForTesting();
    EXPECT_FALSE(WriteGameFileAtomically("game.ini", "lost", 4));
    EXPECT_EQ(dir.ReadFile("game.ini"), "old\n");
    EXPECT_FALSE(dir.Exists("game.ini.tmp"));

    // "GAME.INI" resolves to the existing game.ini, so that file is replaced and no second file is
    // created.
    EXPECT_TRUE(WriteGameFileAtomically("GAME.INI", "new\n", 4));
    EXPECT_EQ(dir.ReadFile("game.ini"), "new\n");
}

TEST(AtomicFile, AWriterKilledMidwayLeavesThePreviousFile) {
    ScopedGameDir dir;
    dir.WriteFile("video.ini", "FullScreen=0\n");
    // The child dies with the file still open; _exit skips destructors, so AtomicFile neither
    // commits nor removes its temporary.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile file("video.ini");
        file.Print("FullScreen=1\nWidth=");
        // Flushing pushes the partial text to disk, which proves it lands somewhere other than
        // video.ini.
        std::fflush(file.Stream());
        _exit(3);  // dies before committing, as a crash would
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Status 3 confirms the child reached _exit rather than failing earlier.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(dir.ReadFile("video.ini"), "FullScreen=0\n");
}

// A reader that blocked on a FIFO or read /dev/zero without end would hang
// the game; the watchdog turns that into a failure instead of a stuck test.
TEST(ReadGameFile, RefusesWhatIsNotARegularFileAtOnce) {
    ScopedGameDir dir;
    ASSERT_EQ(mkfifo("Music.ogg", 0600), 0);
    ASSERT_EQ(mkdir("Folder.txt", 0700), 0);
    // After 20 seconds SIGALRM ends the process by default; alarm(0) below cancels the watchdog
    // once every call has returned.
    alarm(20);
    std::string contents = "left over";
    for (const char* path : {"Music.ogg", "/dev/zero", "Folder.txt", "/dev/null"}) {
        EXPECT_FALSE(ReadGameFile(path, &contents)) << path;
        EXPECT_EQ(OpenGameFile(path, "rb"), nullptr) << path;
    }
    // Music is opened as a stream, a sound effect as a sample: both refuse.
    for (const char* path : {"Music.ogg", "/dev/zero"}) {
        // With FALSE as the memory flag, BASS takes the name as a path; a zero handle means it
        // refused.
        EXPECT_EQ(BASS_StreamCreateFile(FALSE, path, 0, 0, 0), 0u) << path;
        EXPECT_EQ(BASS_SampleLoad(FALSE, path, 0, 0, 1, 0), 0u) << path;
    }
    alarm(0);
}

// The cap is inclusive: 1000 bytes pass a cap of 1000 but fail a cap of 999, and a failed read
// leaves contents empty.
TEST(ReadGameFile, HoldsEachReadToItsCap) {
    ScopedGameDir dir;
    dir.WriteFile("Data/List.txt", std::string(1000, 'x'));
    std::string contents;
    EXPECT_TRUE(ReadGameFile("Data/List.txt", &contents, 1000));
    EXPECT_EQ(contents.size(), 1000u);
    EXPECT_FALSE(ReadGameFile("Data/List.txt", &contents, 999));
    EXPECT_TRUE(contents.empty());
}

// A player's read-only or linked settings stay as the player made them.
TEST(AtomicFile, KeepsTheModeAndWritesThroughALink) {
    ScopedGameDir dir;
    dir.WriteFile("game.ini", "100\n100\n3\n");
    // The file is read-only, yet the replacement must still carry mode 0444.
    ASSERT_EQ(chmod("game.ini", 0444), 0);
    ASSERT_TRUE(WriteGameFileAtomically("game.ini", "50\n", 3));
    struct stat info;
    ASSERT_EQ(stat("game.ini", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(dir.ReadFile("game.ini"), "50\n");

    dir.WriteFile("Settings/video.ini", "FullScreen=1\n");
    ASSERT_EQ(chmod("Settings/video.ini", 0640), 0);
    // The write must follow the link. The link stays a link, the target keeps 0640, and no
    // temporary is left beside either path.
    ASSERT_EQ(symlink("Settings/video.ini", "video.ini"), 0);
    ASSERT_TRUE(WriteGameFileAtomically("video.ini", "FullScreen=0\n", 13));
    ASSERT_EQ(lstat("video.ini", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(dir.ReadFile("Settings/video.ini"), "FullScreen=0\n");
    ASSERT_EQ(stat("Settings/video.ini", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_FALSE(dir.Exists("video.ini.tmp"));
    EXPECT_FALSE(dir.Exists("Settings/video.ini.tmp"));
}

// Only a regular file named exactly "<name>.tmp" is removed. A directory of that name is kept and
// gives false, as does a name with no temporary at all.
TEST(AtomicFile, AStaleTemporaryIsRemovedOnlyByItsOwnName) {
    ScopedGameDir dir;
    dir.WriteFile("Data/TopTen.txt.tmp", "half a list");
    dir.WriteFile("Data/TopTen.txt.tmp2", "not ours");
    ASSERT_EQ(mkdir("game.ini.tmp", 0700), 0);  // not a file the game left
    EXPECT_TRUE(RemoveStaleTemporary("Data/TopTen.txt"));
    EXPECT_FALSE(dir.Exists("Data/TopTen.txt.tmp"));
    EXPECT_TRUE(dir.Exists("Data/TopTen.txt.tmp2"));
    EXPECT_FALSE(RemoveStaleTemporary("game.ini"));
    EXPECT_TRUE(dir.Exists("game.ini.tmp"));
    EXPECT_FALSE(RemoveStaleTemporary("video.ini"));
}

}  // namespace
