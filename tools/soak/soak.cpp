// A long session in one process: the real game from the splash through the
// menus to a quick race, driven, held and left through the game menu, again
// and again. After each race it prints the resident size and the high-water
// mark, so growth over a session and the peak of a drawn race both show.
//   dunmarrow-soak <game folder> <races> [frames per race]
// Input is injected as window-system events and the clock is manual (16 ms a
// frame), so a run does the same work however busy the machine is. The soak
// player has every track unlocked and each race takes the next one, so the
// session goes through every scene of the content.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/frame_globals.h"
#include "core/game_folder.h"
#include "core/run_options.h"
#include "data/profile.h"
#include "data/track_list.h"
#include "frontend/career.h"
#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "gui/widget.h"
#include "platform/dinput8.h"
#include "platform/system.h"
#include "scene/scene_manager.h"

namespace {

constexpr int kSpace = 0x39;
constexpr int kEsc = 0x01;
constexpr int kEnter = 0x1C;
constexpr int kUp = 0xC8;
constexpr long kFrameMs = 16;
// A step that waits longer than this has lost its way (a minute of game time).
constexpr long kStepFrameLimit = 3750;

struct Memory {
    long residentKb = 0;
    long peakKb = 0;
};

Memory ReadMemory() {
    Memory memory;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return memory;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) memory.residentKb = std::atol(line + 6);
        if (std::strncmp(line, "VmHWM:", 6) == 0) memory.peakKb = std::atol(line + 6);
    }
    std::fclose(status);
    return memory;
}

class SoakGame : public C_App {
public:
    using Step = std::function<bool()>;

    SoakGame(int races, long raceFrames) {
        Wait(3);
        Key(kSpace);
        Until("the main menu", [] { return gGuiManager.IsVisible("IDD_Main"); });
        Click("IDM_Start");
        Until("the player selection", [] { return gFrontEnd.screenState == kStatePlayerSelect; });
        Click("IDPS_PLSEL1");
        Until("the name entry", [] { return gFrontEnd.nameEntry; });
        for (char c : std::string("soak")) Key(KeyOf(c));
        Key(kEnter);
        Until("the game selection", [] { return gFrontEnd.screenState == kStateGameSelect; });
        Do([] {
            CurrentProfile.unlockedTracks.clear();
            for (const TrackRecord& track : TrackList)
                CurrentProfile.unlockedTracks.push_back(track.name);
        });
        for (int race = 1; race <= races; ++race) QuickRace(race, raceFrames);
    }

    bool Failed() const { return !failure_.empty(); }
    const std::string& Failure() const { return failure_; }
    bool Finished() const { return next_ >= steps_.size(); }

protected:
    void Frame() override {
        if (!closing_) {
            if (next_ < steps_.size() && failure_.empty()) {
                if (steps_[next_].run()) {
                    ++next_;
                    waited_ = 0;
                } else if (++waited_ > kStepFrameLimit) {
                    failure_ = "no " + steps_[next_].what;
                }
            }
            if (next_ >= steps_.size() || !failure_.empty()) {
                closing_ = true;
                PostMessageA(gWindow, WM_CLOSE, 0, 0);
            }
        }
        PumpInputEvents();
        C_App::Frame();
    }

private:
    struct NamedStep {
        std::string what;
        Step run;
    };

    void Until(const std::string& what, Step step) { steps_.push_back({what, std::move(step)}); }
    void Do(std::function<void()> action) {
        Until("action", [action] {
            action();
            return true;
        });
    }
    void Wait(long frames) {
        auto left = std::make_shared<long>(frames);
        Until("wait", [left] { return --*left <= 0; });
    }
    void Key(int code) {
        Do([code] {
            InjectKey(static_cast<BYTE>(code), true);
            InjectKey(static_cast<BYTE>(code), false);
        });
    }
    void Click(const char* control) {
        const std::string name = control;
        Until(name, [name] {
            Base_Widget* widget = gGuiManager.FindWidget(name.c_str());
            if (!widget || !gGuiManager.IsVisible(name.c_str())) return false;
            float x = 0, y = 0;
            widget->GetAbsolutePos(&x, &y);
            CursorPos = {(x + widget->w * 0.5f) * ScreenSize.x,
                         (y + widget->h * 0.5f) * ScreenSize.y};
            InjectMouseButton(0, true);
            return true;
        });
        Do([] { InjectMouseButton(0, false); });
        Wait(1);
    }

    void QuickRace(int race, long raceFrames) {
        Click("IDGS_Quick");
        Until("the car selection", [] { return gFrontEnd.screenState == kStateQuickCar; });
        Click("IDCS_Cont");
        Until("the track selection", [] { return gFrontEnd.screenState == kStateQuickTrack; });
        // The next track and the other direction each race: with an odd number of
        // tracks, both scene files of every track load in turn.
        Click("IDTS_NextTrack");
        Click("IDTS_Direction");
        Click("IDTS_Cont");
        Until("the race", [] { return gSceneManager.IsStarted(); });
        // Full throttle through the countdown and on down the track.
        Do([] { InjectKey(kUp, true); });
        Wait(raceFrames);
        Do([] { InjectKey(kUp, false); });
        Key(kEsc);
        Until("the game menu", [] { return gGuiManager.IsVisible("IDD_GameMenu"); });
        Click("IDGM_Back");
        Until("the way back", [] {
            if (gFrontEnd.screenState == kStateQuickRecord) {
                InjectKey(kEnter, true);
                InjectKey(kEnter, false);
            }
            return gFrontEnd.screenState == kStateGameSelect && !gSceneManager.IsStarted();
        });
        Wait(2);
        Do([race] {
            const Memory memory = ReadMemory();
            const Profile& p = CurrentProfile;
            const bool known =
                p.quickTrack >= 0 && p.quickTrack < static_cast<int>(TrackList.size());
            const std::string track =
                known ? ShownName(TrackList[size_t(p.quickTrack)].name.View()) : "?";
            std::printf("race %3d: resident %4ld MB, high-water %4ld MB  %s %s\n", race,
                        memory.residentKb / 1024, memory.peakKb / 1024, track.c_str(),
                        p.direction ? "backward" : "forward");
            std::fflush(stdout);
        });
    }

    static int KeyOf(char c) {
        static const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const int kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
        for (int row = 0; row < 4; ++row) {
            const char* found = std::strchr(kRows[row], c);
            if (found && c) return kFirst[row] + static_cast<int>(found - kRows[row]);
        }
        return kSpace;
    }

    std::vector<NamedStep> steps_;
    size_t next_ = 0;
    long waited_ = 0;
    bool closing_ = false;
    std::string failure_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: dunmarrow-soak <game folder> <races> [frames per race]\n");
        return 2;
    }
    const int races = std::atoi(argv[2]);
    const long raceFrames = argc == 4 ? std::atol(argv[3]) : 400;
    GameFolderChoice folder;
    std::string error;
    if (!EnterGameFolder(argv[1], "", &folder, &error)) {
        std::fprintf(stderr, "dunmarrow-soak: %s\n", error.c_str());
        return 2;
    }
    SetDialogsEnabled(false);
    RunOptions options;
    options.noDialogs = true;
    options.fixedDtMs = kFrameMs;
    options.hasSeed = true;
    options.seed = 7;
    std::srand(options.seed);

    static SoakGame game(races, raceFrames);
    game.SetRunOptions(options);
    const Memory start = ReadMemory();
    std::printf("start:    resident %4ld MB, high-water %4ld MB\n", start.residentKb / 1024,
                start.peakKb / 1024);
    game.Create(nullptr);
    game.Run();
    PlatformShutdown();
    const Memory end = ReadMemory();
    std::printf("end:      resident %4ld MB, high-water %4ld MB\n", end.residentKb / 1024,
                end.peakKb / 1024);
    if (game.Failed()) {
        std::fprintf(stderr, "dunmarrow-soak: %s\n", game.Failure().c_str());
        return 1;
    }
    if (!game.Finished() || game.ExitStatus() != 0) {
        std::fprintf(stderr, "dunmarrow-soak: the game ended early (status %d)\n",
                     game.ExitStatus());
        return 1;
    }
    return 0;
}
