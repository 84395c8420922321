#pragma once
// The game's application run in-process by a test, in the game folder that is
// the working directory. A test's subclass overrides only the slots of the
// frame it watches or replaces; the rest is the game's own.

#include "core/app.h"
#include "core/run_options.h"
#include "support/captured_frame.h"

class TestApp : public C_App {
public:
    static constexpr int kNotStarted = -1;

    // Runs as the program does with these options, dialogs off: the exit
    // status, or kNotStarted when the window or the device could not be made.
    int RunWith(const RunOptions& options);

    // The last frame presented before the shutdown, where frames are kept
    // (--screenshot, or SetUpSceneAlone).
    CapturedFrame lastFrame;

protected:
    // For an InitGame that builds its own world in place of the game's: the node
    // types registered, the scene manager on the device and presented frames kept.
    void SetUpSceneAlone();
    void SaveOnExit() override;
};

// A race on the content folder's first track, the player's car on the
// autopilot, 16 ms a frame, as --race runs it.
RunOptions AutopilotRace(int laps, int opponents, unsigned seed);
