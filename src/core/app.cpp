/*
 * Fills in the engine's game slots for three ways of running: a data check that reports and
 * closes, a scene viewer or scripted race taken from the command options, or the normal menus.
 * InitGame picks the mode once, and every later input, update, render and device-loss slot either
 * forwards to the front end or drives the viewer and race itself. It also sets the fixed render
 * states and projection, at start-up and after each device reset, and owns the three-number
 * game.ini format.
 */
#include "core/app.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/extras.h"
#include "core/frame_globals.h"
#include "data/top_racers.h"
#include "frontend/data_validator.h"
#include "frontend/front_end.h"
#include "gui/font_node.h"
#include "gui/gui_manager.h"
#include "physics/physics_node.h"
#include "race/game_logic.h"
#include "render/octree_node.h"
#include "scene/fade.h"
#include "scene/gfx_timing.h"
#include "scene/scene_manager.h"
#include "sound/sound_system.h"
#include "terrain/terra.h"
#include "vehicle/car_draw.h"
#include "video/video_system.h"

namespace {

IDirect3DDevice8* Device() {
    return gVideoSystem.device;
}

D3DMATRIX Identity() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The game's projection: 54 by 44 degrees on a 4:3 back buffer. A wider one
// keeps the 44 degrees and sees more to the sides (off, or no wider than 4:3:
// the original's fixed matrix, stretched).
D3DMATRIX GameProjection(float aspect, bool widescreen) {
    const float nearPlane = 0.05f;
    const float farPlane = 300.0f;
    const float horizontal = 0.94247776f;
    const float vertical = 0.7679449f;
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    // Scale for a 54-degree horizontal field: tan(27°) ≈ 0.5095 gives about 1.963.
    m._11 = 1.0f / std::tan(horizontal / 2.0f);
    // Widescreen keeps the vertical angle and widens the horizontal one: at 16:9 the factor is
    // (4/3)/(16/9) = 0.75, so 1.963 becomes 1.472.
    if (widescreen && aspect > 4.0f / 3.0f) m._11 *= 4.0f / 3.0f / aspect;
    m._22 = 1.0f / std::tan(vertical / 2.0f);
    // Left-handed depth: view depth 0.05 maps to 0 and 300 to 1, with _34 = 1 carrying view z into
    // w.
    m._33 = farPlane / (farPlane - nearPlane);
    m._34 = 1.0f;
    m._43 = -nearPlane * farPlane / (farPlane - nearPlane);
    return m;
}

// Direct3D 8 takes float render states such as fog start and end as the float's bit pattern in a
// DWORD.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Reads one decimal integer; leaves the value as it was when none can be read.
bool ReadInt(FILE* in, int* value) {
    int read = 0;
    if (std::fscanf(in, "%d", &read) != 1) return false;
    *value = read;
    return true;
}

}  // namespace

// Truncates to whole megabytes with exclusive bounds: 100,000,000 bytes is 95 MB and exactly 64 MB
// also give level 5.
int DetailLevelForTextureMemory(UINT bytes) {
    const int megabytes = static_cast<int>(static_cast<double>(bytes) / 1024.0 / 1024.0);
    if (megabytes < 8) return 0;
    if (megabytes < 16) return 1;
    if (megabytes < 32) return 2;
    if (megabytes < 64) return 3;
    if (megabytes < 128) return 5;  // level 4 only ever comes from the options
    if (megabytes < 256) return 6;
    return 7;
}

void C_App::SaveSettings(FILE* out) {
    std::fprintf(out, "%d\n%d\n%d\n", SoundVolume, MusicVolume, DetailLevel);
}

void C_App::LoadSettings(FILE* in) {
    // The reads are chained: one that fails stops the rest, so later fields keep their earlier
    // values, at start-up those DetectDetailLevel set.
    if (ReadInt(in, &SoundVolume) && ReadInt(in, &MusicVolume)) ReadInt(in, &DetailLevel);
    // Out-of-range values would index tables and scale volumes wrongly: keep them in range.
    SoundVolume = std::clamp(SoundVolume, 0, 100);
    MusicVolume = std::clamp(MusicVolume, 0, 100);
    DetailLevel = std::clamp(DetailLevel, 0, 7);
}

void C_App::SetupRenderStates() {
    IDirect3DDevice8* device = Device();
    if (!device) return;

    // Blending, wherever drawing code enables it, adds source colour weighted by source alpha onto
    // what is there.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);

    // Linear grey fog from depth 0 to 2200; FOGENABLE is not set here.
    device->SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
    device->SetRenderState(D3DRS_FOGEND, FloatBits(2200.0f));
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFFA0A0A0);

    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    // Used only once drawing code turns alpha testing on: a pixel passes when its alpha is at
    // least the reference.
    device->SetRenderState(D3DRS_ALPHAREF, 0x30);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

    for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    }

    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);

    // Material and light 0 are set with lighting on, which is then turned off at the end, so any
    // draw that re-enables lighting finds them ready.
    D3DMATERIAL8 material;
    std::memset(&material, 0, sizeof material);
    material.Diffuse = {0.95f, 0.95f, 0.95f, 1.0f};
    material.Ambient = {0.65f, 0.65f, 0.65f, 1.0f};
    material.Specular = {0.85f, 0.85f, 0.85f, 1.0f};
    material.Power = 75.0f;
    device->SetMaterial(&material);

    D3DLIGHT8 light;
    std::memset(&light, 0, sizeof light);
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.95f, 0.95f, 0.95f, 0.0f};
    light.Specular = {0.9f, 0.9f, 0.9f, 0.0f};
    light.Ambient = {0.45f, 0.45f, 0.45f, 0.0f};
    // A directional light uses only its direction and colours; position, range and attenuation
    // have no effect.
    light.Position = {261.4f, 55.3f, 265.5f};
    light.Direction = {0.5f, -0.75f, 0.5f};
    light.Range = 250.0f;
    light.Attenuation0 = 0.5f;
    light.Attenuation1 = 0.01f;
    light.Attenuation2 = 0.0001f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);

    const D3DMATRIX identity = Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    const float height = float(gVideoSystem.BackBufferHeight());
    const float aspect = height > 0 ? float(gVideoSystem.BackBufferWidth()) / height : 4.0f / 3.0f;
    const D3DMATRIX projection = GameProjection(aspect, gExtras.widescreen);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    for (DWORD stage = 0; stage < 4; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
    // Drawing code turns these on where it needs them.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

void C_App::DetectDetailLevel() {
    // Runs before ReadGameIni, so game.ini overrides all three, and a first start without it saves
    // these.
    SoundVolume = 100;
    MusicVolume = 100;
    if (Device()) DetailLevel = DetailLevelForTextureMemory(Device()->GetAvailableTextureMem());
}

void RegisterNodeTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // This order is the registry's listing order.
    RegisterRenderNodeTypes();
    RegisterTerrainNodeTypes();
    RegisterSceneNodeTypes();
    RegisterGuiNodeTypes();
    RegisterRaceNodeTypes();
    RegisterPhysicsNodeTypes();
}

void C_App::InitGame() {
    RegisterNodeTypes();
    // A given seed makes a run repeatable; otherwise the time seeds it.
    std::srand(Options().hasSeed ? Options().seed : static_cast<unsigned>(std::time(nullptr)));
    // Data check: the scene manager needs the device first, the report goes to stdout, any problem
    // makes the status 1, and WM_CLOSE runs the normal shutdown.
    if (Options().validateData) {
        gSceneManager.Setup(Device());
        const ValidationReport report = ValidateGameData(Device(), stdout);
        SetExitStatus(report.problems > 0 ? 1 : 0);
        PostMessageA(gWindow, WM_CLOSE, 0, 0);
        return;
    }
    // Scene and race may both be given; each that fails to start sets status 1 and asks the window
    // to close.
    if (!Options().scene.empty() || !Options().race.empty()) {
        gSceneManager.Setup(Device());
        if (!Options().scene.empty() && !viewer_.Start(Options(), IsWeakAdapter())) {
            SetExitStatus(1);
            PostMessageA(gWindow, WM_CLOSE, 0, 0);
        }
        if (!Options().race.empty() && !race_.Start(Options(), IsWeakAdapter())) {
            SetExitStatus(1);
            PostMessageA(gWindow, WM_CLOSE, 0, 0);
        }
        return;
    }
    frontEnd_ = true;
    gFrontEnd.Reset();
    gFrontEnd.InitGame(Device());
}

// While the device is lost a race holds still (unless its menu already paused
// it) and the menus' music waits; both carry on once the device is back.
void C_App::OnDeviceLost() {
    if (!frontEnd_) return;
    if (gFrontEnd.screenState == kStateRacing) {
        // A visible game menu has already paused the race, and OnDeviceRestored skips the resume
        // in that case, so the menu's pause is not undone.
        if (!gGuiManager.IsVisible("IDD_GameMenu")) gSceneManager.Pause();
    } else {
        gSoundSystem.PauseMusic();
    }
}

void C_App::OnDeviceRestored() {
    if (!frontEnd_) return;
    if (gFrontEnd.screenState == kStateRacing) {
        if (!gGuiManager.IsVisible("IDD_GameMenu")) gSceneManager.Resume();
    } else {
        gSoundSystem.ResumeMusic();
    }
}

void C_App::ProcessKeyboard() {
    if (frontEnd_) gFrontEnd.ProcessKeyboard();
}

void C_App::ProcessMouse() {
    if (frontEnd_) gFrontEnd.ProcessMouse();
}

void C_App::ProcessCommands() {
    if (frontEnd_) gFrontEnd.ProcessCommands();
}

void C_App::AnimateScreens() {
    if (frontEnd_) gFrontEnd.AnimateScreens();
}

// A machine too slow for 15 frames a second races in slow motion instead of
// handing the cars steps so long that they jump past the bends between two
// looks at the road. The menus keep their own timing.
float C_App::MaxFrameMilliseconds() const {
    // 1000/15 ≈ 66.7 ms: a 200 ms frame advances the race 66.7 ms, a third of real time.
    const bool racing = frontEnd_ ? gFrontEnd.RaceRunning() : race_.Active();
    return racing ? 1000.0f / 15.0f : ICore::MaxFrameMilliseconds();
}

void C_App::Update(float milliseconds) {
    if (frontEnd_) {
        gFrontEnd.Update(milliseconds);
        return;
    }
    viewer_.Update(milliseconds);
    race_.Update(milliseconds);
    // A race cut short by --frames shows its standings so far.
    if (Options().frames > 0 && FramesRun() + 1 >= Options().frames) race_.Report(stdout);
    // Over stays true until the window closes; raceClosing_ makes the report, status and close
    // request happen once.
    if (race_.Over() && !raceClosing_) {
        raceClosing_ = true;
        race_.Report(stdout);
        SetExitStatus(race_.PlayerFinished() ? 0 : 1);
        PostMessageA(gWindow, WM_CLOSE, 0, 0);
    }
}

void C_App::Render() {
    IDirect3DDevice8* device = Device();
    if (!device) return;
    if (frontEnd_) {
        gFrontEnd.Render();
    } else {
        // A race run without drawing keeps its device but never touches the screen.
        if (race_.Active() && !race_.Drawing()) return;
        device->BeginScene();
        gGfxTiming.Time("clear", "clear", device, [&] {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        });
        viewer_.Render(device);
        race_.Render(device);
        device->EndScene();
    }
    // Counts presented frames for the one-second fps timer; a race not drawing returned earlier,
    // so it counts none and leaves startupMs_ negative.
    frameCount += 1.0f;
    gGfxTiming.Time("present", "present", device,
                    [&] { device->Present(nullptr, nullptr, nullptr, nullptr); });
    if (startupMs_ < 0) startupMs_ = ProcessAgeMilliseconds();
}

void C_App::SaveOnExit() {
    // Sound and car pictures go in every mode; profile, top-ten table and front-end resources
    // exist only in the menus' game.
    gSoundSystem.Shutdown();
    ReleaseCarPictures();
    if (!frontEnd_) return;
    gFrontEnd.SaveProfile();
    SaveTopRacers("Data/TopTen.txt");
    gFrontEnd.ReleaseResources();
}

bool C_App::IsWeakAdapter() {
    // Only the first adapter is judged; with none, the machine is not counted weak.
    if (gVideoSystem.adapterCount == 0) return false;
    return IsWeakAdapterDescription(gVideoSystem.adapters[0].identifier.Description);
}
