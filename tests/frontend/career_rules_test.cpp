// The career's rules on their own: opponent cars, tournament points, the
// standings order, the unlock search and the random index.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "data/profile.h"
#include "data/tour_list.h"
#include "frontend/career.h"

namespace {

// For each opponent count, 50 seeds give players on various cars. Slots past the count must be -1;
// the rest must be cars in range that differ from each other and from the player's car.
TEST(CareerRules, QuickRaceOpponentCarsAreMinusOneBeyondTheCountAndAllDifferent) {
    struct Case {
        int opponents, carCount;
    };
    for (const Case c : {Case{0, 6}, Case{1, 6}, Case{2, 6}, Case{3, 6}, Case{3, 4}}) {
        for (unsigned seed = 1; seed <= 50; ++seed) {
            std::srand(seed);
            // The player's car follows the seed, so every car in the list takes its turn as the
            // one to avoid.
            const int player = static_cast<int>(seed % static_cast<unsigned>(c.carCount));
            // 7 is outside every carCount used here, so a slot the draw leaves unwritten fails the
            // checks.
            int cars[3] = {7, 7, 7};
            DrawOpponentCars(player, c.opponents, c.carCount, cars);
            std::set<int> seen = {player};
            for (int k = 1; k <= 3; ++k) {
                if (k > c.opponents) {
                    EXPECT_EQ(cars[k - 1], -1) << "opponents " << c.opponents << " slot " << k;
                } else {
                    EXPECT_GE(cars[k - 1], 0);
                    EXPECT_LT(cars[k - 1], c.carCount);
                    EXPECT_TRUE(seen.insert(cars[k - 1]).second)
                        << "car " << cars[k - 1] << " twice, seed " << seed;
                }
            }
        }
    }
}

TEST(CareerRules, TooFewCarsForDistinctOpponentsStillGivesEveryOpponentACar) {
    std::srand(3);
    // Left uninitialised: each of the three slots must be written for its checks to pass.
    int cars[3];
    DrawOpponentCars(0, 3, 2, cars);  // two cars for four racers: repeats, no hang
    for (int car : cars) {
        EXPECT_GE(car, 0);
        EXPECT_LT(car, 2);
    }
}

// The player takes 8, 4, 2 or 1 by place, and the opponents take the rest in an order set by k.
// For example, place 2 with k 1 gives the player 4, then opponent 1 gets 8, opponent 3 gets 2 and
// opponent 2 gets 1.
TEST(CareerRules, PlacesEarnEightFourTwoOneWithOpponentsRankedByK) {
    struct Case {
        int place, k;
        int expected[4];  // player, opponents 1..3
    };
    const Case cases[] = {
        {1, 2, {8, 2, 4, 1}},  // opponent 2, then 1, then 3
        {1, 1, {8, 4, 1, 2}},  // opponent 1, then 3, then 2
        {1, 3, {8, 1, 2, 4}},  // opponent 3, then 2, then 1
        {2, 1, {4, 8, 1, 2}}, {3, 2, {2, 4, 8, 1}}, {4, 3, {1, 2, 4, 8}}, {4, 1, {1, 8, 2, 4}},
    };
    for (const Case& c : cases) {
        int points[4] = {};
        AwardTourPoints(c.place, c.k, points);
        EXPECT_EQ(std::vector<int>(points, points + 4),
                  std::vector<int>(c.expected, c.expected + 4))
            << "place " << c.place << " k " << c.k;
    }
    // Points are added, not set: 8+8, 4+2, 2+4, 1+1.
    int running[4] = {8, 4, 2, 1};
    AwardTourPoints(1, 2, running);
    EXPECT_EQ(std::vector<int>(running, running + 4), (std::vector<int>{16, 6, 6, 2}))
        << "points add up over the races";
}

// The order lists indices by descending points, and ties do not keep their input order.
TEST(CareerRules, StandingsSortByExchangeNotStably) {
    struct Case {
        int points[4];
        int order[4];
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 1, 2, 3}},
        {{1, 2, 4, 8}, {3, 2, 1, 0}},
        {{8, 4, 2, 1}, {0, 1, 2, 3}},
        // The exchange with entry 2 moves opponent 1 ahead of the tied player.
        {{1, 1, 2, 0}, {2, 1, 0, 3}},
        {{2, 4, 4, 1}, {1, 2, 0, 3}},
        {{5, 5, 5, 9}, {3, 1, 2, 0}},
    };
    // In {5, 5, 5, 9}, the three tied at 5 come out 1, 2, 0, with the player behind both tied
    // opponents.
    for (const Case& c : cases) {
        int order[4];
        SortStandings(c.points, order);
        EXPECT_EQ(std::vector<int>(order, order + 4), std::vector<int>(c.order, c.order + 4))
            << c.points[0] << " " << c.points[1] << " " << c.points[2] << " " << c.points[3];
    }
}

// A tie with the best opponent still wins; any single opponent ahead loses.
TEST(CareerRules, ATournamentIsWonWithAtLeastAsManyPointsAsEachOpponent) {
    const int tie[4] = {10, 10, 3, 2};
    const int behind[4] = {10, 3, 11, 2};
    const int ahead[4] = {32, 16, 8, 4};
    EXPECT_TRUE(TournamentWon(tie));
    EXPECT_FALSE(TournamentWon(behind));
    EXPECT_TRUE(TournamentWon(ahead));
}

TEST(CareerRules, UnlockSearchFindsEachMissingNameInCategoryOrder) {
    TourRecord tour;
    tour.unlockedCars.resize(2);
    tour.unlockedCars[0].Set("Beemer");  // already held
    tour.unlockedCars[1].Set("Hauler");
    tour.unlockedTracks.resize(1);
    tour.unlockedTracks[0].Set("Greece");  // already held
    tour.unlockedTours.resize(2);
    tour.unlockedTours[0].Set(
        "Tour\xE0"
        "2");
    tour.unlockedTours[1].Set(
        "Tour\xE0"
        "3");
    Profile profile;
    ResetProfile(&profile, "Ann");

    // Category 1 is cars and 3 is tours. The search goes on from the category and index passed in,
    // and it skips names the profile already holds.
    int category = 1, index = 0;
    ASSERT_TRUE(FindNextUnlock(tour, profile, &category, &index));
    EXPECT_EQ(category, 1);
    EXPECT_EQ(index, 1);
    // The caller steps past each hit before searching again, or the same entry would come back.
    ++index;
    ASSERT_TRUE(FindNextUnlock(tour, profile, &category, &index));
    EXPECT_EQ(category, 3) << "the tracks hold nothing new";
    EXPECT_EQ(index, 0);
    ++index;
    ASSERT_TRUE(FindNextUnlock(tour, profile, &category, &index));
    EXPECT_EQ(index, 1);
    ++index;
    // After the last tour entry, false means nothing is left to unlock.
    EXPECT_FALSE(FindNextUnlock(tour, profile, &category, &index));

    // Names compare exactly: another case is another name.
    profile.unlockedCars.emplace_back();
    profile.unlockedCars.back().Set("hauler");
    category = 1, index = 0;
    ASSERT_TRUE(FindNextUnlock(tour, profile, &category, &index));
    EXPECT_EQ(category, 1);
    EXPECT_EQ(index, 1);
}

// 3000 draws of 0 to 2 average 1000 each. A floor of 800 for every value catches a range that
// misses its lower values.
TEST(CareerRules, RandomIndexCoversTheWholeRangeAndStaysBelowIt) {
    std::srand(11);
    std::vector<int> hits(3, 0);
    for (int i = 0; i < 3000; ++i) {
        const int k = RandomBelow(3);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 3);
        ++hits[static_cast<size_t>(k)];
    }
    // Every value comes up about a third of the time, not only the top one.
    for (int count : hits) EXPECT_GT(count, 800);
    // A range of one always gives 0.
    EXPECT_EQ(RandomBelow(1), 0);
}

}  // namespace
