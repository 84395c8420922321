// Profiles, launching and finishing races, the Top Racers entry, and the menu
// music around a race.

#include "frontend/career.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/extras.h"
#include "core/frame_globals.h"
#include "data/car_list.h"
#include "data/playlist.h"
#include "data/profile.h"
#include "data/top_racers.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "frontend/front_end.h"
#include "frontend/race_launch.h"
#include "frontend/results_screen.h"
#include "gui/gui_manager.h"
#include "platform/system.h"
#include "race/game_logic.h"
#include "race/race_camera.h"
#include "render/view_frustum.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "sound/sound_system.h"
#include "vehicle/race_car.h"
#include "video/video_system.h"

namespace {

// Shown on a slot's button when its profile file holds no player; ChooseSlot reads the file rather
// than this text to tell an empty slot.
constexpr const char* kNewPlayer = "New Player";
// Stored in musicFade when a race starts; RestartMenuMusic takes any value other than -1 to mean a
// fade is still running.
constexpr float kMusicFadeTenths = 25.5f;
// Vertical position shared by the delete-profile question and the record message, both anchored at
// the top.
constexpr float kTopAnchoredY = 0.355f;
constexpr float kCarTrackDialogY = 0.645f;

// Builds a per-slot control name, e.g. ("IDPS_PLSEL", 3) gives "IDPS_PLSEL3".
std::string ControlName(const char* prefix, int slot) {
    return std::string(prefix) + std::to_string(slot);
}

// Only the first adapter's description is tested, and only when at least one adapter was found, so
// adapters[0] is never read with a count of zero.
bool WeakAdapter() {
    return gVideoSystem.adapterCount > 0 &&
           IsWeakAdapterDescription(gVideoSystem.adapters[0].identifier.Description);
}

}  // namespace

// PeekProfileName gives "-1" for a slot with no player. A used slot shows its name with stored
// blanks turned back into spaces and gets a delete button; every OK button is hidden because no
// name is being typed yet.
void FrontEnd::FillPlayerSlots() {
    for (int slot = 1; slot <= kProfileSlots; ++slot) {
        const std::string name = PeekProfileName(SlotFile(slot));
        const bool used = name != "-1";
        const std::string button = ControlName("IDPS_PLSEL", slot);
        gGuiManager.SetText(button.c_str(), used ? ShownName(name).c_str() : kNewPlayer);
        gGuiManager.SetVisible(ControlName("IDPS_DelPL", slot).c_str(), used);
        gGuiManager.SetVisible(ControlName("IDPS_OkPL", slot).c_str(), false);
    }
    CurrentProfile.name.Clear();
}

// An out-of-range slot is ignored. An empty slot switches to name entry: the button shows "_" as a
// prompt and the slot's OK button appears. A used slot loads its profile and opens the game-select
// screen.
void FrontEnd::ChooseSlot(int slot) {
    if (slot < 1 || slot > kProfileSlots) return;
    // Kept so a later delete answer knows which slot it is about.
    entrySlot = slot;
    // The slot's file decides, not the button's text: a player may be called "New Player".
    if (PeekProfileName(SlotFile(slot)) == "-1") {
        nameEntry = true;
        gGuiManager.SetText(ControlName("IDPS_PLSEL", slot).c_str(), "_");
        gGuiManager.SetVisible(ControlName("IDPS_OkPL", slot).c_str(), true);
        return;
    }
    gGuiManager.SetVisible("IDD_PlayerSelect", false);
    gGuiManager.SetVisible("IDD_Main", false);
    Fill("IDD_GameSelect");
    screenState = kStateGameSelect;
    // The user label is set only after the load, so it shows the loaded player's name.
    LoadProfile(SlotFile(slot));
    gGuiManager.SetText("IDGS_User", ShownName(CurrentProfile.name.View()).c_str());
}

// A null name or out-of-range slot changes nothing. After NewProfile the new player is the current
// profile, whose name fills the game-select label.
void FrontEnd::CreateProfile(int slot, const char* name) {
    if (slot < 1 || slot > kProfileSlots || !name) return;
    // A failed save has been shown to the player; the game goes on with the
    // player in memory.
    NewProfile(SlotFile(slot), name);
    nameEntry = false;
    // Every slot's OK button is hidden, not only this one, so no name entry stays open.
    for (int n = 1; n <= kProfileSlots; ++n)
        gGuiManager.SetVisible(ControlName("IDPS_OkPL", n).c_str(), false);
    gGuiManager.SetVisible("IDD_PlayerSelect", false);
    gGuiManager.SetVisible("IDD_Main", false);
    Fill("IDD_GameSelect");
    screenState = kStateGameSelect;
    gGuiManager.SetText("IDGS_User", ShownName(CurrentProfile.name.View()).c_str());
}

// Only asks: the slot is stored in entrySlot and nothing is deleted until AnswerDeleteProfile gets
// yes.
void FrontEnd::DeleteProfile(int slot) {
    if (slot < 1 || slot > kProfileSlots) return;
    entrySlot = slot;
    gGuiManager.SetVisible("IDD_PlayerSelect", false);
    Present("IDD_DelProfile", kTopAnchoredY, Anchor::kTop);
    screenState = kStateDeleteProfile;
}

// The slot is checked again because it comes from entrySlot; either answer returns to the
// player-select screen with its focus restored.
void FrontEnd::AnswerDeleteProfile(bool yes) {
    if (yes && entrySlot >= 1 && entrySlot <= kProfileSlots) {
        DeleteProfileFile(SlotFile(entrySlot));
        gGuiManager.SetText(ControlName("IDPS_PLSEL", entrySlot).c_str(), kNewPlayer);
        gGuiManager.SetVisible(ControlName("IDPS_DelPL", entrySlot).c_str(), false);
    }
    gGuiManager.SetVisible("IDD_DelProfile", false);
    gGuiManager.SetVisible("IDD_PlayerSelect", true);
    FocusBack("IDD_PlayerSelect");
    screenState = kStatePlayerSelect;
}

void FrontEnd::SaveProfile() {
    // No player chosen (the name is cleared on the player screen): nothing to
    // save, and a deleted slot must not come back at exit.
    if (CurrentProfile.name.Empty() || CurrentProfile.slotFile.Empty()) return;
    // A failure has been shown to the player by the writer.
    ::SaveProfile();
}

// Does nothing when either list is empty. quickTrack is clamped into the list, e.g. 9 with five
// tracks gives 4 and -1 gives 0. A direction of 1 picks the backward scene, any other value the
// forward one.
void FrontEnd::StartQuickRace() {
    const Profile& p = CurrentProfile;
    if (TrackList.empty() || CarList.empty()) return;
    const int track = std::clamp(p.quickTrack, 0, static_cast<int>(TrackList.size()) - 1);
    const TrackRecord& record = TrackList[static_cast<size_t>(track)];
    tournamentMode = false;
    screenState = kStateRacing;
    gCameraMode = p.cameraMode;
    gGuiManager.SetVisible("IDD_TrackSel", false);
    guiVisible = false;

    // Filled for every slot: -1 where the profile asks for fewer opponents.
    int opponents[3];
    DrawOpponentCars(p.quickCar, p.opponents, static_cast<int>(CarList.size()), opponents);
    const std::string scene =
        std::string("Data/Scenes/") +
        (p.direction == 1 ? record.backwardScene : record.forwardScene).c_str();
    // Set before the launch so FinishRace can file the lap time under this track.
    raceTrack = track;
    DrawRacerNames(ShownName(p.name.View()), raceNames);
    // On a failed launch the menus come back on the track-select dialog, so the player can pick
    // again.
    if (!LaunchRace(scene.c_str(), p.laps, p.quickCar, opponents, p.difficulty)) {
        guiVisible = true;
        Present("IDD_TrackSel", kCarTrackDialogY, Anchor::kCentred);
        screenState = kStateQuickTrack;
    }
}

// The detail level is clamped to 0..7 and then read back from the scene manager, so the race
// settings use the level actually set. Success needs a loaded scene (LoadScene returning 0), a
// race node in it, and that node racing once started.
bool FrontEnd::LaunchRace(const char* scene, int laps, int playerCar, const int opponentCars[3],
                          int difficulty) {
    const bool weak = WeakAdapter();
    gSceneManager.SetDetailLevel(std::clamp(DetailLevel, 0, 7));
    const int level = gSceneManager.GetDetailLevel();
    SetRaceGfxSwitches(level, weak);

    TNode_GameLogic* race = nullptr;
    if (gSceneManager.LoadScene(scene) == 0) race = FindRaceNode();
    if (race) {
        // The player is always first, followed by the three drawn opponents.
        const int cars[kCarSlots] = {playerCar, opponentCars[0], opponentCars[1], opponentCars[2]};
        WriteRaceSettings(race, level, weak, laps, cars, difficulty);

        // The menu music fades out beside the race's own, which takes the music
        // slot when the race starts; cutting it there would skip the fade.
        gSoundSystem.FadeOutMusic();
        musicFade = kMusicFadeTenths;
        // One update and render at time zero come before Start; LastFrameTime is then reset so
        // timing counts from after the load.
        gSceneManager.Update(0.0f);
        gSceneManager.Render();
        gSceneManager.Start();
        UpdateFrustum(gVideoSystem.device, ViewFrustum);
        LastFrameTime = static_cast<float>(timeGetTime());
    }
    if (race && race->Racing()) return true;

    // A scene that cannot be raced would leave the player in an empty race
    // with no way to finish it: warn and stay in the menus.
    char message[320];
    // snprintf cuts a long scene path to fit the 320-byte message.
    std::snprintf(message, sizeof message, "The race scene %s could not be loaded or started.",
                  scene);
    MessageBoxA(nullptr, message, "Warning!", MB_ICONWARNING);
    // Run whether or not the scene loaded, dropping anything partly loaded.
    gSceneManager.Stop();
    gSceneManager.Clear();
    LastFrameTime = static_cast<float>(timeGetTime());
    return false;
}

// The camera mode is copied from the race into the profile after the scene stops and before it is
// cleared.
void FrontEnd::ReturnFromRace() {
    gSceneManager.Stop();
    CurrentProfile.cameraMode = gCameraMode;
    gSceneManager.Clear();
    LastFrameTime = static_cast<float>(timeGetTime());
    ResetMenuCamera();
    guiVisible = true;
    gGuiManager.SetVisible("IDD_GameMenu", false);
    gGuiManager.SetVisible("IDD_GameSelect", true);
}

// state is the screen state that follows, so the caller decides where the message leads.
void FrontEnd::ShowRecordMessage(int state) {
    gGuiManager.SetText("IDM_Label1", "Congratulations!");
    gGuiManager.SetText("IDM_Label2", "Your time has been recorded in the Top Racers list");
    Present("IDD_Message", kTopAnchoredY, Anchor::kTop);
    screenState = state;
}

// A scoredFirst finish counts as place 1 whatever player.place says; a place outside 1..4 counts
// as 4. Points are copied first so gained holds each racer's award: with place 2 and k 1 the
// player gains 4, opponent 1 gains 8, opponent 3 gains 2 and opponent 2 gains 1.
void FrontEnd::FinishRace(bool scoredFirst) {
    const RaceCar& player = gRaceCars[0];
    int gained[kCarSlots] = {};
    if (tournamentMode) {
        int place = scoredFirst ? 1 : player.place;
        if (place < 1 || place > kCarSlots) place = kCarSlots;
        int before[kCarSlots];
        std::copy(CurrentProfile.points, CurrentProfile.points + kCarSlots, before);
        AwardTourPoints(place, 1 + RandomBelow(3), CurrentProfile.points);
        for (int i = 0; i < kCarSlots; ++i) gained[i] = CurrentProfile.points[i] - before[i];
    }
    bool recorded = false;
    // A player without a timed lap (bestLap -1) has no time to offer.
    if (!scoredFirst && player.bestLap > 0.0f && raceTrack >= 0 &&
        raceTrack < static_cast<int>(TrackList.size())) {
        recorded = InsertRacerTime(raceTrack, CurrentProfile.name.View(), player.bestLap);
    }
    // Read while the race is still loaded.
    const bool results = gExtras.resultsScreen && gGuiManager.Find("IDD_Results");
    if (results) PresentResults(scoredFirst, gained, recorded);
    ReturnFromRace();

    // RecordTourRace runs only in tournament mode, because of the short-circuit.
    const bool tourOver = tournamentMode && RecordTourRace();
    if (results) {
        // The original's next screen waits behind the table for Continue.
        gGuiManager.SetOnTop("IDD_Results", true);
        // Kept for the step that follows once the results table is left.
        resultsRecorded_ = recorded;
        resultsTourOver_ = tourOver;
        screenState = kStateResults;
    } else {
        ShowAfterRace(recorded, tourOver);
    }
    // Both paths restart the menu music and save the profile.
    RestartMenuMusic();
    SaveProfile();
}

// Tournament races go to their own follow-up; a quick race shows the record message when a time
// was entered, else returns to game select.
void FrontEnd::ShowAfterRace(bool recorded, bool tourOver) {
    if (tournamentMode) {
        ShowAfterTourRace(recorded, tourOver);
        return;
    }
    Fill("IDD_GameSelect");
    if (recorded) {
        ShowRecordMessage(kStateQuickRecord);
    } else {
        FocusBack("IDD_GameSelect");
        screenState = kStateGameSelect;
    }
}

// Leaves without results: no points, no time and no profile save here.
void FrontEnd::LeaveRace() {
    ReturnFromRace();
    if (tournamentMode) {
        PresentTourRaces();
    } else {
        Fill("IDD_GameSelect");
        screenState = kStateGameSelect;
    }
    RestartMenuMusic();
}

// A musicFade of -1 means no fade is under way, so the fade is stopped only when one was set; the
// new stream is kept in menuMusicStream.
void FrontEnd::RestartMenuMusic() {
    if (musicFade != -1.0f) gSoundSystem.StopFadingMusic();
    musicFade = -1.0f;
    gSoundSystem.StartMusic(&MenuPlaylist);
    menuMusicStream = gSoundSystem.MusicStream();
}
