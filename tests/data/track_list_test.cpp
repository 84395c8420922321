/*
 * Tests check ParseTrackList and LoadTrackList, which read track records of four quoted fields,
 * Name, Track_Fwd, Track_Bck and MapTexture, in fixed order until an End token. Each field takes
 * the next token whatever it holds, so a mismatch leaves that field empty and shifts every later
 * one. End is recognised only where a Name would stand. The fixture clears the shared game data
 * around each test, since loading appends to the global TrackList that FindTrack searches.
 */
#include "data/track_list.h"

#include <gtest/gtest.h>

#include "data_test_support.h"
#include "support/temp_dir.h"

namespace {

// Fields may be split across lines or share one, since only whitespace separates tokens.
const char* const kTwoTracks =
    "Name=\"Greece\" Track_Fwd=\"greece_f.txt\" Track_Bck=\"greece_b.txt\"\n"
    "MapTexture=\"Texture/Maps/greece.jpg\"\n"
    "Name=\"Wild\xE0West\xE0"
    "1\"\nTrack_Fwd=\"west_f.txt\"\nTrack_Bck=\"west_b.txt\"\nMapTexture=\"west.jpg\"\n"
    "End\n";

class TrackListTest : public ::testing::Test {
protected:
    void SetUp() override { ClearGameData(); }
    void TearDown() override { ClearGameData(); }
};

}  // namespace

TEST_F(TrackListTest, ReadsEveryFieldOfEveryTrackInFileOrder) {
    std::vector<TrackRecord> tracks;
    ParseTrackList(kTwoTracks, "test", &tracks);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].name, "Greece");
    EXPECT_EQ(tracks[0].forwardScene, "greece_f.txt");
    EXPECT_EQ(tracks[0].backwardScene, "greece_b.txt");
    EXPECT_EQ(tracks[0].mapTextureName, "Texture/Maps/greece.jpg");
    EXPECT_EQ(tracks[1].name,
              "Wild\xE0West\xE0"
              "1");
    EXPECT_EQ(tracks[1].mapTextureName, "west.jpg");
}

TEST_F(TrackListTest, ABlankInsideQuotesShiftsEveryLaterField) {
    CapturedWarnings warnings;
    std::vector<TrackRecord> tracks;
    // The blank splits Name="Wild West" into two tokens, so each later field is compared with the
    // token meant for the field before it.
    ParseTrackList(
        "Name=\"Wild West\" Track_Fwd=\"f.txt\" Track_Bck=\"b.txt\" MapTexture=\"m.jpg\" "
        "Name=\"Greece\" Track_Fwd=\"g.txt\" Track_Bck=\"gb.txt\" MapTexture=\"gm.jpg\" End",
        "test", &tracks);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].name, "Wil");        // the first word minus its last letter
    EXPECT_EQ(tracks[0].forwardScene, "");   // West" does not match Track_Fwd
    EXPECT_EQ(tracks[0].backwardScene, "");  // Track_Fwd="f.txt" is not Track_Bck
    EXPECT_EQ(tracks[0].mapTextureName, "");
    // The second record starts at MapTexture="m.jpg" and is shifted through.
    EXPECT_EQ(tracks[1].name, "");
    EXPECT_EQ(tracks[1].forwardScene, "");
    EXPECT_EQ(tracks[1].backwardScene, "");
    EXPECT_EQ(tracks[1].mapTextureName, "");
    EXPECT_TRUE(warnings.Contains("does not match Track_Fwd"));
}

TEST_F(TrackListTest, StopsAtTheEndOfAFileWithoutEnd) {
    CapturedWarnings warnings;
    std::vector<TrackRecord> tracks;
    // The whole first record, then a second cut off after its name.
    ParseTrackList(
        "Name=\"A\" Track_Fwd=\"a\" Track_Bck=\"b\" MapTexture=\"m\" Name=\"B\" Track_Fwd=\"x\"",
        "test", &tracks);
    // The second record runs out after Track_Fwd, so it is dropped with a warning, and only the
    // first is kept.
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].name, "A");
    EXPECT_TRUE(warnings.Contains("track dropped"));

    tracks.clear();
    // A complete record with no End is still kept, but a warning says the text ended before End.
    ParseTrackList("Name=\"A\" Track_Fwd=\"a\" Track_Bck=\"b\" MapTexture=\"m\"", "test", &tracks);
    EXPECT_EQ(tracks.size(), 1u);
    EXPECT_TRUE(warnings.Contains("before the \"End\""));
}

TEST_F(TrackListTest, EndOnlyClosesTheListWhereANameWouldStand) {
    std::vector<TrackRecord> tracks;
    // End in the Track_Fwd position counts as a mismatch, not the end of the list: that field
    // stays empty and Track_Bck reads b.
    ParseTrackList("Name=\"A\" End Track_Bck=\"b\" MapTexture=\"m\" End", "test", &tracks);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].forwardScene, "");
    EXPECT_EQ(tracks[0].backwardScene, "b");
}

TEST_F(TrackListTest, LoadsThroughTheGamePathsAndAppends) {
    ScopedGameDir dir;
    dir.WriteFile("data/tracklist.txt", kTwoTracks);  // Windows names ignore case
    LoadTrackList("Data/TrackList.txt");
    // Loading twice appends the two records again, giving four.
    LoadTrackList("Data/TrackList.txt");
    ASSERT_EQ(TrackList.size(), 4u);
    EXPECT_EQ(FindTrack("Greece"), 0);   // the first of two equal names
    EXPECT_EQ(FindTrack("greece"), -1);  // names compare exactly
}

TEST_F(TrackListTest, AMissingFileLeavesTheListAsItWas) {
    ScopedGameDir dir;
    CapturedWarnings warnings;
    // With no file, nothing is added.
    LoadTrackList("Data/TrackList.txt");
    EXPECT_TRUE(TrackList.empty());
    EXPECT_TRUE(warnings.Lines().empty());  // missing lists are silent
}
