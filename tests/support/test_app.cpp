/*
 * Runs the game application in-process for tests. RunWith calls Run only when Create succeeds.
 * SetUpSceneAlone readies the scene manager for a test's own world. SaveOnExit grabs the last
 * frame before the game's own saving runs.
 */
#include "support/test_app.h"

#include "platform/system.h"
#include "scene/scene_manager.h"
#include "video/video_system.h"

int TestApp::RunWith(const RunOptions& options) {
    SetDialogsEnabled(false);
    SetRunOptions(options);
    return Create(nullptr) ? Run() : kNotStarted;
}

void TestApp::SetUpSceneAlone() {
    RegisterNodeTypes();
    gSceneManager.Setup(gVideoSystem.device);
    gVideoSystem.device->CapturePresentedFrames(true);
}

void TestApp::SaveOnExit() {
    lastFrame.Grab(gVideoSystem.device);
    C_App::SaveOnExit();
}

RunOptions AutopilotRace(int laps, int opponents, unsigned seed) {
    RunOptions options;
    options.noDialogs = true;
    options.race = "Countryside 1";
    options.laps = laps;
    options.opponents = opponents;
    options.difficulty = 1;
    options.autopilot = true;
    options.fixedDtMs = 16;
    options.hasSeed = true;
    options.seed = seed;
    return options;
}
