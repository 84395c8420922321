/*
 * Tests cover the per-track top-ten tables held in the global TrackList: default filling from
 * AiNameList, insertion of a new time, and the text file round trip. Helpers build tracks and
 * tables directly in those globals. The fixture clears that shared game data before and after each
 * test and seeds rand with 11, so default names and times repeat from run to run. Parsing is
 * checked for unknown, duplicate and cut-off tables, and writing for tables that would read back
 * to the wrong track. Saving is checked to keep the previous file when the rename fails or the
 * process is killed by the file size limit, and to carry over tables whose track is missing from
 * the list.
 */
#include "data/top_racers.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <string>

#include "data/ai_names.h"
#include "data/token_reader.h"
#include "data_test_support.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

// Appends a TrackRecord with only its name set; its times stay at the record's defaults.
void AddTrack(const std::string& name) {
    TrackList.emplace_back();
    TrackList.back().name.Set(name);
}

// Names run Ai0 to Ai(count - 1), so all are distinct and all start with Ai.
void AddAiNames(int count) {
    for (int i = 0; i < count; ++i) {
        AiNameList.emplace_back();
        AiNameList.back().Set("Ai" + std::to_string(i));
    }
}

// Entry i at 10 + i seconds, named "Rn".
void FillTable(TrackRecord* track) {
    // Times rise from 10 to 19, so an insertion that shifts entries shows up as names one index
    // off.
    for (int i = 0; i < kTopRacersPerTrack; ++i) {
        track->topRacers[i].name.Set("R" + std::to_string(i));
        track->topRacers[i].time = 10.0f + static_cast<float>(i);
    }
}

std::string TableText(const std::string& track, const std::string& prefix) {
    std::string text = track + "\n";
    for (int i = 0; i < kTopRacersPerTrack; ++i) {
        // Each line is a name and a time: prefix A and i = 3 give "A3 33.5". The reader splits on
        // any whitespace, so this form reads the same as the writer's one token per line.
        text += prefix + std::to_string(i) + " " + std::to_string(30 + i) + ".5\n";
    }
    return text;
}

// The writer puts each token on its own line.
std::string OneTokenALine(std::string text) {
    for (char& c : text) {
        // Turning spaces into newlines gives the writer's layout, so TableText output can be
        // searched for verbatim in a saved file.
        if (c == ' ') c = '\n';
    }
    return text;
}

class TopRacersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearGameData();
        // A fixed seed makes the random default times and name choices the same on every run.
        std::srand(11);
    }
    void TearDown() override { ClearGameData(); }
};

}  // namespace

TEST_F(TopRacersTest, DefaultsAreTenDifferentAiNamesWithRisingTimes) {
    // Twelve names for ten slots per track, enough for each table to hold ten different names.
    AddAiNames(12);
    AddTrack("Greece");
    AddTrack("Desert");
    ResetTopRacers();
    for (const TrackRecord& track : TrackList) {
        std::set<std::string> names;
        for (int i = 0; i < kTopRacersPerTrack; ++i) {
            const RacerTime& entry = track.topRacers[i];
            names.insert(std::string(entry.name.View()));
            EXPECT_EQ(entry.name.View().substr(0, 2), "Ai");
            // 20 + 1.5 i - 1.4 r
            EXPECT_LE(entry.time, 20.0f + 1.5f * i + 1e-4f);
            EXPECT_GE(entry.time, 18.6f + 1.5f * i - 1e-4f);
        }
        // Ten distinct names per table: no AI name repeats within a track while enough names
        // exist.
        EXPECT_EQ(names.size(), 10u);
    }
}

TEST_F(TopRacersTest, DefaultsRepeatNamesWhenThereAreFewerThanTen) {
    AddAiNames(3);
    AiNameList.push_back(AiNameList[0]);  // a duplicate is not a fourth name
    AddTrack("Greece");
    // With three distinct names, the first three entries use each name once, and later entries
    // repeat them, so the tenth still starts with Ai.
    ResetTopRacers();
    std::set<std::string> firstThree;
    for (int i = 0; i < 3; ++i)
        firstThree.insert(std::string(TrackList[0].topRacers[i].name.View()));
    EXPECT_EQ(firstThree.size(), 3u);
    EXPECT_EQ(TrackList[0].topRacers[9].name.View().substr(0, 2), "Ai");

    AiNameList.clear();
    ResetTopRacers();  // no names at all: nameless entries, still timed
    EXPECT_TRUE(TrackList[0].topRacers[0].name.Empty());
    // Even without names, the first entry still gets a time of at least 18.6, hence over 18.
    EXPECT_GT(TrackList[0].topRacers[0].time, 18.0f);
}

TEST_F(TopRacersTest, InsertionFollowsTheStrictlyFasterRule) {
    struct Case {
        float time;
        bool recorded;
        int position;  // where the new entry lands, -1 none
    };
    // Compared with FillTable's 10 to 19 s, only a strictly faster time beats an entry. So 19.0
    // ties the tenth and is refused, and 13.0 lands after R3's 13 at index 4. Entries below the
    // new one move down one place, and the old tenth drops out.
    const Case cases[] = {
        {19.0f, false, -1},  // equal to the tenth: not recorded
        {18.99f, true, 9},   // 0.01 s faster replaces the tenth
        {5.0f, true, 0},     // faster than all: first, the old tenth is lost
        {13.0f, true, 4},    // equal to an entry goes below it
        {100.0f, false, -1},
    };
    AddTrack("Greece");
    for (const Case& c : cases) {
        FillTable(&TrackList[0]);
        // The blank in the name is stored as kBlankByte, as the check below shows.
        EXPECT_EQ(InsertRacerTime(0, "Me Too", c.time), c.recorded) << c.time;
        const RacerTime* table = TrackList[0].topRacers;
        if (c.position < 0) {
            for (int i = 0; i < kTopRacersPerTrack; ++i)
                EXPECT_EQ(table[i].name, "R" + std::to_string(i));
            continue;
        }
        EXPECT_EQ(table[c.position].name.View(), std::string("Me") + kBlankByte + "Too");
        EXPECT_EQ(table[c.position].time, c.time);
        // Entries above the new one keep their index, and those below hold the name from one index
        // up.
        for (int i = 0; i < c.position; ++i) EXPECT_EQ(table[i].name, "R" + std::to_string(i));
        for (int i = c.position + 1; i < kTopRacersPerTrack; ++i) {
            EXPECT_EQ(table[i].name, "R" + std::to_string(i - 1)) << c.time << " entry " << i;
        }
    }
    // Only track 0 exists, so index 1 and index -1 are both refused.
    EXPECT_FALSE(InsertRacerTime(1, "Nobody", 1.0f));
    EXPECT_FALSE(InsertRacerTime(-1, "Nobody", 1.0f));
}

TEST_F(TopRacersTest, SavesAndLoadsEveryTableWithSixDigits) {
    ScopedGameDir dir;
    AddTrack("Greece");
    AddTrack(
        "Wild\xE0West\xE0"
        "1");
    FillTable(&TrackList[0]);
    FillTable(&TrackList[1]);
    // A value with more than six significant digits, to check rounding on write.
    TrackList[1].topRacers[3].time = 12.3456789f;
    // 9.5 s beats every entry, so Ann Lee takes index 0 and the 12.3456789 entry moves from index
    // 3 to 4.
    InsertRacerTime(1, "Ann Lee", 9.5f);
    ASSERT_TRUE(SaveTopRacers("Data/TopTen.txt"));
    const std::string text = dir.ReadFile("Data/TopTen.txt");
    // Each name and time is on its own line, and whole times are written without a decimal point,
    // as 10 and 11.
    EXPECT_EQ(text.substr(0, 22), "Greece\nR0\n10\nR1\n11\nR2\n");
    // Six significant digits: 12.3456789 is written as 12.3457.
    EXPECT_NE(text.find("\n12.3457\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "End\n");

    for (TrackRecord& track : TrackList) {
        // Clearing every entry before the load proves the values come from the file.
        for (RacerTime& entry : track.topRacers) entry = RacerTime();
    }
    LoadTopRacers("Data/TopTen.txt");
    EXPECT_EQ(TrackList[0].topRacers[9].name, "R9");
    EXPECT_EQ(TrackList[0].topRacers[9].time, 19.0f);
    EXPECT_EQ(TrackList[1].topRacers[0].name.View(), std::string("Ann") + kBlankByte + "Lee");
    EXPECT_FLOAT_EQ(TrackList[1].topRacers[4].time, 12.3457f);
}

TEST_F(TopRacersTest, UnknownTracksAreSkippedWholeAndDuplicatesGoToTheFirst) {
    CapturedWarnings warnings;
    AddTrack("Greece");
    AddTrack("Desert");
    AddTrack("Greece");
    FillTable(&TrackList[2]);
    // The table for Gone, an unknown track, is read and discarded whole, so the reader stays in
    // step. The second Greece table overwrites the first in TrackList[0], and the Desert table
    // after End is never read.
    ParseTopRacers(TableText("Gone", "G") + TableText("Greece", "A") + TableText("Greece", "B") +
                       TableText("Desert", "D") + "End\n" + TableText("Desert", "X"),
                   "test", &TrackList);
    // B0 comes from the later Greece table, and its tenth time is 30 + 9 + .5 = 39.5.
    EXPECT_EQ(TrackList[0].topRacers[0].name, "B0");
    EXPECT_EQ(TrackList[0].topRacers[9].time, 39.5f);
    EXPECT_EQ(TrackList[1].topRacers[5].name, "D5");
    // The duplicate Greece at index 2 keeps its FillTable values: a table goes to the first track
    // with that name.
    EXPECT_EQ(TrackList[2].topRacers[0].name, "R0");
    EXPECT_TRUE(warnings.Contains("no track named \"Gone\""));
}

TEST_F(TopRacersTest, TheWriterSkipsTablesThatWouldReadBackWrong) {
    AddTrack("Greece");
    AddTrack("End");
    AddTrack("Greece");
    AddTrack("");
    FillTable(&TrackList[0]);
    FillTable(&TrackList[3]);
    TrackList[2].topRacers[0].name.Set("Shadow");
    // The second Greece table would be read back into the first Greece, so it is not written and
    // its Shadow entry never appears.
    const std::string text = FormatTopRacers(TrackList);
    EXPECT_EQ(text.find("Shadow"), std::string::npos);
    // The nameless track is written with a blank byte, so the file stays in step.
    std::vector<TrackRecord> back(TrackList.size());
    // Fresh records with the same names, plus one named by a single kBlankByte. The empty name was
    // written as that byte, so its table lands on back[4].
    for (size_t i = 0; i < back.size(); ++i) back[i].name = TrackList[i].name;
    back.emplace_back();
    back.back().name.Set(std::string(1, kBlankByte));
    ParseTopRacers(text, "test", &back);
    EXPECT_EQ(back[0].topRacers[9].name, "R9");
    EXPECT_EQ(back[4].topRacers[0].name, "R0");
}

TEST_F(TopRacersTest, AMissingFileKeepsTheDefaults) {
    ScopedGameDir dir;
    AddAiNames(10);
    AddTrack("Greece");
    ResetTopRacers();
    const std::string first(TrackList[0].topRacers[0].name.View());
    // With no file present, LoadTopRacers leaves the reset tables as they were.
    LoadTopRacers("Data/TopTen.txt");
    EXPECT_EQ(TrackList[0].topRacers[0].name.View(), first);
}

TEST_F(TopRacersTest, ATableCutOffByTheEndOfTheFileIsIgnored) {
    CapturedWarnings warnings;
    AddTrack("Greece");
    FillTable(&TrackList[0]);
    std::string text = TableText("Greece", "A");
    // Dropping the last five characters, 39.5 and its newline, leaves the tenth name without a
    // time.
    text.resize(text.size() - 5);  // the last pair loses its time
    ParseTopRacers(text, "test", &TrackList);
    // A cut-off table is ignored entirely, so even its complete first pairs do not replace R0.
    EXPECT_EQ(TrackList[0].topRacers[0].name, "R0");
    EXPECT_TRUE(warnings.Contains("ends inside the times"));
}

TEST_F(TopRacersTest, AFailedOrKilledSaveKeepsThePreviousFile) {
    ScopedGameDir dir;
    AddTrack("Greece");
    FillTable(&TrackList[0]);
    ASSERT_TRUE(SaveTopRacers("Data/TopTen.txt"));
    const std::string before = dir.ReadFile("Data/TopTen.txt");
    // Three hundred more tracks make the next save far larger than the 256-byte limit set in the
    // child below.
    for (int i = 0; i < 300; ++i) AddTrack("Track" + std::to_string(i));
    InsertRacerTime(0, "New", 1.0f);

    CapturedWarnings warnings;
    // The rename that would replace the file fails once, so the save returns false and the old
    // file is untouched.
    FailNextRenameForTesting();
    EXPECT_FALSE(SaveTopRacers("Data/TopTen.txt"));
    EXPECT_EQ(dir.ReadFile("Data/TopTen.txt"), before);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // With RLIMIT_FSIZE at 256 bytes, writing past the limit raises SIGXFSZ, whose default
        // action kills the child partway through the save.
        rlimit limit = {256, 256};
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveTopRacers("Data/TopTen.txt");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die from that signal rather than reach _exit, and the earlier file must still
    // be intact.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(dir.ReadFile("Data/TopTen.txt"), before);
}

// A track that leaves TrackList.txt (renamed, a broken list) keeps its times
// through a save, and has them again when it comes back.
TEST_F(TopRacersTest, TablesOfTracksMissingFromTheListSurviveASaveUnchanged) {
    ScopedGameDir dir;
    const std::string gone = TableText(
        "Wild\xE0West\xE0"
        "1",
        "W");
    dir.WriteFile("Data/TopTen.txt",
                  TableText("Greece", "G") + gone + TableText("Desert", "D") + "End\n");
    // Only Desert is listed, so the Greece table and the middle table belong to no known track.
    AddTrack("Desert");
    LoadTopRacers("Data/TopTen.txt");
    EXPECT_EQ(TrackList[0].topRacers[0].name, "D0");
    // The save writes the tables of unlisted tracks back as they were read, one token per line,
    // even though no listed track holds them.
    ASSERT_TRUE(SaveTopRacers("Data/TopTen.txt"));
    const std::string saved = dir.ReadFile("Data/TopTen.txt");
    EXPECT_NE(saved.find(OneTokenALine(gone)), std::string::npos) << saved;
    EXPECT_NE(saved.find(OneTokenALine(TableText("Greece", "G"))), std::string::npos) << saved;

    ClearGameData();
    AddTrack("Greece");
    AddTrack(
        "Wild\xE0West\xE0"
        "1");
    AddTrack("Desert");
    // Once the tracks are listed again, loading restores their tables; W3's time is 30 + 3 + .5 =
    // 33.5.
    LoadTopRacers("Data/TopTen.txt");
    EXPECT_EQ(TrackList[0].topRacers[9].name, "G9");
    EXPECT_EQ(TrackList[1].topRacers[3].name, "W3");
    EXPECT_EQ(TrackList[1].topRacers[3].time, 33.5f);
    EXPECT_EQ(TrackList[2].topRacers[0].name, "D0");
    // Every table is known again: none is written twice.
    ASSERT_TRUE(SaveTopRacers("Data/TopTen.txt"));
    const std::string again = dir.ReadFile("Data/TopTen.txt");
    // The first and last positions of Greece match, so the carried-over table was not written a
    // second time next to the now-listed track's table.
    EXPECT_EQ(again.find("Greece"), again.rfind("Greece"));
}
