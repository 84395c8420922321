// The options screen: video mode and full screen applied with the device
// restart, detail level for the next race, brightness and volumes live.

#include <cstdio>
#include <initializer_list>

#include "core/core.h"
#include "core/frame_globals.h"
#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "sound/sound_system.h"
#include "video/video_system.h"

namespace {

constexpr float kOptionsY = 0.645f;
constexpr int kBrightnessOffset = 10;  // slider 0..180 is brightness 10..190
// A brightness step of 15 crosses the 0..180 slider in 12 presses, and a volume step of 10 crosses
// 0..100 in 10 presses.
constexpr int kBrightnessStep = 15;
constexpr int kVolumeStep = 10;

// Looks only at the most recent GUI command (lastId), so it is true when that command came from
// the named control with any of the listed events.
bool On(const char* name, std::initializer_list<int> events) {
    for (int event : events)
        if (gGuiManager.IsCommand(gGuiManager.lastId, name, event)) return true;
    return false;
}

// +1 for a click or Right, -1 for a right click or Left, else 0.
int StepOf(const char* name) {
    if (On(name, {kEventLeftUp, kEventRightArrow})) return 1;
    if (On(name, {kEventRightUp, kEventLeftArrow})) return -1;
    return 0;
}

// Format and windowed mode are ignored, so two modes that differ only in format count as the same;
// StepMode's twin search relies on this.
bool SameMode(const VideoSettings& a, const VideoSettings& b) {
    return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount;
}

}  // namespace

// Pending video changes go into workingVideo and reach the device only on Apply, while brightness
// is previewed live; the backup lets Cancel undo that preview.
void FrontEnd::OpenOptions() {
    Present("IDD_Options", kOptionsY, Anchor::kCentred);
    workingVideo = gVideoSystem.settings;
    brightnessBackup = gVideoSystem.brightness;
    gGuiManager.SetMax("IDO_TrBright", 180);
    // Stored brightness 190 puts the slider at 180, its maximum.
    gGuiManager.SetValue("IDO_TrBright", gVideoSystem.brightness - kBrightnessOffset);
    gGuiManager.SetMax("IDO_TrGrDet", 7);
    gGuiManager.SetValue("IDO_TrGrDet", DetailLevel);
    gGuiManager.SetMax("IDO_TrSound", 100);
    gGuiManager.SetValue("IDO_TrSound", SoundVolume);
    gGuiManager.SetMax("IDO_TrMusic", 100);
    gGuiManager.SetValue("IDO_TrMusic", MusicVolume);
    screenState = kStateOptions;
}

// The video system picks the neighbouring mode; when it returns one equal to the starting mode,
// the adapter's mode list is searched here for the next mode that really differs.
void FrontEnd::StepMode(bool forward) {
    const VideoSettings before = workingVideo;
    if (forward) {
        gVideoSystem.NextMode(&workingVideo);
    } else {
        gVideoSystem.PreviousMode(&workingVideo);
    }
    // The mode search matches width, height and bit count only, so from the first
    // of two twins in different formats it would land on the second forever:
    // step on from the last twin instead.
    if (!SameMode(before, workingVideo)) return;
    const AdapterInfo& adapter = gVideoSystem.CurrentAdapter();
    // Forward keeps the last matching index and backward the first, so the search starts outside
    // the run of twins. With 800x600x32 twins at indices 3 and 4, forward starts from 4 and
    // backward from 3.
    int last = -1;
    for (int i = 0; i < adapter.modeCount; ++i) {
        const ModeInfo& mode = adapter.modes[i];
        if (static_cast<int>(mode.width) == before.width &&
            static_cast<int>(mode.height) == before.height &&
            BitCountOf(mode.format) == before.bitCount)
            if (forward || last < 0) last = i;
    }
    // With no match or fewer than two modes, workingVideo stays as the video system left it.
    if (last < 0 || adapter.modeCount < 2) return;
    const int count = adapter.modeCount;
    for (int n = 1; n < count; ++n) {
        // Backward wraps without going negative: with last 0, n 1 and count 5, ((0 - 1) % 5 + 5) %
        // 5 gives 4.
        const int i = forward ? (last + n) % count : ((last - n) % count + count) % count;
        const ModeInfo& mode = adapter.modes[i];
        // Starting from workingVideo keeps its windowed flag and other fields; only the mode
        // fields are replaced.
        VideoSettings candidate = workingVideo;
        candidate.width = static_cast<int>(mode.width);
        candidate.height = static_cast<int>(mode.height);
        candidate.format = mode.format;
        candidate.bitCount = BitCountOf(mode.format);
        // If every other mode equals the starting one, the loop ends and workingVideo is left
        // unchanged.
        if (!SameMode(before, candidate)) {
            workingVideo = candidate;
            return;
        }
    }
}

// The values are pushed to the sound system but not stored, so Cancel can restore the saved ones.
void FrontEnd::SetOptionVolumes(int sound, int music) {
    gSoundSystem.SetSampleVolume(sound);
    gSoundSystem.SetStreamVolume(music);
}

// At most one branch runs per call, so the order of the chain decides which control wins. Moving a
// slider focuses its label row, and clicks or arrows on the label move the slider. Detail is only
// read at Apply, while brightness and volumes take effect at once as a preview.
void FrontEnd::OptionsCommands() {
    if (On("IDO_Resolution", {kEventLeftUp, kEventRightArrow})) {
        StepMode(true);
    } else if (On("IDO_Resolution", {kEventRightUp, kEventLeftArrow})) {
        StepMode(false);
    } else if (On("IDO_Fullscreen",
                  {kEventLeftUp, kEventRightUp, kEventLeftArrow, kEventRightArrow})) {
        workingVideo.windowed = workingVideo.windowed ? 0 : 1;
    } else if (On("IDO_TrGrDet", {kEventSlider})) {
        gGuiManager.SetFocus("IDO_GraphicDet", true);
    } else if (const int step = StepOf("IDO_GraphicDet")) {
        gGuiManager.SetValue("IDO_TrGrDet", gGuiManager.GetValue("IDO_TrGrDet") + step);
    } else if (On("IDO_TrBright", {kEventSlider})) {
        gGuiManager.SetFocus("IDO_Brightness", true);
        gVideoSystem.brightness = gGuiManager.GetValue("IDO_TrBright") + kBrightnessOffset;
        gVideoSystem.ApplyBrightness();
    } else if (const int step = StepOf("IDO_Brightness")) {
        gGuiManager.SetValue("IDO_TrBright",
                             gGuiManager.GetValue("IDO_TrBright") + step * kBrightnessStep);
        gVideoSystem.brightness = gGuiManager.GetValue("IDO_TrBright") + kBrightnessOffset;
        gVideoSystem.ApplyBrightness();
    } else if (On("IDO_TrSound", {kEventSlider})) {
        gGuiManager.SetFocus("IDO_Sound", true);
        gSoundSystem.SetSampleVolume(gGuiManager.GetValue("IDO_TrSound"));
        // The click is played at the new sample volume so the change can be heard.
        gSoundSystem.PlaySample(clickSample, false);
    } else if (const int step = StepOf("IDO_Sound")) {
        gGuiManager.SetValue("IDO_TrSound",
                             gGuiManager.GetValue("IDO_TrSound") + step * kVolumeStep);
        gSoundSystem.SetSampleVolume(gGuiManager.GetValue("IDO_TrSound"));
        gSoundSystem.PlaySample(clickSample, false);
    } else if (On("IDO_TrMusic", {kEventSlider})) {
        gGuiManager.SetFocus("IDO_Music", true);
        gSoundSystem.SetStreamVolume(gGuiManager.GetValue("IDO_TrMusic"));
    } else if (const int step = StepOf("IDO_Music")) {
        gGuiManager.SetValue("IDO_TrMusic",
                             gGuiManager.GetValue("IDO_TrMusic") + step * kVolumeStep);
        gSoundSystem.SetStreamVolume(gGuiManager.GetValue("IDO_TrMusic"));
    } else if (On("IDO_Controls", {kEventLeftUp})) {
        OpenControls();
    } else if (On("IDO_Back", {kEventLeftUp}) || escapePressed_) {
        CancelOptions();
    } else if (On("IDO_Apply", {kEventLeftUp})) {
        ApplyOptions();
    }
}

// SoundVolume and MusicVolume still hold the values from before the screen opened, because only
// Apply writes them; workingVideo is discarded because OpenOptions copies it afresh.
void FrontEnd::CancelOptions() {
    SetOptionVolumes(SoundVolume, MusicVolume);
    gVideoSystem.brightness = brightnessBackup;
    gVideoSystem.ApplyBrightness();
    gGuiManager.SetVisible("IDD_Options", false);
    screenState = kStateMain;
    FocusBack("IDD_Main");
}

// The device restarts only when width, height, bit count or windowed mode differ from the current
// settings, and the whole workingVideo, format included, is then copied. Without gCore the
// settings are stored but no restart happens.
void FrontEnd::ApplyOptions() {
    const VideoSettings& current = gVideoSystem.settings;
    if (workingVideo.bitCount != current.bitCount || workingVideo.windowed != current.windowed ||
        workingVideo.height != current.height || workingVideo.width != current.width) {
        gVideoSystem.settings = workingVideo;
        if (gCore) gCore->RestoreDevice();
    }
    // The slider is read again rather than trusting the live preview, giving the same value.
    gVideoSystem.brightness = gGuiManager.GetValue("IDO_TrBright") + kBrightnessOffset;
    gVideoSystem.ApplyBrightness();
    DetailLevel = gGuiManager.GetValue("IDO_TrGrDet");
    SoundVolume = gGuiManager.GetValue("IDO_TrSound");
    MusicVolume = gGuiManager.GetValue("IDO_TrMusic");
    SetOptionVolumes(SoundVolume, MusicVolume);
    gGuiManager.SetVisible("IDD_Options", false);
    screenState = kStateMain;
    FocusBack("IDD_Main");
}

// A 1024x768 mode at 32 bits reads "Resolution      1024x768x32"; snprintf cuts the text to 64
// bytes. A nonzero windowed flag shows "Fullscreen       Off".
void FrontEnd::OptionsTexts() {
    char text[64];
    std::snprintf(text, sizeof text, "Resolution      %ix%ix%i", workingVideo.width,
                  workingVideo.height, workingVideo.bitCount);
    gGuiManager.SetText("IDO_Resolution", text);
    gGuiManager.SetText("IDO_Fullscreen",
                        workingVideo.windowed ? "Fullscreen       Off" : "Fullscreen       On");
}
