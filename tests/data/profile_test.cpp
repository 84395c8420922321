/*
 * Tests profile reading, writing and slot storage in a temporary game directory. DistinctProfile
 * gives every field a value unlike its default and its neighbours, and ExpectSameProfile compares
 * all of them. Round trips through SaveProfile and LoadProfile, or FormatProfile and ParseProfile,
 * therefore catch swapped or skipped fields. Other tests pin the one-value-per-line layout, the
 * blank byte in names, empty and deleted slots, range checks that fall back to defaults, and
 * truncated or malformed files. They also check that a save which fails or is killed midway leaves
 * the previous file whole.
 */
#include "data/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "data/car_list.h"
#include "data/data_file.h"
#include "data/token_reader.h"
#include "data/track_list.h"
#include "data_test_support.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"

namespace {

// Turns a name list into strings so lists compare as a whole and print on failure.
std::vector<std::string> Names(const std::vector<Name64>& list) {
    std::vector<std::string> names;
    for (const Name64& name : list) names.emplace_back(name.View());
    return names;
}

void ExpectSameProfile(const Profile& a, const Profile& b) {
    EXPECT_EQ(a.name.View(), b.name.View());
    EXPECT_EQ(a.cameraMode, b.cameraMode);
    EXPECT_EQ(a.quickCar, b.quickCar);
    EXPECT_EQ(a.quickTrack, b.quickTrack);
    EXPECT_EQ(a.difficulty, b.difficulty);
    EXPECT_EQ(a.reserved, b.reserved);
    EXPECT_EQ(a.laps, b.laps);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.opponents, b.opponents);
    EXPECT_EQ(a.tournamentName.View(), b.tournamentName.View());
    EXPECT_EQ(a.hardMode, b.hardMode);
    // The fixed tour arrays are compared index by index, with the index streamed out so a failure
    // names the element.
    for (int i = 0; i < kTourRaceFlags; ++i) EXPECT_EQ(a.raceDone[i], b.raceDone[i]) << i;
    for (int i = 0; i < kTourPoints; ++i) EXPECT_EQ(a.points[i], b.points[i]) << i;
    for (int i = 0; i < kTourOpponents; ++i) {
        EXPECT_EQ(a.opponentNames[i].View(), b.opponentNames[i].View()) << i;
        EXPECT_EQ(a.opponentCars[i], b.opponentCars[i]) << i;
    }
    EXPECT_EQ(a.tournamentCar, b.tournamentCar);
    EXPECT_EQ(a.tournamentIndex, b.tournamentIndex);
    EXPECT_EQ(Names(a.unlockedCars), Names(b.unlockedCars));
    EXPECT_EQ(Names(a.unlockedTracks), Names(b.unlockedTracks));
    EXPECT_EQ(Names(a.unlockedTours), Names(b.unlockedTours));
    EXPECT_EQ(a.slotFile.View(), b.slotFile.View());
}

// A profile where every field differs from its default and from its neighbours,
// so a swapped or skipped field shows.
Profile DistinctProfile() {
    Profile p;
    ResetProfile(&p, "Ann Lee");
    p.cameraMode = 2;
    p.quickCar = 3;
    p.quickTrack = 4;
    p.difficulty = 2;
    p.reserved = 77;
    p.laps = 8;
    p.direction = 1;
    p.opponents = 2;
    // The literal is split because a hex escape takes every following hex digit; written as one
    // piece, the 2 would join the escape.
    p.tournamentName.Set(
        "Tour\xE0"
        "2");
    p.hardMode = 0;
    // i % 3 - 1 cycles -1, 0, 1, so neighbouring race flags differ.
    for (int i = 0; i < kTourRaceFlags; ++i) p.raceDone[i] = i % 3 - 1;
    // 8 >> i gives 8, 4, 2, 1 and then 0, so the early points differ from each other.
    for (int i = 0; i < kTourPoints; ++i) p.points[i] = 8 >> i;
    p.opponentNames[0].Set("Bob");
    p.opponentNames[1].Set("Cy");
    p.opponentNames[2].Set("Di\xE0Ko");
    p.opponentCars[0] = 5;
    p.opponentCars[1] = 6;
    p.opponentCars[2] = 7;
    p.tournamentCar = 9;
    p.tournamentIndex = 10;
    p.unlockedCars.emplace_back();
    p.unlockedCars.back().Set("Jeep");
    // Drops the first default track so the unlocked tracks also differ from a new player's.
    p.unlockedTracks.erase(p.unlockedTracks.begin());
    p.slotFile.Set("Slot2");
    return p;
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { ClearGameData(); }
    void TearDown() override { ClearGameData(); }
    ScopedGameDir dir_;
};

}  // namespace

TEST_F(ProfileTest, ResetGivesTheDefaultsOfANewPlayer) {
    Profile p;
    p.slotFile.Set("Slot4");
    p.unlockedCars.resize(9);
    // The reset must replace the nine blank cars with the two default ones, yet leave slotFile as
    // the caller set it.
    ResetProfile(&p, "Zoe");
    EXPECT_EQ(p.name, "Zoe");
    EXPECT_EQ(p.cameraMode, 1);
    EXPECT_EQ(p.difficulty, 1);
    EXPECT_EQ(p.laps, 4);
    EXPECT_EQ(p.opponents, 3);
    EXPECT_EQ(p.tournamentName, "-1");
    EXPECT_EQ(p.hardMode, 1);
    EXPECT_EQ(p.raceDone[9], -1);
    EXPECT_EQ(p.opponentNames[2], "-1");
    EXPECT_EQ(Names(p.unlockedCars), (std::vector<std::string>{"Beemer", "Mars"}));
    ASSERT_EQ(p.unlockedTracks.size(), 3u);
    // 13 bytes: the eleven of Countryside, one separator byte and the digit, so the separator is a
    // single byte.
    EXPECT_EQ(p.unlockedTracks[0].View().size(), 13u);
    EXPECT_EQ(p.unlockedTracks[0],
              "Countryside\xE0"
              "1");
    EXPECT_EQ(p.unlockedTracks[1],
              "Wild\xE0West\xE0"
              "1");
    EXPECT_EQ(p.unlockedTracks[2], "Greece");
    EXPECT_EQ(Names(p.unlockedTours), (std::vector<std::string>{"Tour\xE0"
                                                                "1"}));
    EXPECT_EQ(p.slotFile, "Slot4") << "the slot belongs to the caller";
}

TEST_F(ProfileTest, SavingAndLoadingRestoresEveryFieldAndListInOrder) {
    // Works through the global CurrentProfile because SaveProfile and LoadProfile act on it; the
    // reset in between makes the load supply every value.
    CurrentProfile = DistinctProfile();
    const Profile saved = CurrentProfile;
    ASSERT_TRUE(SaveProfile());
    ResetProfile("Someone else");
    LoadProfile("Slot2");
    ExpectSameProfile(CurrentProfile, saved);
}

TEST_F(ProfileTest, WritesTheFileOrderOneValuePerLine) {
    Profile p;
    ResetProfile(&p, "Zoe");
    p.quickCar = 5;
    p.tournamentIndex = 6;
    p.unlockedTours.clear();
    const std::string text = FormatProfile(p);
    // The expected text fixes the whole field order; the three name lists follow, each ended by
    // End, and the emptied tour list leaves a bare End.
    EXPECT_EQ(text,
              "Zoe\n1\n0\n1\n0\n4\n0\n3\n6\n-1\n1\n"
              "-1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n0\n0\n0\n0\n"
              "-1\n-1\n-1\n5\n0\n0\n0\n0\n"
              "Beemer\nMars\nEnd\nCountryside\xE0"
              "1\nWild\xE0West\xE0"
              "1\nGreece\nEnd\nEnd\n");
    Profile back;
    ResetProfile(&back, "x");
    ParseProfile(text, "test", &back);
    // An empty tour list written as a bare End reads back empty, not as a new player's default
    // tour.
    EXPECT_TRUE(back.unlockedTours.empty());
    EXPECT_EQ(back.quickCar, 5);
    EXPECT_EQ(back.tournamentIndex, 6);
}

TEST_F(ProfileTest, ANameWithBlanksIsStoredWithTheBlankByteAndReadsBackIdentically) {
    ASSERT_TRUE(NewProfile("Slot1", "Ann Marie Lee"));
    // Blanks in the typed name become kBlankByte, giving one whitespace-free token both in memory
    // and on the file's first line.
    const std::string stored = std::string("Ann") + kBlankByte + "Marie" + kBlankByte + "Lee";
    EXPECT_EQ(CurrentProfile.name.View(), stored);
    const std::string file = dir_.ReadFile("Data/Profiles/Slot1");
    EXPECT_EQ(file.substr(0, file.find('\n')), stored);
    EXPECT_EQ(PeekProfileName("Slot1"), stored);
    const Profile before = CurrentProfile;
    LoadProfile("Slot1");
    ExpectSameProfile(CurrentProfile, before);
}

TEST_F(ProfileTest, AnEmptySlotGivesDefaultsNamedPlayerAndPeeksAsMinusOne) {
    CapturedWarnings warnings;
    // A slot with no file loads defaults named Player, keeps the slot name and warns about
    // nothing.
    LoadProfile("Slot3");
    EXPECT_EQ(CurrentProfile.name, "Player");
    EXPECT_EQ(CurrentProfile.slotFile, "Slot3");
    EXPECT_EQ(CurrentProfile.unlockedCars.size(), 2u);
    EXPECT_EQ(PeekProfileName("Slot3"), "-1");
    // A file of only whitespace peeks as -1, the same as a missing file.
    dir_.WriteFile("Data/Profiles/Slot4", " \n ");
    EXPECT_EQ(PeekProfileName("Slot4"), "-1");
    EXPECT_TRUE(warnings.Lines().empty());
}

TEST_F(ProfileTest, SavingMakesAMissingProfilesFolderAndDeletingEmptiesTheSlot) {
    // The temporary directory starts without Data/Profiles, so NewProfile must create the folder
    // before it can save.
    ASSERT_FALSE(dir_.Exists("Data/Profiles"));
    ASSERT_TRUE(NewProfile("Slot5", "Kim"));
    EXPECT_EQ(PeekProfileName("Slot5"), "Kim");
    EXPECT_TRUE(DeleteProfileFile("Slot5"));
    EXPECT_EQ(PeekProfileName("Slot5"), "-1");
    // A second delete returns false because the file is already gone.
    EXPECT_FALSE(DeleteProfileFile("Slot5"));
}

TEST_F(ProfileTest, AFailedSaveKeepsThePreviousFile) {
    ASSERT_TRUE(NewProfile("Slot1", "First"));
    const std::string before = dir_.ReadFile("Data/Profiles/Slot1");
    CurrentProfile.name.Set("Second");
    CurrentProfile.laps = 6;
    std::vector<std::string> boxes;
    {
        // MessageBoxCapture collects boxes only inside this scope; ResetFailedSaveNotice clears
        // the shown-once state so earlier tests cannot hide the notice.
        MessageBoxCapture capture;
        ResetFailedSaveNotice();
        // Each call makes one save fail at its rename; two failures check both the single notice
        // and that the old file survives.
        FailNextRenameForTesting();
        EXPECT_FALSE(SaveProfile());
        FailNextRenameForTesting();
        EXPECT_FALSE(SaveProfile());
        boxes = capture.Lines();
    }
    EXPECT_EQ(dir_.ReadFile("Data/Profiles/Slot1"), before);
    // The player hears of it once, however often it fails.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Warning!: Data//Profiles//Slot1 could not be saved"),
              std::string::npos)
        << boxes[0];
    // Loading shows the file on disk is still the first save: name First and laps 4, not 6.
    LoadProfile("Slot1");
    EXPECT_EQ(CurrentProfile.name, "First");
    EXPECT_EQ(CurrentProfile.laps, 4);
}

TEST_F(ProfileTest, AWriterKilledMidwayLeavesThePreviousFileWhole) {
    ASSERT_TRUE(NewProfile("Slot1", "First"));
    const std::string before = dir_.ReadFile("Data/Profiles/Slot1");
    // A long unlock list makes the new file far larger than the limit below.
    for (int i = 0; i < 500; ++i) {
        CurrentProfile.unlockedTracks.emplace_back();
        CurrentProfile.unlockedTracks.back().Set("Track" + std::to_string(i));
    }
    // The save runs in a forked child so the process killed by the size limit is not the test
    // runner.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The kernel kills a process that writes past its file size limit.
        rlimit limit = {64, 64};
        // Soft and hard limits are both 64 bytes; the first write past them raises SIGXFSZ, whose
        // default action ends the child.
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveProfile();
        // _exit skips atexit handlers and gtest teardown, which must not run in the child; it is
        // reached only if the save survived.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was expected to die writing";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // The slot's bytes and peeked name are unchanged, so the interrupted save never wrote over the
    // slot file in place.
    EXPECT_EQ(dir_.ReadFile("Data/Profiles/Slot1"), before);
    EXPECT_EQ(PeekProfileName("Slot1"), "First");
}

TEST_F(ProfileTest, ValuesOutOfRangeFallBackToDefaults) {
    CapturedWarnings warnings;
    // Two tracks and three cars set the ranges that quickTrack, quickCar and the car indices are
    // checked against.
    TrackList.resize(2);
    CarList.resize(3);
    Profile p = DistinctProfile();
    p.difficulty = 9;
    p.direction = -2;
    p.opponents = 40;
    p.laps = 0;
    p.quickCar = 3;          // CarList has 0..2
    p.quickTrack = 1;        // fine
    p.opponentCars[0] = -1;  // "no car" is allowed for opponents
    p.opponentCars[1] = 2;
    p.opponentCars[2] = -7;
    Profile back;
    ResetProfile(&back, "x");
    ParseProfile(FormatProfile(p), "Slot", &back);
    EXPECT_EQ(back.difficulty, 1);
    EXPECT_EQ(back.direction, 0);
    EXPECT_EQ(back.opponents, 3);
    EXPECT_EQ(back.laps, 4);
    EXPECT_EQ(back.quickCar, 0);
    EXPECT_EQ(back.quickTrack, 1);
    EXPECT_EQ(back.opponentCars[0], -1);
    EXPECT_EQ(back.opponentCars[1], 2);
    // -7 is not the allowed -1, so it falls back to 0, as tournamentCar 9 does.
    EXPECT_EQ(back.opponentCars[2], 0);
    EXPECT_EQ(back.tournamentCar, 0);  // 9 is beyond the cars
    EXPECT_TRUE(warnings.Contains("quick car 3 is outside 0..2"));

    // A race of 2147483647 laps would never end.
    p = DistinctProfile();
    p.laps = 2147483647;
    ParseProfile(FormatProfile(p), "Slot", &back);
    EXPECT_EQ(back.laps, 4);
    EXPECT_TRUE(warnings.Contains("laps 2147483647 is outside 1..99"));
}

TEST_F(ProfileTest, AProfileCutShortKeepsWhatItReadAndDefaultsAfter) {
    CapturedWarnings warnings;
    const std::string whole = FormatProfile(DistinctProfile());
    // Up to and including the tournament name: name, 8 ints, tournament name.
    size_t cut = 0;
    // Moves past ten newlines; find gives each newline's offset, and the +1 starts the next search
    // just after it.
    for (int line = 0; line < 10; ++line) cut = whole.find('\n', cut) + 1;
    Profile p;
    ResetProfile(&p, "Player");
    ParseProfile(whole.substr(0, cut), "Slot1", &p);
    EXPECT_EQ(p.name.View(), std::string("Ann") + kBlankByte + "Lee");
    EXPECT_EQ(p.laps, 8);
    EXPECT_EQ(p.tournamentName,
              "Tour\xE0"
              "2");
    // hardMode comes after the cut, so it keeps the reset default 1 instead of DistinctProfile's
    // 0.
    EXPECT_EQ(p.hardMode, 1);
    EXPECT_EQ(p.unlockedCars.size(), 2u) << "the unlocks of a new player stay";
    EXPECT_TRUE(warnings.Contains("ends early"));
}

TEST_F(ProfileTest, BadNumbersAreSkippedInPlace) {
    CapturedWarnings warnings;
    std::string text = FormatProfile(DistinctProfile());
    // Replacing one line with one line keeps the line count, so a reader that skips the bad value
    // in place keeps later fields aligned.
    text.replace(text.find("\n8\n"), 3, "\nlots\n");  // the laps
    Profile p;
    ResetProfile(&p, "x");
    ParseProfile(text, "Slot1", &p);
    // The unreadable laps fall back to 4, while direction, read next, keeps its value of 1.
    EXPECT_EQ(p.laps, 4);
    EXPECT_EQ(p.direction, 1) << "the fields after it stay in place";
    EXPECT_EQ(Names(p.unlockedTours), (std::vector<std::string>{"Tour\xE0"
                                                                "1"}));
}
