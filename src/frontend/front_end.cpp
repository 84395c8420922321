/*
 * Starts the front end and advances it every frame. InitGame loads the GUI layout, data lists,
 * pictures, sound and the menu playlist into gFrontEnd's fields. Update then uses those pictures
 * and playlist. It turns milliseconds into tenths of a second, then runs the scene, the splash
 * timer, the music fade, the screenshot slideshow, the showcase spin and the tournament preview
 * cycle. When no race is running, it builds the view from the shared camera globals, and it
 * refreshes the view frustum on every frame that has a device.
 */
#include "frontend/front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/frame_globals.h"
#include "core/log_file.h"
#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/playlist.h"
#include "data/top_racers.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "frontend/career.h"
#include "frontend/front_end_timing.h"
#include "gui/gui_manager.h"
#include "gui/gui_skin.h"
#include "input/key_bindings.h"
#include "platform/d3dx8_texture.h"
#include "platform/system.h"
#include "race/game_logic.h"
#include "race/race_camera.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"
#include "sound/sound_system.h"
#include "vehicle/car_draw.h"
#include "video/video_system.h"

FrontEnd gFrontEnd;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;

// The video system's device. Update returns early while it is null.
IDirect3DDevice8* Device() {
    return gVideoSystem.device;
}

// The D3DX load of the showcase environment map: file size, full chain, the back
// buffer's format, managed. A missing file leaves the pointer null.
IDirect3DTexture8* LoadEnvironmentMap(IDirect3DDevice8* device, const char* file) {
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileExA(
            device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, gVideoSystem.settings.format,
            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
        return nullptr;
    return texture;
}

template <typename T>
void ReleaseTexture(T** texture) {
    // Nulls the pointer after releasing it, so a second call does nothing.
    if (*texture) (*texture)->Release();
    *texture = nullptr;
}

// Sets picture and alpha together. Used when a crossfade ends and the front layer takes over the
// new shot.
void SetScreenshot(const char* control, const TextureRef& picture, float alpha) {
    gGuiManager.SetPicture(control, picture);
    gGuiManager.SetAlpha(control, alpha);
}

}  // namespace

// Draws again until the shot differs from previous, so a crossfade never fades a picture into
// itself.
int NextShot(int previous) {
    int shot = RandomBelow(kShotCount);
    while (shot == previous) shot = RandomBelow(kShotCount);
    return shot;
}

// fade is in tenths of a second; 25.5 maps to 100. For example, fade 12.75 gives 12.75 / 25.5 *
// 100 = 50.
int MusicFadeVolume(float fade) {
    return static_cast<int>(fade / 25.5f * 100.0f);
}

// t is in tenths of a second. Nothing shows before 10, the shot fades in until 25, holds until 45
// and fades out until 60, then the splash fades in until 67 and stays. Example: t = 17.5 gives
// shotAlpha 7.5 * 255 / 15 = 127.5.
SplashLook SplashLookAt(float t) {
    SplashLook look{};
    if (t < 10.0f) return look;
    if (t < 25.0f) {
        look.shotAlpha = (t - 10.0f) * 255.0f / 15.0f;
    } else if (t < 45.0f) {
        look.shotAlpha = 255.0f;
    } else if (t < 60.0f) {
        look.shotAlpha = (60.0f - t) * 255.0f / 15.0f;
    } else if (t < 67.0f) {
        look.splashAlpha = (t - 60.0f) * 255.0f / 7.0f;
    } else {
        look.splashAlpha = 255.0f;
        look.anyKeyShown = t >= 75.0f;
    }
    return look;
}

// Every field takes its in-class initializer. Device textures are released only by
// ReleaseResources.
void FrontEnd::Reset() {
    *this = FrontEnd();
}

// Puts the camera 25 units out at 24 degrees of elevation, pitched down 24 degrees, so it looks at
// the point 1.5 above the origin.
void FrontEnd::ResetMenuCamera() {
    gCameraYawGlobal = 0.0f;
    gCameraPitchGlobal = -24.0f;
    const float a = 24.0f * kDegToRad;
    gCameraPosition = D3DXVECTOR3(-std::cos(a) * 25.0f, std::sin(a) * 25.0f + 1.5f, 0.0f);
}

void FrontEnd::InitGame(IDirect3DDevice8* device) {
    ResetMenuCamera();

    gGuiManager.InitGui(device);
    gGuiManager.LoadLayout("Data\\GUI\\GUI.txt");
    // Runs after LoadLayout because it adds the controls page only when the loaded layout has
    // none.
    BuildControlsPage();
    gGuiManager.FitToParent("IDD_Splash", true);
    gGuiManager.SetVisible("IDD_Splash", true);
    gGuiManager.SetAlpha("IDSP_SS", 0);
    gGuiManager.SetAlpha("IDSP_Splash", 0);
    gGuiManager.SetVisible("IDSP_Anykey", false);
    HideOkButtons();

    gSceneManager.Setup(device);
    LoadKeyBindings(kControlsFile, &gKeyBindings);

    // The lists are emptied first so each load starts from empty lists.
    TrackList.clear();
    TourList.clear();
    AiNameList.clear();
    CarList.clear();
    LoadTrackList("Data/TrackList.txt");
    LoadTourList("Data/TourList.txt");
    LoadAiNames("Data/AI Names.txt");
    LoadCarList("Data/CarList.txt");
    // Tables are reset before the file's tables are loaded over them.
    ResetTopRacers();
    LoadTopRacers("Data/TopTen.txt");

    CreateGuiQuad();
    gLogFile.Write("Geometry was Loaded.");
    gLogFile.Write("");

    columnPicture = gTextureCache.Load("colomn_3.jpg", "Texture\\", false);
    cursorPicture = gTextureCache.Load("Cur.BMP", "Texture\\", false);
    cursorAlphaPicture = gTextureCache.Load("Cur_alpha.BMP", "Texture\\", false);
    showcaseEnvMap = LoadEnvironmentMap(device, "Texture/ShowCase_Env.BMP");
    overlayPicture = gTextureCache.Load("Scraps.tga", "Texture\\", false);
    // The race's environment maps and shadow picture belong to car drawing.
    LoadCarPictures();
    gGuiManager.SetPicture("IDC_Static0", columnPicture);
    completedPicture = gTextureCache.Load("Completed.tga", "Texture\\", false);
    lockedPicture = gTextureCache.Load("Locked.tga", "Texture\\", false);

    gSoundSystem.Init(gWindow);
    gSoundSystem.SetSampleVolume(SoundVolume);
    gSoundSystem.SetStreamVolume(MusicVolume);
    {
        // The music lock is held while the playlist is rebuilt; the block's end releases it before
        // OpenMusic reads the playlist.
        auto lock = gSoundSystem.LockMusic();
        MenuPlaylist.entries.clear();
        MenuPlaylist.current = 0;
        LoadPlaylist("Data//MenuSoundTrack.txt", &MenuPlaylist);
    }
    gSoundSystem.OpenMusic(&MenuPlaylist);
    clickSample = gSoundSystem.LoadSample("Sound//Events//MENU1.WAV", 0);

    // Random starting shot. Shots come from "Shot0<i>.jpg" in the Shots folder, while Shot10 comes
    // from the Texture folder and is used by the splash.
    currentShot = RandomBelow(kShotCount);
    for (int i = 0; i < kShotCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Shot0%i.jpg", i);
        shots[i] = gTextureCache.Load(name, "Texture\\Shots\\", false);
    }
    shot10 = gTextureCache.Load("Shot10.jpg", "Texture\\", false);
    gGuiManager.SetPicture("IDSP_SS", shot10);
    gGuiManager.SetPicture("IDM_ScreenShot", shots[currentShot]);
    // The second layers stay invisible until a crossfade starts.
    gGuiManager.SetAlpha("IDM_ScreenShot2", 0);
    gGuiManager.SetPicture("IDGS_ScreenShot", shots[currentShot]);
    gGuiManager.SetAlpha("IDGS_ScreenShot2", 0);

    LastFrameTime = static_cast<float>(timeGetTime());
}

void FrontEnd::ReleaseResources() {
    ReleaseTexture(&showcaseEnvMap);
    ReleaseGuiQuad();
}

void FrontEnd::LeaveSplash() {
    splashActive = false;
    gGuiManager.SetVisible("IDD_Splash", false);
    Fill("IDD_Main");
    gSoundSystem.PlayMusic();
}

void FrontEnd::Update(float milliseconds) {
    // u is in tenths of a second: 16 ms gives 0.16.
    const float u = milliseconds * 0.01f;
    gSceneManager.Update(milliseconds);

    if (splashActive) {
        splashTimer += u;
        // Wrapping 82 back to 70 keeps the splash fully shown. The any-key prompt is hidden from
        // 70 to 75 and shown from 75 to 82, so it blinks.
        if (splashTimer > 82.0f) splashTimer = 70.0f;
    }
    UpdateMusicFade(u);
    // The slideshow is frozen while a race is loaded or the racing state is active.
    if (!RaceRunning() && screenState != kStateRacing) UpdateSlideshow(milliseconds);
    // 2 degrees per tenth is 20 degrees a second.
    showcaseAngle += 2.0f * u;
    if (screenState == kStateTourSelect) UpdatePreviewCycle(u);

    IDirect3DDevice8* device = Device();
    if (!device) return;
    // A running race's controller has set the view in its update.
    if (!RaceRunning()) {
        // Yaw 0 with pitch 0 looks along +x; negative pitch looks down.
        const float yaw = gCameraYawGlobal * kDegToRad;
        const float pitch = gCameraPitchGlobal * kDegToRad;
        const D3DXVECTOR3 eye = gCameraPosition;
        const D3DXVECTOR3 target(eye.x + std::cos(pitch) * std::cos(yaw), eye.y + std::sin(pitch),
                                 eye.z + std::cos(pitch) * std::sin(yaw));
        D3DXMATRIX view;
        if (SUCCEEDED(SetViewMatrix(&view, eye, target, D3DXVECTOR3(0, 1, 0))))
            device->SetTransform(D3DTS_VIEW, &view);
    }
    UpdateFrustum(device, ViewFrustum);
}

void FrontEnd::UpdateMusicFade(float u) {
    // -1 is the only value ever assigned as the no-fade mark, so the exact comparison holds.
    if (musicFade == -1.0f) return;
    musicFade -= u;
    // The menu music fading out is no longer the music of the slot (a race's own is).
    if (musicFade >= 0.0f) {
        gSoundSystem.SetFadingMusicVolume(MusicFadeVolume(musicFade));
    } else {
        // Once the fade passes zero, the music is stopped and the mark is restored.
        musicFade = -1.0f;
        gSoundSystem.StopFadingMusic();
    }
}

// The slideshow holds a shot for 4000 ms, then crossfades for 3000 ms. Example: a timer of 1500
// gives f = 0.5, both layers at 127.5. At the end the front layer takes the new shot at full alpha
// and the back goes to 0, so the picture does not jump.
void FrontEnd::UpdateSlideshow(float milliseconds) {
    slideshowTimer += milliseconds;
    if (slideshowCrossfading) {
        if (slideshowTimer >= 3000.0f) {
            slideshowTimer = 0.0f;
            slideshowCrossfading = false;
            SetScreenshot("IDM_ScreenShot", shots[currentShot], 255);
            SetScreenshot("IDGS_ScreenShot", shots[currentShot], 255);
            gGuiManager.SetAlpha("IDM_ScreenShot2", 0);
            gGuiManager.SetAlpha("IDGS_ScreenShot2", 0);
        } else {
            const float f = slideshowTimer / 3000.0f;
            gGuiManager.SetAlpha("IDM_ScreenShot", (1.0f - f) * 255.0f);
            gGuiManager.SetAlpha("IDGS_ScreenShot", (1.0f - f) * 255.0f);
            gGuiManager.SetAlpha("IDM_ScreenShot2", f * 255.0f);
            gGuiManager.SetAlpha("IDGS_ScreenShot2", f * 255.0f);
        }
    } else if (slideshowTimer > 4000.0f) {
        slideshowTimer = 0.0f;
        slideshowCrossfading = true;
        // The new shot goes on the back layer, which fades in over the old one.
        currentShot = NextShot(currentShot);
        gGuiManager.SetPicture("IDM_ScreenShot2", shots[currentShot]);
        gGuiManager.SetPicture("IDGS_ScreenShot2", shots[currentShot]);
    }
}

void FrontEnd::UpdatePreviewCycle(float u) {
    // Steps to the tournament's next race every 25 tenths (2.5 s), wrapping modulo trackCount.
    previewCycleTimer += u;
    if (previewCycleTimer <= 25.0f) return;
    previewCycleTimer = 0.0f;
    const TourRecord* tour = SelectedTour();
    // With no tournament or no tracks, the timer still restarts and the preview stays put.
    if (!tour || tour->trackCount <= 0) return;
    currentRace = (currentRace + 1) % tour->trackCount;
    displayedTrack = TourRaceTrack(currentRace);
}

const TourRecord* FrontEnd::SelectedTour() const {
    const int index = CurrentProfile.tournamentIndex;
    // Out-of-range indexes, such as -1 for no tournament, give null.
    if (index < 0 || index >= static_cast<int>(TourList.size())) return nullptr;
    return &TourList[static_cast<size_t>(index)];
}

int FrontEnd::TourRaceTrack(int race) const {
    const TourRecord* tour = SelectedTour();
    // Unknown races, and track names FindTrack cannot match, keep the displayed track.
    if (!tour || race < 0 || race >= tour->trackCount) return displayedTrack;
    const int track = FindTrack(tour->races[race].trackName.View());
    return track >= 0 ? track : displayedTrack;
}

bool FrontEnd::RaceRunning() const {
    return gSceneManager.IsStarted();
}

// Looks up the race node only while the scene reports a race started.
TNode_GameLogic* FrontEnd::Race() const {
    if (!RaceRunning()) return nullptr;
    return FindRaceNode();
}
