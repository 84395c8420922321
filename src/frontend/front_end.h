#pragma once
// The front end: the screen-state machine from the splash to the quit dialog,
// its start-up, animation and drawing, and the career procedures the screens
// call (profiles, quick races, tournaments, unlocks, options). One instance,
// gFrontEnd, driven by the application's frame slots.
//
// Files: front_end.cpp (start-up, per-frame update), front_end_draw.cpp
// (rendering), front_end_flow.cpp (mouse, keys, commands, texts), and the
// career procedures in career.cpp, tournament.cpp and options.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "data/profile.h"
#include "data/tour_list.h"
#include "input/key_bindings.h"
#include "platform/d3d8.h"
#include "platform/dinput8.h"
#include "render/texture_cache.h"
#include "video/video_system.h"

// Screen states: each one is one dialog of the layout file being active.
enum ScreenState : int {
    kStateMain = 0,
    kStateOptions = 1,
    kStateHelp = 2,
    kStateCredits = 3,
    kStateQuickCar = 4,
    kStateQuickTrack = 5,
    kStateRacing = 6,
    kStateQuitMain = 7,
    kStatePlayerSelect = 8,
    kStateGameSelect = 9,
    kStateQuitGameSelect = 10,
    kStateTourSelect = 11,
    kStateTourCar = 12,
    kStateTourDifficulty = 13,
    kStateContinueTour = 14,
    kStateTourRace = 15,
    kStateUnlockMessage = 16,
    kStateTourStandings = 17,
    kStateTopRacers = 18,
    kStateQuickRecord = 19,
    kStateTourRecord = 20,
    kStateLastTourRecord = 21,
    kStateDeleteProfile = 22,
    // Screens beyond the original's.
    kStateResults = 30,  // "IDD_Results" after a race
    kStateControls = 31,
};

// Where a presented dialog's y refers to.
enum class Anchor { kCentred, kTop };

// Lists store blanks inside names as this byte so a name stays one token.
constexpr char kStoredBlank = static_cast<char>(0xE0);

class TNode_GameLogic;
class Base_Widget;
struct GuiCursor;

class FrontEnd {
public:
    // ---- Screen state (menus and flow) ----
    int screenState = kStateMain;
    bool splashActive = true;
    bool nameEntry = false;
    int entrySlot = 1;  // profile slot 1..5 being created, deleted or chosen
    bool guiVisible = true;
    int displayedTrack = 0;  // TrackList index of the previews and the Top Racers screen
    bool tournamentMode = false;

    // ---- Tournament in play ----
    int currentRace = 0;             // index into the tournament's races
    float previewCycleTimer = 0.0f;  // tenths of a second
    int unlockCategory = 1;          // 1 cars, 2 tracks, 3 tournaments
    int unlockIndex = -1;            // -1 = none

    // ---- Timed effects ----
    float splashTimer = 0.0f;     // tenths of a second
    float musicFade = -1.0f;      // -1 = no fade; otherwise tenths of a second left
    float showcaseAngle = 90.0f;  // degrees
    float slideshowTimer = 0.0f;  // milliseconds
    bool slideshowCrossfading = false;
    int currentShot = 0;  // 0..9

    // The current profile is CurrentProfile (data/profile.h); the data lists
    // (TrackList, TourList, CarList, AiNameList, MenuPlaylist) and the Top
    // Racers tables (inside TrackList) are the data subsystem's globals.

    // ---- Options ----
    VideoSettings workingVideo = {};
    int brightnessBackup = 100;

    // ---- Controls page ----
    int controlsWaitAction = -1;  // the action whose key is awaited, -1 none
    int controlsWaitSlot = 0;
    char controlsStatus[128] = {};

    // ---- Resources made by InitGame ----
    // The GUI quad buffer every overlay quad goes through is the GUI's gGuiQuad.
    TextureRef columnPicture;
    TextureRef cursorPicture;
    TextureRef cursorAlphaPicture;
    TextureRef overlayPicture;  // "Scraps.tga"
    TextureRef completedPicture;
    TextureRef lockedPicture;
    TextureRef shots[10];
    TextureRef shot10;
    IDirect3DTexture8* showcaseEnvMap = nullptr;
    int menuMusicStream = -1;  // sound system stream of the menu music, -1 none
    int clickSample = -1;

    // ---- Start-up and frame (front_end.cpp, front_end_draw.cpp) ----
    void InitGame(IDirect3DDevice8* device);
    void Update(float milliseconds);
    void Render();
    // Frees the device textures made with D3DX (at shutdown).
    void ReleaseResources();
    // Every global back to its start value (a new game in the same process).
    void Reset();
    void ResetMenuCamera();
    void LeaveSplash();

    // ---- Menus (front_end_flow.cpp) ----
    void ProcessMouse();
    void ProcessKeyboard();
    void ProcessCommands();
    void AnimateScreens();
    void Present(const char* dialog, float y, Anchor anchor);
    void Fill(const char* dialog);
    // Focus back into a dialog: on the control that opened the dialog now
    // closing, when it is one of this dialog's, otherwise its first control.
    void FocusBack(const char* dialog);
    // The cursor in the menus' frame: on a wide screen they keep a 4:3 part
    // in the middle, and the cursor's x counts from its left edge.
    static GuiCursor MenuCursor();
    void RefreshCarBars(int car);
    void TopRacersTexts();
    // A race is loaded and running (the SceneManager reports it started).
    bool RaceRunning() const;
    // The tournament at the profile's tournament index, or null.
    const TourRecord* SelectedTour() const;
    // TrackList index of race n of the selected tournament (the displayed track when unknown).
    int TourRaceTrack(int race) const;
    TNode_GameLogic* Race() const;

    // ---- Career: profiles, races, tournaments, unlocks (career.cpp, tournament.cpp) ----
    void FillPlayerSlots();
    void ChooseSlot(int slot);
    void CreateProfile(int slot, const char* name);
    void DeleteProfile(int slot);
    void AnswerDeleteProfile(bool yes);
    void StartQuickRace();
    // Loads the scene, writes the race settings into its "GameLogic" and starts
    // it. False (warned, scene cleared) when the scene cannot be raced.
    bool LaunchRace(const char* scene, int laps, int playerCar, const int opponentCars[3],
                    int difficulty);
    void StartTournament();
    void ChooseTourDifficulty(int hard);
    void ResumeTournament();
    void AbandonTournament();
    void StartTourRace();
    void FinishRace(bool scoredFirst);
    void LeaveRace();
    void ShowNextUnlock();
    void RestartMenuMusic();
    // The transitions of states 11 and 15 (all but "IDTTS_Back", which
    // ProcessCommands handles). ProcessCommands itself calls OptionsCommands
    // in state 1, ChooseSlot/DeleteProfile on the slot buttons in state 8,
    // ChooseTourDifficulty in state 13, ShowNextUnlock on "IDM_Ok"/"IDTST_Ok"
    // or Esc in states 16 and 17, AnswerDeleteProfile in state 22.
    void TournamentCommands();
    // Texts of states 11, 15 and 17.
    void TournamentTexts();
    // ---- Options (options.cpp) ----
    void OpenOptions();
    void OptionsCommands();
    void OptionsTexts();
    void CancelOptions();
    void ApplyOptions();
    // ---- Controls page (controls_page.cpp) ----
    // Adds the page, and its button on the options, when the layout has none.
    void BuildControlsPage();
    void OpenControls();
    void CloseControls();
    void ControlsCommands();
    void ControlsTexts();
    // While a key is awaited: takes the frame's key records (true), so that
    // no menu sees them.
    bool ControlsKeys(const DIDEVICEOBJECTDATA* items, DWORD count);
    // Saves the current profile, when a player has been chosen.
    void SaveProfile();

    // ---- Career state and helpers (career.cpp, tournament.cpp, options.cpp) ----
    int raceTrack = -1;  // TrackList index of the race being run
    // Presents the race screen of the tournament at its first race not yet run (state 15).
    void PresentTourRaces();
    void ShowRecordMessage(int state);
    // Who drove in the race being run, by slot: the player, then the opponents.
    std::string raceNames[4];

private:
    void ReturnFromRace();
    // Marks the race done; true when it was the tournament's last (the
    // standings texts are then set and the tournament ends).
    bool RecordTourRace();
    // The screen the original goes to after a race (a record message, the
    // tournament's races or standings, the game selection).
    void ShowAfterRace(bool recorded, bool tourOver);
    void ShowAfterTourRace(bool recorded, bool over);
    void PresentResults(bool scoredFirst, const int pointsGained[4], bool recorded);
    void ResultsCommands();
    bool resultsRecorded_ = false;
    bool resultsTourOver_ = false;
    void ContinueUnlocks(int category, int index);
    void BackToGameSelect();
    void StandingsTexts(const char* namePrefix, const char* scorePrefix);
    void StepMode(bool forward);
    void SetOptionVolumes(int sound, int music);
    void SetControlsStatus(const char* text);
    void ApplyBinding(DriveAction action, int slot, BYTE key);

    void HideOkButtons();
    void UpdateMusicFade(float u);
    void UpdateSlideshow(float milliseconds);
    void UpdatePreviewCycle(float u);
    // Drawing steps of Render.
    void DrawTurntable(IDirect3DDevice8* device);
    void DrawPreviews(IDirect3DDevice8* device);
    void DrawCursor(IDirect3DDevice8* device);
    // The track's mini-map picture, loaded on first use.
    const TextureRef& TrackMap(int track);
    std::vector<TextureRef> trackMaps_;
    // The control holding the focus while this frame's commands run (the one
    // clicked or entered), and the openers of the dialogs presented from them.
    Base_Widget* opener_ = nullptr;
    std::vector<Base_Widget*> openers_;
    // Frame inputs of ProcessKeyboard shared with ProcessCommands.
    bool escapePressed_ = false;
    bool gPressed_ = false;
    bool leftSplashThisFrame_ = false;
    // Relative mouse motion to cursor pixels in full screen.
    static constexpr float kCursorSpeed = 1.0f;
    void HandleNameEntryKeys(const DIDEVICEOBJECTDATA* items, DWORD count);
    bool OkButtonUnderCursor() const;
    void ConfirmName();
    void CommandsOfState();
    void RacingKeys();
    void TogglePause();
    // Transitions per state (front_end_flow.cpp).
    void BackTo(bool trigger, const char* dialog, const char* focus, int state);
    void MainCommands();
    void QuitCommands();
    void PlayerSelectCommands();
    void GameSelectCommands();
    void OpenCarSelection(int car);
    void CarCommands();
    void TrackCommands();
    void RacingCommands();
    void ContinueTourCommands();
    void TopRacersCommands();
    void RecordMessageCommands();
    void TrackSelectionTexts();
};

extern FrontEnd gFrontEnd;
