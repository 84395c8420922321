/*
 * Tests the playlist reader and its cursor functions, LoadPlaylist appending from files, and
 * LoadAiNames. The readers stop at the first End token, so anything after it is ignored. The wrap
 * test seeds std::rand, so the shuffle it checks gives the same order on every run.
 */
#include "data/playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "data/ai_names.h"
#include "data_test_support.h"
#include "support/temp_dir.h"

namespace {

// Copies entries to std::string so whole lists compare with one EXPECT_EQ and print readably on
// failure.
std::vector<std::string> Entries(const Playlist& list) {
    std::vector<std::string> names;
    for (const Name64& entry : list.entries) names.emplace_back(entry.View());
    return names;
}

}  // namespace

TEST(Playlist, ReadsQuotedPathsUntilEnd) {
    Playlist list;
    ParsePlaylist("Name=\"Music/a.ogg\"\nName=\"Music/b.ogg\"\nEnd\nName=\"c.ogg\"", "test", &list);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"Music/a.ogg", "Music/b.ogg"}));
    EXPECT_STREQ(CurrentPlaylistEntry(list), "Music/a.ogg");
}

TEST(Playlist, AnEmptyListPlaysNothing) {
    Playlist list;
    ParsePlaylist("End", "test", &list);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(CurrentPlaylistEntry(list), nullptr);
    // With no entries, advancing reports -1 and the shuffle leaves nothing to play.
    EXPECT_EQ(AdvancePlaylist(&list), -1);
    ShufflePlaylist(&list);
    EXPECT_EQ(CurrentPlaylistEntry(list), nullptr);
}

TEST(Playlist, OneEntryRepeatsAndIsNeverShuffled) {
    Playlist list;
    ParsePlaylist("Name=\"only.ogg\" End", "test", &list);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AdvancePlaylist(&list), 0);
        EXPECT_STREQ(CurrentPlaylistEntry(list), "only.ogg");
    }
}

TEST(Playlist, WrapsToTheStartAndShufflesTheSameEntries) {
    // A fixed seed makes the shuffle at the wrap reproducible, so the check that the order changed
    // gives the same result on every run.
    std::srand(7);
    Playlist list;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        list.entries.emplace_back();
        list.entries.back().Set(name);
    }
    const std::vector<std::string> before = Entries(list);
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(AdvancePlaylist(&list), i);
        EXPECT_EQ(Entries(list), before) << "no shuffle before the end of the list";
    }
    // The sixth advance wraps to index 0 and shuffles; sorting the result afterwards shows the
    // shuffle only reordered the same six names.
    EXPECT_EQ(AdvancePlaylist(&list), 0);
    std::vector<std::string> after = Entries(list);
    EXPECT_NE(after, before) << "50 exchanges of six entries left them all in place";
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST(Playlist, LoadingAppendsAndAMissingFileChangesNothing) {
    ScopedGameDir dir;
    dir.WriteFile("Data/SoundTrack.txt", "Name=\"race.ogg\" End");
    Playlist list;
    // The doubled slash still finds Data/SoundTrack.txt; two loads append two copies, and the
    // missing menu file adds nothing and raises no error.
    LoadPlaylist("Data//SoundTrack.txt", &list);
    LoadPlaylist("Data//SoundTrack.txt", &list);
    LoadPlaylist("Data//MenuSoundTrack.txt", &list);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"race.ogg", "race.ogg"}));
}

TEST(AiNames, ReadsBareNamesUntilEnd) {
    ClearGameData();
    ScopedGameDir dir;
    // "Extra" after End must be ignored, and the non-ASCII byte inside a name keeps that name one
    // entry.
    dir.WriteFile("Data/AI Names.txt", "Bob Ann\xE0Lee\nZed End Extra");
    LoadAiNames("Data/AI Names.txt");
    ASSERT_EQ(AiNameList.size(), 3u);
    EXPECT_EQ(AiNameList[1], "Ann\xE0Lee");
    EXPECT_EQ(AiNameList[2], "Zed");
    ClearGameData();
}
