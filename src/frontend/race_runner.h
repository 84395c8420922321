#pragma once
// Runs one race without the menus (--race): loads the track's scene, writes
// the race settings into its "GameLogic" node as the quick-race screen would,
// runs the countdown and the race, and prints the standings when it ends.

#include <chrono>
#include <cstdio>
#include <string>

#include "core/run_options.h"
#include "platform/d3dx8.h"

class TNode_GameLogic;

// The track's index in TrackList for a name typed with blanks (the list
// stores blanks as byte 0xE0); -1 when there is none.
int FindTrackByTypedName(const std::string& typed);

class RaceRunner {
public:
    // False (with a message on stderr) when the race cannot be set up.
    bool Start(const RunOptions& options, bool weakAdapter);
    void Update(float milliseconds);
    void Render(IDirect3DDevice8* device);
    bool Active() const { return active_; }
    bool Drawing() const { return active_ && !options_.noRender; }
    // The race is over: the player finished and the others are in, or time ran out.
    bool Over() const { return over_; }
    bool PlayerFinished() const;
    // Standings (and the benchmark lines) once; also for a run cut short.
    void Report(FILE* out);

private:
    void ReportBakes(FILE* out) const;
    TNode_GameLogic* Race() const;
    void DrawOpponentNames();
    void NoteFinishers();

    RunOptions options_;
    TNode_GameLogic* race_ = nullptr;
    bool active_ = false;
    bool over_ = false;
    bool reported_ = false;
    std::string names_[4];
    float raceMs_ = 0.0f;   // game time since the start signal
    float totalMs_ = 0.0f;  // game time since the scene started
    float afterPlayerMs_ = 0.0f;
    float limitMs_ = 0.0f;
    float finishMs_[4] = {-1, -1, -1, -1};
    // Benchmark sums.
    long frames_ = 0;
    double updateMs_ = 0.0, physicsMs_ = 0.0, drawMs_ = 0.0, loadMs_ = 0.0;
    double loadCpuMs_ = 0.0;  // the whole process: the renderer's threads too
    double cpuFirst_ = 0.0;   // process CPU milliseconds at the first race frame
    // Shader programs the device had built once the load's bakes were drawn,
    // and now; settled once no bake is pending, so later frames skip the look.
    long programsAtStart_ = -1;
    bool programsSettled_ = false;
    long programs_ = 0;
    std::chrono::steady_clock::time_point firstFrame_{};
    std::chrono::steady_clock::time_point lastFrame_{};
};
