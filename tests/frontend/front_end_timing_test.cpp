// The front end's timed rules by themselves: the splash fade, the music fade
// volume, the slideshow's draw and the Top Racers time text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/front_end_timing.h"

namespace {

// Rows sit at the ends and midpoints of each ramp. The shot rises from 0 at 10 to 255 at 25, so
// 17.5 gives 127.5. The splash rises from 60 to 67, so 63.5 gives 127.5. The any-key text first
// shows at 75.
TEST(SplashFade, FollowsItsTable) {
    const struct {
        float t;
        float shot, splash;
        bool anyKey;
    } cases[] = {
        {0.0f, 0, 0, false},       {9.99f, 0, 0, false},   {10.0f, 0, 0, false},
        {17.5f, 127.5f, 0, false}, {25.0f, 255, 0, false}, {44.9f, 255, 0, false},
        {52.5f, 127.5f, 0, false}, {60.0f, 0, 0, false},   {63.5f, 0, 127.5f, false},
        {67.0f, 0, 255, false},    {74.9f, 0, 255, false}, {75.0f, 0, 255, true},
        {82.0f, 0, 255, true},
    };
    for (const auto& c : cases) {
        const SplashLook look = SplashLookAt(c.t);
        EXPECT_NEAR(look.shotAlpha, c.shot, 0.01f) << c.t;
        EXPECT_NEAR(look.splashAlpha, c.splash, 0.01f) << c.t;
        EXPECT_EQ(look.anyKeyShown, c.anyKey) << c.t;
    }
}

// The volume is fade / 25.5 × 100, cut to a whole number: 25.0 gives 98.04, so 98, and 0.2 gives
// 0.78, so 0.
TEST(MusicFade, VolumeIsTheFadeShareOfAHundredTruncated) {
    const struct {
        float fade;
        int volume;
    } cases[] = {{25.5f, 100}, {25.0f, 98}, {12.75f, 50}, {0.2f, 0}, {0.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(MusicFadeVolume(c.fade), c.volume) << c.fade;
}

TEST(Slideshow, NextShotIsNeverThePreviousOneAndReachesEveryShot) {
    // A fixed seed makes the 2000 draws the same on every run, so the more-than-100 count per shot
    // cannot flake.
    std::srand(3);
    int seen[kShotCount] = {};
    int shot = 0;
    for (int i = 0; i < 2000; ++i) {
        const int next = NextShot(shot);
        ASSERT_NE(next, shot);
        ASSERT_GE(next, 0);
        ASSERT_LT(next, kShotCount);
        ++seen[next];
        shot = next;
    }
    for (int i = 0; i < kShotCount; ++i) EXPECT_GT(seen[i], 100) << i;
}

// 75.36 s is 1 min 15.36 s, shown as 01:15:3. Tenths are cut, not rounded, so 9.99 gives 9 and
// 65.05 gives 0. Minutes stop at 99, so 6001 s, which is 100 min 1 s, reads 99:01:0.
TEST(TopRacersTime, ReadsMinutesSecondsAndTenths) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {75.36f, "01:15:3"}, {6001.0f, "99:01:0"}, {0.0f, "00:00:0"},     {9.99f, "00:09:9"},
        {600.0f, "10:00:0"}, {5999.5f, "99:59:5"}, {5940.25f, "99:00:2"}, {65.05f, "01:05:0"},
    };
    for (const auto& c : cases) EXPECT_EQ(RacerTimeText(c.seconds), c.text) << c.seconds;
}

}  // namespace
