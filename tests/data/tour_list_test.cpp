/*
 * Tests check ParseTourList and LoadTourList, which read tournaments. Each tournament is a header
 * with name, laps, difficulty and Num_Tracks, then three lists each closed by End, then one race
 * line per track, and a final End closes the file. Race and Tour build that text. The cases cover
 * track counts from zero to more than ten, negative counts, out-of-range difficulties and
 * tournaments cut off by the end of the text. FindTour is checked for exact name matches in the
 * global TourList.
 */
#include "data/tour_list.h"

#include <gtest/gtest.h>

#include <string>

#include "data_test_support.h"
#include "support/temp_dir.h"

namespace {

// One race line; the track name is quoted, so it must not contain a blank.
std::string Race(const std::string& track, int direction, int laps, int difficulty) {
    return "TrackName=\"" + track + "\" Direction=" + std::to_string(direction) +
           " Laps=" + std::to_string(laps) + " Difficulty=" + std::to_string(difficulty) + "\n";
}

// unlocks holds the three End-closed lists, and racesWritten may differ from count. Race i uses
// track Ti, direction i % 2, 2 + i laps and difficulty i % 3.
std::string Tour(const std::string& name, int count, const std::string& unlocks, int racesWritten) {
    std::string text = "Name=\"" + name +
                       "\" Laps=3 Difficulty=1 Num_Tracks=" + std::to_string(count) + "\n" +
                       unlocks + "\n";
    for (int i = 0; i < racesWritten; ++i)
        text += Race("T" + std::to_string(i), i % 2, 2 + i, i % 3);
    return text;
}

}  // namespace

TEST(TourList, ReadsHeaderUnlockListsAndRaces) {
    std::vector<TourRecord> tours;
    // The lists after the header hold unlocked cars, tracks and tours in that order; here the
    // tours list is empty.
    ParseTourList(
        "Name=\"Tour\xE0"
        "1\" Laps=3 Difficulty=2 Num_Tracks=2\n"
        "Jeep Truck End\n"
        "Wild\xE0West\xE0"
        "2 End\n"
        "End\n" +
            Race("Greece", 1, 4, 0) + Race("Desert", 0, 5, 2) + "End\n",
        "test", &tours);
    ASSERT_EQ(tours.size(), 1u);
    const TourRecord& tour = tours[0];
    EXPECT_EQ(tour.name,
              "Tour\xE0"
              "1");
    EXPECT_EQ(tour.laps, 3);
    EXPECT_EQ(tour.difficulty, 2);
    EXPECT_EQ(tour.trackCount, 2);
    ASSERT_EQ(tour.unlockedCars.size(), 2u);
    EXPECT_EQ(tour.unlockedCars[0], "Jeep");
    EXPECT_EQ(tour.unlockedCars[1], "Truck");
    ASSERT_EQ(tour.unlockedTracks.size(), 1u);
    EXPECT_EQ(tour.unlockedTracks[0],
              "Wild\xE0West\xE0"
              "2");
    EXPECT_TRUE(tour.unlockedTours.empty());
    EXPECT_EQ(tour.races[0].trackName, "Greece");
    EXPECT_EQ(tour.races[0].direction, 1);
    EXPECT_EQ(tour.races[0].laps, 4);
    EXPECT_EQ(tour.races[1].trackName, "Desert");
    EXPECT_EQ(tour.races[1].direction, 0);
    EXPECT_EQ(tour.races[1].difficulty, 2);
}

TEST(TourList, TrackCountsFromNoneToTenFillThatManySlots) {
    // Counts 0, 1 and 10 each read exactly that many races, and tournament B after them is still
    // read in step.
    for (int count : {0, 1, 10}) {
        std::vector<TourRecord> tours;
        ParseTourList(
            Tour("A", count, "End End End", count) + Tour("B", 1, "End End End", 1) + "End", "test",
            &tours);
        ASSERT_EQ(tours.size(), 2u) << count;
        EXPECT_EQ(tours[0].trackCount, count);
        if (count > 0) {
            EXPECT_EQ(tours[0].races[count - 1].trackName, "T" + std::to_string(count - 1));
        }
        EXPECT_EQ(tours[1].name, "B") << "the next tournament is read in step";
    }
}

TEST(TourList, MoreThanTenRacesKeepsTenAndStaysInStep) {
    CapturedWarnings warnings;
    std::vector<TourRecord> tours;
    // Twelve races against a limit of ten: ten are kept and the other two are read past, so B's
    // header comes next.
    ParseTourList(Tour("A", 12, "End End End", 12) + Tour("B", 1, "End End End", 1) + "End", "test",
                  &tours);
    ASSERT_EQ(tours.size(), 2u);
    EXPECT_EQ(tours[0].trackCount, 10);
    EXPECT_EQ(tours[0].races[9].trackName, "T9");
    EXPECT_EQ(tours[1].name, "B");
    EXPECT_EQ(tours[1].races[0].trackName, "T0");
    EXPECT_TRUE(warnings.Contains("Num_Tracks 12 is more than 10"));
}

TEST(TourList, ANegativeTrackCountMeansNoRaces) {
    CapturedWarnings warnings;
    std::vector<TourRecord> tours;
    // A count of -4 is stored as 0, with a warning.
    ParseTourList(Tour("A", -4, "End End End", 0) + "End", "test", &tours);
    ASSERT_EQ(tours.size(), 1u);
    EXPECT_EQ(tours[0].trackCount, 0);
    EXPECT_TRUE(warnings.Contains("negative"));
}

TEST(TourList, DifficultiesOutsideTheThreeLevelsAreBroughtIntoRange) {
    CapturedWarnings warnings;
    std::vector<TourRecord> tours;
    // Tournament difficulty 7 is brought down to 2 and race difficulty -1 up to 0, with one
    // warning each.
    ParseTourList(
        "Name=\"A\" Laps=3 Difficulty=7 Num_Tracks=1 End End End " + Race("G", 1, 2, -1) + "End",
        "test", &tours);
    ASSERT_EQ(tours.size(), 1u);
    EXPECT_EQ(tours[0].difficulty, 2);
    EXPECT_EQ(tours[0].races[0].difficulty, 0);
    EXPECT_EQ(warnings.Lines().size(), 2u);
}

TEST(TourList, ATournamentCutOffByTheEndOfTheFileIsDropped) {
    CapturedWarnings warnings;
    // Three early endings: B missing one of its two races, B's unlock lists ending partway, and
    // B's header cut short. Each time only A is kept.
    for (const std::string& text :
         {Tour("A", 1, "End End End", 1) + Tour("B", 2, "End End End", 1),
          Tour("A", 1, "End End End", 1) + "Name=\"B\" Laps=3 Difficulty=1 Num_Tracks=1 x y End",
          Tour("A", 1, "End End End", 1) + "Name=\"B\" Laps=3"}) {
        std::vector<TourRecord> tours;
        ParseTourList(text, "test", &tours);
        ASSERT_EQ(tours.size(), 1u) << text;
        EXPECT_EQ(tours[0].name, "A");
    }
    EXPECT_TRUE(warnings.Contains("tournament dropped"));
}

TEST(TourList, LoadsFromTheGameFolderAndFindsByExactName) {
    TourList.clear();
    ScopedGameDir dir;
    dir.WriteFile("Data/TourList.txt", Tour("Tour\xE0"
                                            "1",
                                            1, "End End End", 1) +
                                           "End");
    LoadTourList("Data/TourList.txt");
    // Loading appends to TourList, and a missing file adds nothing.
    LoadTourList("Data/Missing.txt");
    ASSERT_EQ(TourList.size(), 1u);
    EXPECT_EQ(FindTour("Tour\xE0"
                       "1"),
              0);
    // A name that differs from the stored one, here by a space, is not found, and FindTour returns
    // -1.
    EXPECT_EQ(FindTour("Tour 1"), -1);
    TourList.clear();
}
