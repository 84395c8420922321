// The screen-state machine: mouse and keys into the GUI, the transitions of
// every state, name entry, and the texts rewritten each frame.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/frame_globals.h"
#include "data/car_list.h"
#include "data/track_list.h"
#include "frontend/front_end.h"
#include "frontend/front_end_timing.h"
#include "gui/gui_manager.h"
#include "input/input_system.h"
#include "input/key_bindings.h"
#include "platform/system.h"
#include "race/game_logic.h"
#include "render/buffer_pool.h"
#include "scene/scene_manager.h"
#include "sound/sound_system.h"
#include "video/video_system.h"

namespace {

// Vertical places of the presented dialogs.
constexpr float kQuitY = 0.52f;
constexpr float kPlayerSelectY = 0.585f;
constexpr float kSelectionY = 0.645f;  // options, car, track and tournament selection
constexpr float kCreditsY = 0.6275f;
constexpr float kGameMenuY = 0.5f;
// kTopY is used with Anchor::kTop, so it places a dialog's top edge; the other values place a
// dialog's middle.
constexpr float kTopY = 0.355f;

// Longest name text with its underscore: names are at most 24 characters.
constexpr size_t kMaxEntryText = 25;
// The finish timer (ms): Esc pauses only just after the finish, ends the race late.
constexpr float kPauseWindowMs = 3.0f;
// Between the two limits Esc does nothing: a timer of 150 neither pauses nor ends the race.
constexpr float kEndRaceAfterMs = 300.0f;
// Once the finish timer reaches this value, RacingCommands ends a running, unpaused race on its
// own.
constexpr float kFinishTimerCap = 5000.0f;

// Nothing else to cycle than these lap counts.
constexpr int kMinLaps = 2;
// Laps step by two and wrap at both ends: 8 + 2 goes back to 2, and 2 − 2 goes to 8.
constexpr int kMaxLaps = 8;

// True when the GUI's last reported command came from the named control with this event.
bool On(const char* control, int event) {
    return gGuiManager.IsCommand(gGuiManager.lastId, control, event);
}

// A button reports its click on release (2) or Enter (5); a window button on release only.
bool Clicked(const char* control) {
    if (On(control, kEventLeftUp)) return true;
    const GuiRegistryEntry* entry = gGuiManager.Find(control);
    return entry && entry->type != kGuiWinButton && On(control, kEventEnter);
}

// Previous is the previous button, a right click on the name control, or Left arrow on it. NextOf
// takes a left click on the name or Right arrow, so clicking the name cycles forward.
bool PreviousOf(const char* button, const char* arrow) {
    return On(button, kEventLeftUp) || On(arrow, kEventRightUp) || On(arrow, kEventLeftArrow);
}

bool NextOf(const char* button, const char* arrow) {
    return On(button, kEventLeftUp) || On(arrow, kEventLeftUp) || On(arrow, kEventRightArrow);
}

// Lands in 0..count−1 for negative values too: Wrap(−1, 5) = ((−1 % 5) + 5) % 5 = 4 and Wrap(5, 5)
// = 0. No entries gives 0.
int Wrap(int value, int count) {
    if (count <= 0) return 0;
    return ((value % count) + count) % count;
}

// SlotControl("IDPS_OkPL", 3) gives "IDPS_OkPL3".
std::string SlotControl(const char* prefix, int slot) {
    return std::string(prefix) + std::to_string(slot);
}

// Every kStoredBlank character becomes a space for display.
std::string ShownText(std::string_view stored) {
    std::string text(stored);
    for (char& c : text)
        if (c == kStoredBlank) c = ' ';
    return text;
}

// An out-of-range index counts as locked; otherwise the car's name must appear in the profile's
// unlocked list.
bool CarUnlocked(int car) {
    if (car < 0 || car >= static_cast<int>(CarList.size())) return false;
    for (const Name64& name : CurrentProfile.unlockedCars)
        if (name.View() == CarList[static_cast<size_t>(car)].name.View()) return true;
    return false;
}

bool TrackUnlocked(int track) {
    if (track < 0 || track >= static_cast<int>(TrackList.size())) return false;
    for (const Name64& name : CurrentProfile.unlockedTracks)
        if (name.View() == TrackList[static_cast<size_t>(track)].name.View()) return true;
    return false;
}

// Any value other than 0 or 1 reads as Hard.
const char* DifficultyText(int difficulty) {
    switch (difficulty) {
        case 0:
            return "Difficulty: Easy";
        case 1:
            return "Difficulty: Medium";
        default:
            return "Difficulty: Hard";
    }
}

void Hide(const char* dialog) {
    gGuiManager.SetVisible(dialog, false);
}
// Focus returns to the control that Present remembered for this dialog, or else to its first
// child.
void ShowAndFocus(const char* dialog) {
    gGuiManager.SetVisible(dialog, true);
    gFrontEnd.FocusBack(dialog);
}

}  // namespace

// Formats MM:SS:T, truncating at each step: 125.37 gives minutes 2, whole seconds 5 and tenths 3,
// so "02:05:3". Minutes above 99 print as 99, while the seconds are still taken from the real
// minutes.
std::string RacerTimeText(float seconds) {
    const int minutes = static_cast<int>(seconds / 60.0f);
    char text[48];
    int used = 0;
    if (minutes <= 9)
        used = std::snprintf(text, sizeof text, "0%i:", minutes);
    else if (minutes > 99)
        used = std::snprintf(text, sizeof text, "99:");
    else
        used = std::snprintf(text, sizeof text, "%i:", minutes);
    const int wholeSeconds = static_cast<int>(seconds - 60.0f * static_cast<float>(minutes));
    used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used),
                          wholeSeconds <= 9 ? "0%i:" : "%i:", wholeSeconds);
    const int tenths = static_cast<int>(
        (seconds - 60.0f * static_cast<float>(minutes) - static_cast<float>(wholeSeconds)) * 10.0f);
    std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%i", tenths);
    return text;
}

// Centres the dialog horizontally (a width of 0.4 gives x = 0.3). With kCentred its middle goes to
// y, and with kTop its top edge does. The dialog is then raised, shown and its first child
// focused.
void FrontEnd::Present(const char* dialog, float y, Anchor anchor) {
    // opener_ is the control that had focus when this frame's commands began. It is kept so
    // FocusBack can return focus to it when the user comes back to its window.
    if (opener_ && opener_->CanTakeFocus()) {
        // One opener per window: the latest one is where the focus returns.
        const Base_Widget* window = opener_->parent;
        openers_.erase(
            std::remove_if(openers_.begin(), openers_.end(),
                           [window](const Base_Widget* o) { return o->parent == window; }),
            openers_.end());
        openers_.push_back(opener_);
    }
    gGuiManager.SetX(dialog, 0.5f - gGuiManager.GetWidth(dialog) * 0.5f);
    gGuiManager.SetY(dialog,
                     anchor == Anchor::kCentred ? y - gGuiManager.GetHeight(dialog) * 0.5f : y);
    gGuiManager.SetOnTop(dialog, true);
    gGuiManager.SetVisible(dialog, true);
    gGuiManager.FocusFirstChild(dialog);
}

// Stretches the dialog over its parent, shows it and gives focus back in the same way as
// FocusBack.
void FrontEnd::Fill(const char* dialog) {
    gGuiManager.FitToParent(dialog, true);
    gGuiManager.SetVisible(dialog, true);
    FocusBack(dialog);
}

// Gives focus to the remembered opener inside this dialog. If that opener is hidden, none is
// remembered or the dialog is not found, the first child gets focus instead.
void FrontEnd::FocusBack(const char* dialog) {
    const Base_Widget* window = gGuiManager.FindWidget(dialog);
    for (Base_Widget* opener : openers_) {
        if (!window || opener->parent != window) continue;
        // A control hidden since (a deleted slot's button) cannot take it back.
        if (!opener->visible) break;
        opener->SetFocus(true);
        return;
    }
    gGuiManager.FocusFirstChild(dialog);
}

void FrontEnd::HideOkButtons() {
    for (int slot = 1; slot <= kProfileSlots; ++slot)
        gGuiManager.SetVisible(SlotControl("IDPS_OkPL", slot).c_str(), false);
}

// Shows the car's four ratings as disabled sliders on a 0..100 scale; each rating is truncated, so
// 72.9 shows as 72. An out-of-range car leaves the bars as they were.
void FrontEnd::RefreshCarBars(int car) {
    if (car < 0 || car >= static_cast<int>(CarList.size())) return;
    const CarRecord& record = CarList[static_cast<size_t>(car)];
    const struct {
        const char* slider;
        float rating;
    } bars[] = {{"IDCS_SLCarSpeed", record.speedRating},
                {"IDCS_SLCarAccel", record.accelerationRating},
                {"IDCS_SLCarHandle", record.handlingRating},
                {"IDCS_SLCarMass", record.massRating}};
    for (const auto& bar : bars) {
        gGuiManager.SetMax(bar.slider, 100);
        gGuiManager.SetValue(bar.slider, static_cast<int>(bar.rating));
        gGuiManager.SetEnabled(bar.slider, false);
    }
}

// Once a viewport exists, cursor x is made relative to the centred 4:3 frame and the width is that
// frame's; before that the whole screen is used.
GuiCursor FrontEnd::MenuCursor() {
    float left = 0, width = ScreenSize.x;
    if (gBufferPool.Viewport().Width > 0) gBufferPool.FrameSpan(QuadFrame::kCentre, &left, &width);
    return {CursorPos.x - left, CursorPos.y, width, ScreenSize.y, kCursorSpeed};
}

// The GUI moves the cursor in frame coordinates, and then the frame's left edge is added back to
// get the screen position. The scene sees the mouse only when the GUI reported no command, with
// the position given as a fraction of the screen.
void FrontEnd::ProcessMouse() {
    gInputSystem.ReadMouse();
    const DIMOUSESTATE& mouse = gInputSystem.mouseState;
    GuiCursor cursor = MenuCursor();
    const float frameLeft = CursorPos.x - cursor.x;
    gGuiManager.RouteMouse(&cursor, mouse.lX, mouse.lY, mouse.lZ, mouse.rgbButtons, !nameEntry,
                           !gVideoSystem.settings.windowed);
    CursorPos = {cursor.x + frameLeft, cursor.y};
    if (gGuiManager.lastId == 0 && ScreenSize.x > 0 && ScreenSize.y > 0)
        gSceneManager.RouteMouse(mouse, gGuiManager.mouseState, CursorPos.x / ScreenSize.x,
                                 CursorPos.y / ScreenSize.y);

    // The high bit of a DirectInput button byte marks the button as held. Either button ends the
    // splash, and the flag stops the same press from also acting as a menu command.
    const bool left = (mouse.rgbButtons[0] & 0x80) != 0;
    const bool right = (mouse.rgbButtons[1] & 0x80) != 0;
    leftSplashThisFrame_ = false;
    if (screenState == kStateMain && splashActive && (left || right)) {
        LeaveSplash();
        leftSplashThisFrame_ = true;
    }
    // During name entry, the name is confirmed when the GUI's mouse state is 1 and the cursor is
    // over the slot's OK button.
    if (nameEntry && gGuiManager.mouseState == 1 && OkButtonUnderCursor()) ConfirmName();
}

// The OK button of the slot being named, from its control's rectangle, so a
// layout that moves it keeps the click working.
bool FrontEnd::OkButtonUnderCursor() const {
    const Base_Widget* ok = gGuiManager.FindWidget(SlotControl("IDPS_OkPL", entrySlot).c_str());
    if (!ok || ScreenSize.x <= 0 || ScreenSize.y <= 0) return false;
    float left = 0, top = 0;
    ok->GetAbsolutePos(&left, &top);
    const GuiCursor at = MenuCursor();
    if (at.width <= 0) return false;
    const float x = at.x / at.width;
    const float y = at.y / at.height;
    // The comparisons are strict, so a cursor exactly on the button's edge counts as outside.
    return x > left && x < left + ok->w && y > top && y < top + ok->h;
}

void FrontEnd::ProcessKeyboard() {
    gInputSystem.ReadKeyboard();
    // The pad drives while a race runs and moves through the menus otherwise.
    const bool driving = screenState == kStateRacing && RaceRunning() && !gSceneManager.IsPaused();
    gInputSystem.ReadGamepad(!driving);
    // Without a keyboard no events are read, so no key reaches the name entry, the bindings or the
    // GUI.
    const DWORD count = gInputSystem.keyboard ? gInputSystem.eventCount : 0;
    const DIDEVICEOBJECTDATA* items = gInputSystem.events;
    // Esc and G are latched here for the handlers later in the frame, which clear them once they
    // are used.
    escapePressed_ = gInputSystem.KeyDown(DIK_ESCAPE, 1);
    gPressed_ = gInputSystem.KeyDown(DIK_G, 1);

    // Decided before the entry handles its keys: the Enter that confirms a name
    // must not also press the next screen's focused button.
    const bool routeKeys = !nameEntry;
    if (nameEntry && screenState == kStatePlayerSelect) HandleNameEntryKeys(items, count);
    // ControlsKeys sees the keys first; when it takes one, the GUI does not get it.
    if (ControlsKeys(items, count)) {
        // The key went to the action being set: Esc there only cancels.
        escapePressed_ = false;
    } else if (routeKeys) {
        gGuiManager.RouteKeys(gInputSystem.keyboard, items, count);
    }
    if (screenState == kStateMain && splashActive && gInputSystem.AnyKeyPressed(1)) {
        LeaveSplash();
        leftSplashThisFrame_ = true;
    }
    if (screenState == kStateRacing && RaceRunning()) RacingKeys();
    // The scene always gets the raw key state and events, after the front end has handled them.
    gSceneManager.RouteKeyboard(gInputSystem.keys, items, count);
}

// Edits the slot's button text in place, with a trailing underscore as the caret. A typed
// character replaces the underscore and adds a new one ("Bo_" plus b gives "Bob_"). Backspace
// removes the character before the caret ("Bob_" gives "Bo_"), and Enter confirms after the text
// is stored.
void FrontEnd::HandleNameEntryKeys(const DIDEVICEOBJECTDATA* items, DWORD count) {
    const std::string button = SlotControl("IDPS_PLSEL", entrySlot);
    std::string text = gGuiManager.GetText(button.c_str());
    if (text.empty() || text.back() != '_') text += '_';
    if (escapePressed_) {
        // Consumed here: the same Esc must not also leave the player selection.
        escapePressed_ = false;
        nameEntry = false;
        gGuiManager.SetText(button.c_str(), "New Player");
        HideOkButtons();
        return;
    }
    // Every key of the frame in the order it was pressed: quick typing puts
    // several into one frame.
    bool confirm = false;
    for (DWORD i = 0; i < count && !confirm; ++i) {
        // Only key-down events, marked by the high bit of dwData, are handled.
        if (!(items[i].dwData & 0x80)) continue;
        const DWORD key = items[i].dwOfs;
        const int typed = gInputSystem.TypedCharAt(i);
        if (typed >= 32 && typed <= 126) {
            // A size below 25 leaves room for at most 24 characters before the underscore.
            if (text.size() < kMaxEntryText) {
                text.back() = static_cast<char>(typed);
                text += '_';
            }
        } else if (key == DIK_BACK) {
            // Erases the character just before the underscore; a lone "_" stays as it is.
            if (text.size() > 1) text.erase(text.size() - 2, 1);
        } else if (key == DIK_RETURN || key == DIK_NUMPADENTER) {
            // Keys after Enter in the same frame are ignored.
            confirm = true;
        }
    }
    gGuiManager.SetText(button.c_str(), text.c_str());
    if (confirm) ConfirmName();
}

// Takes the text back from the slot's button, drops the caret underscore and creates the profile
// in that slot.
void FrontEnd::ConfirmName() {
    const std::string button = SlotControl("IDPS_PLSEL", entrySlot);
    std::string text = gGuiManager.GetText(button.c_str());
    // Only the underscore: nothing typed yet.
    if (text.size() < 2) return;
    if (text.back() == '_') text.pop_back();
    CreateProfile(entrySlot, text.c_str());
}

void FrontEnd::RacingKeys() {
    TNode_GameLogic* race = Race();
    // When there is no race object, the timer counts as 0, which falls in the pause window.
    const float finishTimer = race ? race->finishTimer : 0.0f;
    // Esc, the bound pause action and the pad's Start button all count.
    const bool escape =
        escapePressed_ ||
        gKeyBindings.Pressed(gInputSystem.events, gInputSystem.eventCount, DriveAction::kPause) ||
        gInputSystem.PadPressed(PadButton::kStart);
    // G ends the race only while it drives nothing.
    const bool g = gPressed_ && !gKeyBindings.Find(DIK_G);
    // Used up here: the screen a finished race returns to must not see them.
    escapePressed_ = gPressed_ = false;
    // A timer of 0 toggles the pause and 150 does nothing. At 400 the race ends and the method
    // returns, so G is not also checked.
    if (escape) {
        if (finishTimer <= kPauseWindowMs) {
            TogglePause();
        } else if (finishTimer > kEndRaceAfterMs) {
            FinishRace(false);
            return;
        }
    }
    // A G that no drive action uses ends a still-running race, passing true to FinishRace.
    if (g && RaceRunning()) FinishRace(true);
}

// Pausing hides the main and game-selection dialogs and presents the game menu with the GUI shown.
// Resuming hides both the menu and the GUI.
void FrontEnd::TogglePause() {
    if (gSceneManager.IsPaused()) {
        gSceneManager.Resume();
        guiVisible = false;
        Hide("IDD_GameMenu");
    } else {
        gSceneManager.Pause();
        guiVisible = true;
        Hide("IDD_Main");
        Hide("IDD_GameSelect");
        Present("IDD_GameMenu", kGameMenuY, Anchor::kCentred);
    }
}

// opener_ is set only while commands run, so only dialogs presented by a command remember what had
// focus.
void FrontEnd::ProcessCommands() {
    opener_ = FocusWidget();
    CommandsOfState();
    opener_ = nullptr;
}

void FrontEnd::CommandsOfState() {
    const int id = gGuiManager.lastId;
    const int event = gGuiManager.lastEvent;
    // These five event codes play the click sound, but only outside a running race or while the
    // race is paused.
    const bool clickEvent = event == 2 || event == 4 || event == 5 || event == 6 || event == 7;
    if (id != 0 && clickEvent && (!RaceRunning() || gSceneManager.IsPaused()))
        gSoundSystem.PlaySample(clickSample, false);

    // Each state reads the single last command that the GUI reported.
    switch (screenState) {
        case kStateMain:
            MainCommands();
            break;
        case kStateOptions:
            OptionsCommands();
            break;
        case kStateControls:
            ControlsCommands();
            break;
        case kStateHelp:
            BackTo(On("IDH_Back", kEventLeftUp), "IDD_Help", "IDD_Main", kStateMain);
            break;
        case kStateCredits:
            BackTo(On("IDC_Back", kEventLeftUp), "IDD_Credits", "IDD_Main", kStateMain);
            break;
        case kStateQuickCar:
        case kStateTourCar:
            CarCommands();
            break;
        case kStateQuickTrack:
            TrackCommands();
            break;
        case kStateRacing:
            RacingCommands();
            break;
        case kStateQuitMain:
        case kStateQuitGameSelect:
            QuitCommands();
            break;
        case kStatePlayerSelect:
            PlayerSelectCommands();
            break;
        case kStateGameSelect:
            GameSelectCommands();
            break;
        case kStateTourSelect:
            TournamentCommands();
            break;
        case kStateTourDifficulty:
            // IDSTD_Normal chooses difficulty 0 and IDSTD_Harcore chooses 1; Back or Esc returns
            // to the tournament car selection.
            if (Clicked("IDSTD_Normal")) {
                ChooseTourDifficulty(0);
            } else if (Clicked("IDSTD_Harcore")) {
                ChooseTourDifficulty(1);
            } else if (On("IDSTD_Back", kEventLeftUp) || escapePressed_) {
                Hide("IDD_SelTourDifficulty");
                ShowAndFocus("IDD_CarSel");
                screenState = kStateTourCar;
            }
            break;
        case kStateContinueTour:
            ContinueTourCommands();
            break;
        case kStateTourRace:
            if (On("IDTTS_Back", kEventLeftUp)) {
                Hide("IDD_TourTrackSel");
                FocusBack("IDD_GameSelect");
                screenState = kStateGameSelect;
            } else {
                TournamentCommands();
            }
            break;
        case kStateUnlockMessage:
        case kStateTourStandings:
            // On both screens, OK or Esc calls ShowNextUnlock.
            if (On(screenState == kStateUnlockMessage ? "IDM_Ok" : "IDTST_Ok", kEventLeftUp) ||
                escapePressed_)
                ShowNextUnlock();
            break;
        case kStateTopRacers:
            TopRacersCommands();
            break;
        case kStateQuickRecord:
        case kStateTourRecord:
        case kStateLastTourRecord:
            RecordMessageCommands();
            break;
        case kStateResults:
            ResultsCommands();
            break;
        case kStateDeleteProfile:
            if (Clicked("IDDP_Yes"))
                AnswerDeleteProfile(true);
            else if (Clicked("IDDP_No"))
                AnswerDeleteProfile(false);
            break;
        default:
            break;
    }
}

// The trigger or a pending Esc hides the dialog, focuses the one behind it and sets the state;
// otherwise nothing changes.
void FrontEnd::BackTo(bool trigger, const char* dialog, const char* focus, int state) {
    if (!trigger && !escapePressed_) return;
    Hide(dialog);
    FocusBack(focus);
    screenState = state;
}

void FrontEnd::MainCommands() {
    // The press that ends the splash is not also a menu command.
    if (splashActive || leftSplashThisFrame_) return;
    // Esc on the main menu opens the quit question, as the Exit button does.
    if (Clicked("IDM_Exit") || escapePressed_) {
        Present("IDD_QuitMenu", kQuitY, Anchor::kCentred);
        screenState = kStateQuitMain;
    } else if (Clicked("IDM_Start")) {
        Present("IDD_PlayerSelect", kPlayerSelectY, Anchor::kCentred);
        FillPlayerSlots();
        screenState = kStatePlayerSelect;
    } else if (Clicked("IDM_Options")) {
        OpenOptions();
        screenState = kStateOptions;
    } else if (Clicked("IDM_Credits")) {
        Present("IDD_Credits", kCreditsY, Anchor::kCentred);
        screenState = kStateCredits;
    } else if (Clicked("IDM_Help")) {
        Present("IDD_Help", kTopY, Anchor::kTop);
        screenState = kStateHelp;
    } else if (Clicked("IDM_TopScores")) {
        Present("IDD_TopScores", kTopY, Anchor::kTop);
        // The top racers screen always opens on the first track.
        displayedTrack = 0;
        screenState = kStateTopRacers;
    }
}

void FrontEnd::QuitCommands() {
    // Enter on the focused answer counts as its click, as on every other menu button.
    if (Clicked("IDQM_Yes")) {
        DestroyWindow(gWindow);
        return;
    }
    // No or Esc goes back to whichever menu the quit question came from: the main menu or game
    // selection.
    if (screenState == kStateQuitMain)
        BackTo(Clicked("IDQM_No"), "IDD_QuitMenu", "IDD_Main", kStateMain);
    else
        BackTo(Clicked("IDQM_No"), "IDD_QuitMenu", "IDD_GameSelect", kStateGameSelect);
}

void FrontEnd::PlayerSelectCommands() {
    // While a name is being typed, clicks on the slot and delete buttons are swallowed: the loop
    // returns without acting on them.
    for (int slot = 1; slot <= kProfileSlots; ++slot) {
        if (Clicked(SlotControl("IDPS_PLSEL", slot).c_str())) {
            if (!nameEntry) ChooseSlot(slot);
            return;
        }
        if (Clicked(SlotControl("IDPS_DelPL", slot).c_str())) {
            if (!nameEntry) DeleteProfile(slot);
            return;
        }
    }
    // Esc leaves only when no name is being typed; the Back button leaves in either case.
    if (On("IDPS_Back", kEventLeftUp) || (escapePressed_ && !nameEntry)) {
        Hide("IDD_PlayerSelect");
        FocusBack("IDD_Main");
        screenState = kStateMain;
    }
}

void FrontEnd::GameSelectCommands() {
    if (Clicked("IDGS_Main")) {
        gGuiManager.SetVisible("IDD_Main", true);
        Hide("IDD_GameSelect");
        FocusBack("IDD_Main");
        // Going back to the main menu saves the profile and clears its name.
        SaveProfile();
        CurrentProfile.name.Set("");
        screenState = kStateMain;
    } else if (Clicked("IDGS_Quick")) {
        OpenCarSelection(CurrentProfile.quickCar);
        screenState = kStateQuickCar;
    } else if (Clicked("IDGS_Tour")) {
        // A tournament name other than "-1" offers to continue; "-1" goes straight to choosing the
        // tournament car.
        if (CurrentProfile.tournamentName.View() != "-1") {
            Present("IDD_ContTour", kQuitY, Anchor::kCentred);
            screenState = kStateContinueTour;
        } else {
            OpenCarSelection(CurrentProfile.tournamentCar);
            screenState = kStateTourCar;
        }
    } else if (Clicked("IDGS_Exit") || escapePressed_) {
        // The Exit button saves before the quit question; Esc opens the question without saving.
        if (!escapePressed_) SaveProfile();
        Present("IDD_QuitMenu", kQuitY, Anchor::kCentred);
        screenState = kStateQuitGameSelect;
    }
}

void FrontEnd::OpenCarSelection(int car) {
    Present("IDD_CarSel", kSelectionY, Anchor::kCentred);
    RefreshCarBars(car);
    // Each car selection starts with the car turned to 90 degrees.
    showcaseAngle = 90.0f;
}

void FrontEnd::CarCommands() {
    const bool tour = screenState == kStateTourCar;
    // This is a reference into the profile, so the car chosen for whichever mode is open is stored
    // at once.
    int& car = tour ? CurrentProfile.tournamentCar : CurrentProfile.quickCar;
    const int count = static_cast<int>(CarList.size());
    if (PreviousOf("IDCS_PrevCar", "IDCS_CarName")) {
        car = Wrap(car - 1, count);
        RefreshCarBars(car);
    } else if (NextOf("IDCS_NextCar", "IDCS_CarName")) {
        car = Wrap(car + 1, count);
        RefreshCarBars(car);
    } else if (On("IDCS_Cont", kEventLeftUp) || On("IDCS_CarName", kEventEnter)) {
        // A locked car cannot continue, and the click is ignored.
        if (!CarUnlocked(car)) return;
        Hide("IDD_CarSel");
        // A tournament goes on to its difficulty choice, and a quick race goes to track selection,
        // which starts on the profile's quick track.
        if (tour) {
            Present("IDD_SelTourDifficulty", kQuitY, Anchor::kCentred);
            screenState = kStateTourDifficulty;
        } else {
            Present("IDD_TrackSel", kSelectionY, Anchor::kCentred);
            displayedTrack = CurrentProfile.quickTrack;
            screenState = kStateQuickTrack;
        }
    } else if (On("IDCS_Back", kEventLeftUp) || escapePressed_) {
        Hide("IDD_CarSel");
        ShowAndFocus("IDD_GameSelect");
        screenState = kStateGameSelect;
    }
}

void FrontEnd::TrackCommands() {
    Profile& p = CurrentProfile;
    const int count = static_cast<int>(TrackList.size());
    if (PreviousOf("IDTS_PrevTrack", "IDTS_TrackName")) {
        p.quickTrack = Wrap(p.quickTrack - 1, count);
        displayedTrack = p.quickTrack;
    } else if (NextOf("IDTS_NextTrack", "IDTS_TrackName")) {
        p.quickTrack = Wrap(p.quickTrack + 1, count);
        displayedTrack = p.quickTrack;
    } else if (On("IDTS_Direction", kEventLeftUp) || On("IDTS_Direction", kEventRightUp) ||
               On("IDTS_Direction", kEventLeftArrow) || On("IDTS_Direction", kEventRightArrow)) {
        // Direction flips between 0 and 1; any input on the control, including a left or right
        // arrow, flips it.
        p.direction = 1 - p.direction;
    } else if (On("IDTS_LapsNum", kEventLeftUp) || On("IDTS_LapsNum", kEventRightArrow)) {
        p.laps += 2;
        if (p.laps > kMaxLaps) p.laps = kMinLaps;
    } else if (On("IDTS_LapsNum", kEventRightUp) || On("IDTS_LapsNum", kEventLeftArrow)) {
        p.laps -= 2;
        if (p.laps < kMinLaps) p.laps = kMaxLaps;
    } else if (On("IDTS_AINum", kEventLeftUp) || On("IDTS_AINum", kEventRightArrow)) {
        // Opponents cycle through 0..3 and difficulty through 0..2, wrapping at both ends.
        if (++p.opponents > 3) p.opponents = 0;
    } else if (On("IDTS_AINum", kEventRightUp) || On("IDTS_AINum", kEventLeftArrow)) {
        if (--p.opponents < 0) p.opponents = 3;
    } else if (On("IDTS_AIStr", kEventLeftUp) || On("IDTS_AIStr", kEventRightArrow)) {
        if (++p.difficulty > 2) p.difficulty = 0;
    } else if (On("IDTS_AIStr", kEventRightUp) || On("IDTS_AIStr", kEventLeftArrow)) {
        if (--p.difficulty < 0) p.difficulty = 2;
    } else if (On("IDTS_Cont", kEventLeftUp) || On("IDTS_TrackName", kEventEnter)) {
        // A locked track cannot start a race.
        if (TrackUnlocked(p.quickTrack)) StartQuickRace();
    } else if (On("IDTS_Back", kEventLeftUp) || escapePressed_) {
        Hide("IDD_TrackSel");
        gGuiManager.SetOnTop("IDD_CarSel", true);
        ShowAndFocus("IDD_CarSel");
        screenState = kStateQuickCar;
    }
}

void FrontEnd::RacingCommands() {
    // Outside the pause menu only the finish cap is checked: a running race ends itself once its
    // finish timer reaches 5000.
    if (!RaceRunning() || !gSceneManager.IsPaused()) {
        TNode_GameLogic* race = Race();
        if (RaceRunning() && !gSceneManager.IsPaused() && race &&
            race->finishTimer >= kFinishTimerCap)
            FinishRace(false);
        return;
    }
    if (Clicked("IDGM_Resume")) {
        gSceneManager.Resume();
        guiVisible = false;
        Hide("IDD_GameMenu");
    } else if (Clicked("IDGM_Restart")) {
        gSceneManager.Stop();
        gSceneManager.Start();
        guiVisible = false;
        Hide("IDD_GameMenu");
        LastFrameTime = static_cast<float>(timeGetTime());
    } else if (Clicked("IDGM_Back")) {
        LeaveRace();
    }
}

void FrontEnd::ContinueTourCommands() {
    if (Clicked("IDCT_New")) {
        // A new tournament first abandons the stored one, then opens car selection on the
        // tournament car.
        AbandonTournament();
        Hide("IDD_ContTour");
        OpenCarSelection(CurrentProfile.tournamentCar);
        screenState = kStateTourCar;
    } else if (Clicked("IDCT_Cont")) {
        Hide("IDD_ContTour");
        ResumeTournament();
    } else if (On("IDCT_Back", kEventLeftUp) || escapePressed_) {
        Hide("IDD_ContTour");
        ShowAndFocus("IDD_GameSelect");
        screenState = kStateGameSelect;
    }
}

void FrontEnd::TopRacersCommands() {
    const int count = static_cast<int>(TrackList.size());
    // Browsing tracks only changes displayedTrack; the profile is left untouched.
    if (PreviousOf("IDTPS_PrevTrack", "IDTPS_TrackName")) {
        displayedTrack = Wrap(displayedTrack - 1, count);
    } else if (NextOf("IDTPS_NextTrack", "IDTPS_TrackName")) {
        displayedTrack = Wrap(displayedTrack + 1, count);
    } else {
        BackTo(On("IDTPS_Back", kEventLeftUp), "IDD_TopScores", "IDD_Main", kStateMain);
    }
}

// OK or Esc closes the record message. A quick record returns to game selection, a tournament race
// record to the tournament's races, and the last tournament record to the standings.
void FrontEnd::RecordMessageCommands() {
    if (!On("IDM_Ok", kEventLeftUp) && !escapePressed_) return;
    Hide("IDD_Message");
    if (screenState == kStateQuickRecord) {
        Fill("IDD_GameSelect");
        screenState = kStateGameSelect;
    } else if (screenState == kStateTourRecord) {
        PresentTourRaces();
    } else {
        Present("IDD_TourStat", kTopY, Anchor::kTop);
        screenState = kStateTourStandings;
    }
}

void FrontEnd::AnimateScreens() {
    // The splash's pictures and prompt follow splashTimer through SplashLookAt each frame.
    if (splashActive) {
        const SplashLook look = SplashLookAt(splashTimer);
        gGuiManager.SetAlpha("IDSP_SS", look.shotAlpha);
        gGuiManager.SetAlpha("IDSP_Splash", look.splashAlpha);
        gGuiManager.SetVisible("IDSP_Anykey", look.anyKeyShown);
    }
    // Texts that depend on the profile or on the browsed track are rewritten every frame for the
    // open screen.
    switch (screenState) {
        case kStateQuickCar:
        case kStateTourCar: {
            const int car = screenState == kStateTourCar ? CurrentProfile.tournamentCar
                                                         : CurrentProfile.quickCar;
            // An out-of-range index leaves the previous text in place.
            if (car >= 0 && car < static_cast<int>(CarList.size()))
                gGuiManager.SetText(
                    "IDCS_CarName",
                    ShownText(CarList[static_cast<size_t>(car)].name.View()).c_str());
            break;
        }
        case kStateQuickTrack:
            TrackSelectionTexts();
            break;
        case kStateTourSelect:
        case kStateTourRace:
        case kStateTourStandings:
            TournamentTexts();
            break;
        case kStateTopRacers:
            TopRacersTexts();
            break;
        case kStateOptions:
            OptionsTexts();
            break;
        case kStateControls:
            ControlsTexts();
            break;
        default:
            break;
    }
}

void FrontEnd::TrackSelectionTexts() {
    const Profile& p = CurrentProfile;
    if (p.quickTrack >= 0 && p.quickTrack < static_cast<int>(TrackList.size()))
        gGuiManager.SetText(
            "IDTS_TrackName",
            ShownText(TrackList[static_cast<size_t>(p.quickTrack)].name.View()).c_str());
    // Direction 0 reads Forward, and any other value reads Backward.
    gGuiManager.SetText("IDTS_Direction",
                        p.direction == 0 ? "Direction: Forward" : "Direction: Backward");
    char text[64];
    std::snprintf(text, sizeof text, "Num of Laps: %i", p.laps);
    gGuiManager.SetText("IDTS_LapsNum", text);
    std::snprintf(text, sizeof text, "Opponents:  %i", p.opponents);
    gGuiManager.SetText("IDTS_AINum", text);
    gGuiManager.SetText("IDTS_AIStr", DifficultyText(p.difficulty));
}

void FrontEnd::TopRacersTexts() {
    if (displayedTrack < 0 || displayedTrack >= static_cast<int>(TrackList.size())) return;
    const TrackRecord& track = TrackList[static_cast<size_t>(displayedTrack)];
    gGuiManager.SetText("IDTPS_TrackName", ShownText(track.name.View()).c_str());
    // Control numbers start at 1 while the table starts at 0, so IDTPS_PlName1 shows topRacers[0].
    for (int p = 1; p <= kTopRacersPerTrack; ++p) {
        const RacerTime& entry = track.topRacers[p - 1];
        gGuiManager.SetText(SlotControl("IDTPS_PlName", p).c_str(),
                            ShownText(entry.name.View()).c_str());
        gGuiManager.SetText(SlotControl("IDTPS_PlTime", p).c_str(),
                            RacerTimeText(entry.time).c_str());
    }
}
