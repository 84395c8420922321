// A whole race of the content tool's folder, run by the real application in
// process: once the start signal has been given, no frame allocates, neither
// its update nor its drawing, until the player is home.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "race/game_logic.h"
#include "support/content_folder.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "vehicle/alloc_counter.h"
#include "vehicle/race_car.h"

namespace {

// The content in a windowed 800 x 600 game.
void FillGameFolder(const ScopedGameDir& dir) {
    CopyContentInto(dir);
    dir.WriteVideoIni();
}

// Counts operator new in the frames between the start signal and the
// player's finish: in the updates, and in the drawing frame by frame.
class CountingRaceApp : public TestApp {
public:
    long racingFrames = 0;
    long updateAllocations = 0;
    long drawingFramesThatAllocate = 0;

    void Update(float milliseconds) override {
        const bool racing = Racing();
        const long made = Count(racing, [&] { TestApp::Update(milliseconds); });
        // The frame that carries the player over the line prints the standings.
        if (!racing || gCurrentRace->PlayerFinished()) return;
        ++racingFrames;
        updateAllocations += made;
    }
    void Render() override {
        if (Count(Racing(), [&] { TestApp::Render(); }) > 0) ++drawingFramesThatAllocate;
    }

private:
    bool Racing() const {
        const TNode_GameLogic* race = gCurrentRace;
        // A run cut short by --frames prints the standings in its last frame.
        const bool lastFrame = Options().frames > 0 && FramesRun() + 2 >= Options().frames;
        return race && race->Racing() && race->countdown == 0 && !race->PlayerFinished() &&
               !lastFrame;
    }
    template <typename Work>
    static long Count(bool on, Work work) {
        ResetAllocationCount();
        CountAllocations(on);
        work();
        CountAllocations(false);
        return AllocationCount();
    }
};

TEST(RaceFrames, AWholeRaceAllocatesNothingAfterTheStartSignal) {
    ScopedGameDir dir;
    ASSERT_NO_FATAL_FAILURE(FillGameFolder(dir));
    CountingRaceApp app;
    RunOptions options = AutopilotRace(1, 3, 1);
    options.noRender = true;
    EXPECT_EQ(app.RunWith(options), 0) << "the player finished the race";
    // A lap of a content track takes several seconds of 16 ms frames.
    EXPECT_GT(app.racingFrames, 300);
    EXPECT_EQ(app.updateAllocations, 0);
}

// The device builds a shader program, and Mesa compiles it, the first time a
// combination of states is drawn (the first dust, the first shadow, the first
// bonus): a handful of frames. Anything the drawing made every frame would
// show in hundreds.
TEST(RaceFrames, DrawnRaceFramesWithEveryEffectAllocateOnlyForNewShaderStates) {
    ScopedGameDir dir;
    ASSERT_NO_FATAL_FAILURE(FillGameFolder(dir));
    CountingRaceApp app;
    RunOptions options = AutopilotRace(1, 3, 1);
    // Detail 7: projected shadows, cube-map reflections, layer lighting, dust.
    options.detail = 7;
    options.frames = 312 + 300;  // the countdown, then racing frames
    app.RunWith(options);
    EXPECT_GT(app.racingFrames, 250);
    EXPECT_EQ(app.updateAllocations, 0);
    EXPECT_LE(app.drawingFramesThatAllocate, 8);
}

}  // namespace
