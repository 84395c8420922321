// A lap of a content track driven by the autopilot, run by the real
// application in process at 60 frames a second and at 3 (a machine far too
// slow for the game): the slow one plays in slow motion but stays on the road
// through the bends as the fast one does.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "race/game_logic.h"
#include "support/content_folder.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "vehicle/race_car.h"

namespace {

// Watches the player's car after every frame of the race.
class WatchingRaceApp : public TestApp {
public:
    float longestFrameMs = 0;
    // Horizontal distance from the track line, summed over the racing frames
    // (weighted by their game time) and at its worst.
    double offPathTime = 0, racingTime = 0;
    float farthestFromPath = 0;
    int resets = 0;
    bool finished = false;

    void Update(float milliseconds) override {
        TestApp::Update(milliseconds);
        const TNode_GameLogic* race = gCurrentRace;
        if (!race || !race->Racing() || race->countdown > 0 || finished) return;
        longestFrameMs = std::fmax(longestFrameMs, milliseconds);
        const RaceCar& car = gRaceCars[0];
        if (!car.blinking) {
            const float dx = car.position.x - car.trackPoint.x;
            const float dz = car.position.z - car.trackPoint.z;
            const float off = std::sqrt(dx * dx + dz * dz);
            farthestFromPath = std::fmax(farthestFromPath, off);
            offPathTime += double(off) * milliseconds;
            racingTime += milliseconds;
        }
        resets = race->ResetCount(0);
        finished = race->PlayerFinished();
    }
};

struct LapResult {
    int status = -1;
    float longestFrameMs = 0, farthestFromPath = 0, meanFromPath = 0;
    int resets = 0;
    bool finished = false;
};

// One application at a time: the window's messages go to the latest one made.
void DriveOneLap(long frameMs, LapResult* result) {
    ScopedGameDir dir;
    ASSERT_NO_FATAL_FAILURE(CopyContentInto(dir));
    dir.WriteVideoIni();
    RunOptions options = AutopilotRace(1, 0, 1);
    options.noRender = true;
    options.fixedDtMs = frameMs;
    WatchingRaceApp app;
    result->status = app.RunWith(options);
    result->longestFrameMs = app.longestFrameMs;
    result->farthestFromPath = app.farthestFromPath;
    result->meanFromPath = app.racingTime > 0 ? float(app.offPathTime / app.racingTime) : 0.0f;
    result->resets = app.resets;
    result->finished = app.finished;
}

TEST(RaceFrameRate, ThreeFramesASecondStayOnTheRoadThroughTheBendsAsSixtyDo) {
    LapResult smooth, slow;
    ASSERT_NO_FATAL_FAILURE(DriveOneLap(16, &smooth));
    ASSERT_NO_FATAL_FAILURE(DriveOneLap(333, &slow));

    ASSERT_EQ(smooth.status, 0);
    ASSERT_TRUE(smooth.finished);
    EXPECT_FLOAT_EQ(smooth.longestFrameMs, 16.0f);
    // Each 333 ms frame advances the game by at most a fifteenth of a second.
    EXPECT_EQ(slow.status, 0);
    EXPECT_TRUE(slow.finished) << "the slow car did not finish its lap";
    EXPECT_NEAR(slow.longestFrameMs, 1000.0f / 15.0f, 0.01f);

    // The two laps are different drives, and a reset more or less is their
    // chance; a car that misses the bends is reset again and again and
    // spends the lap far from the line. The slow car steers less often, so
    // it weaves wider (about twice as far from the line on average), and one
    // stray moment is chance: the whole lap's distance is compared, not its
    // worst. Uncapped 333 ms frames keep the car about ten times as far.
    EXPECT_LE(slow.resets, smooth.resets + 1);
    EXPECT_LT(slow.meanFromPath, smooth.meanFromPath * 2.0f + 3.0f)
        << "at 60 frames a second the car kept " << smooth.meanFromPath
        << " from the track line on average";
    RecordProperty("mean_from_path_60", std::to_string(smooth.meanFromPath));
    RecordProperty("mean_from_path_3", std::to_string(slow.meanFromPath));
    RecordProperty("farthest_from_path_60", std::to_string(smooth.farthestFromPath));
    RecordProperty("farthest_from_path_3", std::to_string(slow.farthestFromPath));
}

}  // namespace
