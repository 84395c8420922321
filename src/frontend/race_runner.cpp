#include "frontend/race_runner.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/frame_globals.h"
#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/track_list.h"
#include "frontend/career.h"
#include "frontend/race_launch.h"
#include "frontend/results_screen.h"
#include "platform/system.h"
#include "race/game_logic.h"
#include "render/view_frustum.h"
#include "scene/gfx_timing.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "terrain/companions/global_terra_shadow.h"
#include "vehicle/car_draw.h"
#include "vehicle/race_car.h"

namespace {

// Lists store blanks as this byte so that names stay one word.
constexpr char kStoredBlank = static_cast<char>(0xE0);

std::string Stored(std::string name) {
    std::replace(name.begin(), name.end(), ' ', kStoredBlank);
    return name;
}

int FindCarByTypedName(const std::string& typed) {
    const int exact = FindCar(typed);
    return exact >= 0 ? exact : FindCar(Stored(typed));
}

// After the player is in, how long the others get to finish.
constexpr float kMsForOthers = 120000.0f;

double MsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

template <class Visit>
void ForEachBakedShadow(Visit&& visit) {
    for (const TNode* node : gSceneManager.sceneObjects.children) {
        for (const TNode_GFX* gfx : node->companions) {
            if (gfx->GetDesc() == &kGlobalTerraShadowDesc)
                visit(*static_cast<const TNode_GFX_GlobalTerraShadow*>(gfx));
        }
    }
}

// A bake is still to come on ground that has one to draw.
bool BakesPending() {
    bool pending = false;
    ForEachBakedShadow([&](const TNode_GFX_GlobalTerraShadow& shadow) {
        pending = pending || (shadow.bakeCounter > 0 && shadow.Terra() && !shadow.quads.empty());
    });
    return pending;
}

}  // namespace

int FindTrackByTypedName(const std::string& typed) {
    const int exact = FindTrack(typed);
    return exact >= 0 ? exact : FindTrack(Stored(typed));
}

bool RaceRunner::Start(const RunOptions& options, bool weakAdapter) {
    const auto loadStart = std::chrono::steady_clock::now();
    const double loadCpuStart = ProcessCpuMilliseconds();
    options_ = options;
    TrackList.clear();
    CarList.clear();
    AiNameList.clear();
    LoadTrackList("Data/TrackList.txt");
    LoadCarList("Data/CarList.txt");
    LoadAiNames("Data/AI Names.txt");

    const int track = FindTrackByTypedName(options.race);
    if (track < 0) {
        std::fprintf(stderr, "dunmarrow: no track named \"%s\" in Data/TrackList.txt\n",
                     options.race.c_str());
        return false;
    }
    if (CarList.empty()) {
        std::fprintf(stderr, "dunmarrow: Data/CarList.txt names no car that can be read\n");
        return false;
    }
    const int playerCar = options.car.empty() ? 0 : FindCarByTypedName(options.car);
    if (playerCar < 0) {
        std::fprintf(stderr, "dunmarrow: no car named \"%s\" in Data/CarList.txt\n",
                     options.car.c_str());
        return false;
    }

    // Opponent cars as the quick race draws them: each differs from the player's
    // and the earlier ones while the list has enough cars to allow it.
    int cars[kCarSlots] = {playerCar, -1, -1, -1};
    DrawOpponentCars(playerCar, options.opponents, static_cast<int>(CarList.size()), cars + 1);
    DrawOpponentNames();

    gSceneManager.SetDetailLevel(options.detail >= 0 ? options.detail : DetailLevel);
    const int level = gSceneManager.GetDetailLevel();
    SetRaceGfxSwitches(level, weakAdapter);

    const TrackRecord& record = TrackList[static_cast<size_t>(track)];
    const std::string scene =
        std::string("Data/Scenes/") +
        (options.backward ? record.backwardScene : record.forwardScene).c_str();
    // A race that draws nothing shows no loading screen either.
    if (gSceneManager.loader) gSceneManager.loader->visible = !options.noRender;
    gSceneManager.drawsNothing = options.noRender;
    if (gSceneManager.LoadScene(scene.c_str()) != 0) {
        std::fprintf(stderr, "dunmarrow: the scene %s could not be loaded\n", scene.c_str());
        return false;
    }
    race_ = FindRaceNode();
    TNode_GameLogic* race = race_;
    if (!race) {
        std::fprintf(stderr, "dunmarrow: the scene %s has no GameLogic node\n", scene.c_str());
        return false;
    }
    WriteRaceSettings(race, level, weakAdapter, options.laps, cars, options.difficulty);
    race->SetAutopilot(options.autopilot);

    // The front end loads these at start-up; a race without the menus does it here.
    if (!options.noRender) LoadCarPictures();
    gSceneManager.Update(0.0f);
    if (!options.noRender) gSceneManager.Render();
    gSceneManager.Start();
    if (!race->Racing()) {
        std::fprintf(stderr,
                     "dunmarrow: the race on %s could not start (terrain or path missing)\n",
                     scene.c_str());
        gSceneManager.Stop();
        return false;
    }
    gGfxTiming.enabled = options.benchGfx && !options.noRender;
    LastFrameTime = static_cast<float>(timeGetTime());
    // A moment past the race's own limit, by which it has counted every car out.
    limitMs_ = static_cast<float>(options.laps) * TNode_GameLogic::kMsPerLapLimit + 1000.0f;
    loadMs_ = MsBetween(loadStart, std::chrono::steady_clock::now());
    loadCpuMs_ = ProcessCpuMilliseconds() - loadCpuStart;
    active_ = true;
    return true;
}

void RaceRunner::DrawOpponentNames() {
    DrawRacerNames("Player", names_);
}

TNode_GameLogic* RaceRunner::Race() const {
    // The node found at the start while it is the race in play: a search by
    // name each frame costs the headless race more than its bonuses do.
    if (race_ && race_ == gCurrentRace) return race_;
    return FindRaceNode();
}

bool RaceRunner::PlayerFinished() const {
    const TNode_GameLogic* race = active_ ? Race() : nullptr;
    return race && race->PlayerFinished();
}

void RaceRunner::NoteFinishers() {
    const TNode_GameLogic* race = Race();
    if (!race) return;
    bool allIn = true;
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (!race->SlotUsed(slot)) continue;
        if (finishMs_[slot] < 0 && gRaceCars[slot].lap > race->laps) finishMs_[slot] = raceMs_;
        // A car counted out by the race is in, unfinished.
        if (finishMs_[slot] < 0 && !race->CountedOut(slot)) allIn = false;
    }
    if (finishMs_[0] >= 0 && (allIn || afterPlayerMs_ > kMsForOthers)) over_ = true;
    if (race->CountedOut(0)) over_ = true;
    if (raceMs_ > limitMs_) over_ = true;
}

void RaceRunner::Update(float milliseconds) {
    if (!active_ || over_) return;
    const auto start = std::chrono::steady_clock::now();
    // Whole frames from the first race update to the report: the frame loop,
    // drawing and the sound thread count too.
    if (frames_ == 0) {
        firstFrame_ = start;
        cpuFirst_ = ProcessCpuMilliseconds();
    }
    gSceneManager.Update(milliseconds);
    const auto end = std::chrono::steady_clock::now();
    lastFrame_ = end;
    ++frames_;
    updateMs_ += MsBetween(start, end);
    TNode_GameLogic* race = Race();
    if (race) physicsMs_ += race->LastPhysicsMs();
    totalMs_ += milliseconds;
    if (race && race->countdown == 0) raceMs_ += milliseconds;
    if (finishMs_[0] >= 0) afterPlayerMs_ += milliseconds;
    NoteFinishers();
}

void RaceRunner::Render(IDirect3DDevice8* device) {
    if (!Drawing()) return;
    const auto start = std::chrono::steady_clock::now();
    UpdateFrustum(device, ViewFrustum);
    SetSceneRenderState(device);
    gSceneManager.Render();
    programs_ = long(device->ProgramsBuilt());
    // The programs the bake builds are the load's, as its time is.
    if (!programsSettled_) {
        programsAtStart_ = programs_;
        programsSettled_ = !BakesPending();
    }
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    drawMs_ += MsBetween(start, std::chrono::steady_clock::now());
}

// The baked terrain shadows are drawn in the race's first updates, after the
// load: their time adds to the load's.
void RaceRunner::ReportBakes(FILE* out) const {
    double bakeMs = 0, bakeCpuMs = 0;
    int bakes = 0, cached = 0, skipped = 0;
    ForEachBakedShadow([&](const TNode_GFX_GlobalTerraShadow& shadow) {
        bakeMs += shadow.TotalBakeMs();
        bakeCpuMs += shadow.TotalBakeCpuMs();
        bakes += shadow.BakeCount();
        cached += shadow.CachedBakes();
        skipped += shadow.SkippedBakes();
    });
    std::fprintf(out, "bake_ms: %.1f\n", bakeMs);
    std::fprintf(out, "bake_cpu_ms: %.1f\n", bakeCpuMs);
    std::fprintf(out, "bakes: %d\n", bakes);
    std::fprintf(out, "bakes_cached: %d\n", cached);
    std::fprintf(out, "bakes_skipped: %d\n", skipped);
}

void RaceRunner::Report(FILE* out) {
    if (!active_ || reported_) return;
    reported_ = true;
    const TNode_GameLogic* race = Race();
    if (race) {
        int order[kCarSlots] = {0, 1, 2, 3};
        std::stable_sort(order, order + kCarSlots, [](int a, int b) {
            const int pa = gRaceCars[a].place > 0 ? gRaceCars[a].place : kCarSlots + 1;
            const int pb = gRaceCars[b].place > 0 ? gRaceCars[b].place : kCarSlots + 1;
            return pa < pb;
        });
        for (int slot : order) {
            if (!race->SlotUsed(slot)) continue;
            const RaceCar& car = gRaceCars[slot];
            const int lapsDone = std::clamp(car.lap - 1, 0, race->laps);
            const bool finished = finishMs_[slot] >= 0;
            const float time = (finished ? finishMs_[slot] : raceMs_) / 1000.0f;
            const std::string carName =
                ShownName(CarList[static_cast<size_t>(race->carIndex[slot])].name.View());
            std::fprintf(out,
                         "place=%d name=\"%s\" car=\"%s\" laps=%d/%d best=%.2f time=%.2f%s "
                         "resets=%d\n",
                         car.place, names_[slot].c_str(), carName.c_str(), lapsDone, race->laps,
                         car.bestLap, time, finished ? "" : "+", race->ResetCount(slot));
        }
    }
    if (options_.bench) {
        const double n = frames_ > 0 ? static_cast<double>(frames_) : 1.0;
        const double wallSeconds = MsBetween(firstFrame_, lastFrame_) / 1000.0;
        const double cpuMs = ProcessCpuMilliseconds() - cpuFirst_;
        std::fprintf(out, "frames: %ld\n", frames_);
        std::fprintf(out, "fps: %.1f\n",
                     wallSeconds > 0 ? static_cast<double>(frames_) / wallSeconds : 0.0);
        std::fprintf(out, "update_ms: %.3f\n", updateMs_ / n);
        std::fprintf(out, "physics_ms: %.3f\n", physicsMs_ / n);
        std::fprintf(out, "draw_ms: %.3f\n", drawMs_ / n);
        std::fprintf(out, "load_ms: %.1f\n", loadMs_);
        std::fprintf(out, "load_cpu_ms: %.1f\n", loadCpuMs_);
        ReportBakes(out);
        std::fprintf(out, "cpu_ms: %.3f\n", cpuMs / n);
        std::fprintf(out, "peak_rss_mb: %.1f\n", PeakResidentMegabytes());
        // Game seconds per second of the process's CPU over the race's frames,
        // steady on a busy machine; the wall clock's figure beside it.
        std::fprintf(out, "sim_realtime_ratio: %.2f\n", cpuMs > 0 ? totalMs_ / cpuMs : 0.0);
        // Programs built while the race ran: each one stalls the frame that needs it.
        std::fprintf(out, "programs: %ld\n", programs_);
        std::fprintf(out, "programs_built_in_race: %ld\n",
                     programsAtStart_ < 0 ? 0L : programs_ - programsAtStart_);
        std::fprintf(out, "sim_wall_ratio: %.2f\n",
                     wallSeconds > 0 ? totalMs_ / 1000.0 / wallSeconds : 0.0);
        for (int i = 0; i < gGfxTiming.KindCount(); ++i) {
            const GfxTiming::Kind& kind = gGfxTiming.KindAt(i);
            const char* type = kind.name;
            std::fprintf(out, "gfx_%s_ms: %.3f\n", type, kind.wallMs / n);
            std::fprintf(out, "gfx_%s_cpu_ms: %.3f\n", type, kind.cpuMs / n);
        }
    }
    std::fflush(out);
}
