/*
 * Runs the engine skeleton that the game's virtual slots plug into, and defines the globals those
 * slots share. The constructor makes the one ICore the target of the window procedure; Create
 * makes the window, log and adapter list; Run creates the device, loads settings, sets render
 * states, starts game and input, then loops, running Frame whenever no message waits. Frame drives
 * input, update and render and handles device loss; WM_DESTROY runs ShutDown, whose quit message
 * ends the loop.
 */
#include "core/core.h"

#include <algorithm>
#include <limits>

#include "core/device_services.h"
#include "core/extras.h"
#include "core/frame_globals.h"
#include "core/log_file.h"
#include "data/data_file.h"
#include "input/input_system.h"
#include "platform/files.h"
#include "platform/image_write.h"
#include "render/buffer_pool.h"
#include "video/video_system.h"

Vec2f CursorPos = {200.0f, 200.0f};
Vec2f ScreenSize = {640.0f, 480.0f};
float LastFrameTime = 0.0f;
int SoundVolume = 100;
int MusicVolume = 100;
int DetailLevel = 0;
HWND gWindow = nullptr;
HINSTANCE gInstance = nullptr;

LogFile gLogFile;
VideoSystem gVideoSystem;
InputSystem gInputSystem;
ICore* gCore = nullptr;

namespace {

constexpr UINT kFpsTimerId = 7;
constexpr const char* kGameIni = "game.ini";

IDirect3DDevice8* Device() {
    return gVideoSystem.device;
}

// Every file the game saves through a temporary; a save killed before its
// rename leaves "<name>.tmp", which nothing would ever remove.
constexpr const char* kSavedFiles[] = {
    "game.ini",
    "video.ini",
    "extras.ini",
    "controls.ini",
    "Data/TopTen.txt",
    "Data/Profiles/Slot1",
    "Data/Profiles/Slot2",
    "Data/Profiles/Slot3",
    "Data/Profiles/Slot4",
    "Data/Profiles/Slot5",
    "Texture/TerraLayers/ShQuad0.bmp",
};

void RemoveStaleSaveTemporaries() {
    for (const char* file : kSavedFiles) RemoveStaleTemporary(file);
}

}  // namespace

// Messages arriving before an ICore exists or after it is gone go straight to the default handler.
LRESULT GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!gCore) return DefWindowProcA(window, message, wParam, lParam);
    return gCore->HandleMessage(window, message, wParam, lParam);
}

// Resets cursor and screen size and makes this the object messages reach.
ICore::ICore() {
    CursorPos = {200.0f, 200.0f};
    ScreenSize = {640.0f, 480.0f};
    gCore = this;
}

ICore::~ICore() {
    // Clears gCore only if no later ICore took over, and leaves the manual clock if fixed frames
    // turned it on.
    if (gCore == this) gCore = nullptr;
    if (options_.fixedDtMs >= 0) SetManualClock(false);
}

void ICore::SetRunOptions(const RunOptions& options) {
    // The manual clock is left only when fixed frames are turned off; setting fixed options again
    // turns it on again.
    if (options_.fixedDtMs >= 0 && options.fixedDtMs < 0) SetManualClock(false);
    options_ = options;
    if (options_.fixedDtMs >= 0) SetManualClock(true);
}

LRESULT ICore::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

bool ICore::Create(HINSTANCE instance) {
    gInstance = instance;
    gWindow = CreateGameWindow("Dunmarrow", 800, 600, GameWindowProc);
    if (!gWindow) {
        MessageBoxA(nullptr, PlatformError(), "Error!", MB_ICONERROR);
        exitStatus_ = 1;
        return false;
    }
    UpdateWindow(gWindow);

    // The validator reports on the folder as it is and changes nothing.
    if (!options_.validateData) RemoveStaleSaveTemporaries();
    gLogFile.Open("Log.txt");
    gVideoSystem.log = &gLogFile;
    if (!gVideoSystem.EnumerateAdapters()) {
        exitStatus_ = 1;
        return false;
    }
    gVideoSystem.ReadSettings();
    return true;
}

void ICore::InitDevice() {
    gVideoSystem.CreateDevice(gWindow);
    gLogFile.Write("Creating D3DDevice successfull");
    gLogFile.Write("");
    ScreenSize = {static_cast<float>(gVideoSystem.BackBufferWidth()),
                  static_cast<float>(gVideoSystem.BackBufferHeight())};
    // The cursor starts a fifth of the way in: (160, 120) on 800 by 600.
    CursorPos = {0.2f * ScreenSize.x, 0.2f * ScreenSize.y};
    BindDeviceServices();
}

void ICore::ReadGameIni() {
    // A missing game.ini is written from the current values, which DetectDetailLevel has just set.
    FILE* in = OpenGameFile(kGameIni, "r");
    if (in) {
        LoadSettings(in);
        std::fclose(in);
        return;
    }
    WriteGameIni();
}

void ICore::WriteGameIni() {
    AtomicFile out(kGameIni);
    if (out.IsOpen()) SaveSettings(out.Stream());
    if (!out.Commit()) ReportFailedSave(kGameIni, out.Error());
}

int ICore::Run() {
    if (!gWindow || !gVideoSystem.direct3d) {
        // The reason was shown when it happened; leave through the normal shutdown.
        if (gWindow) DestroyWindow(gWindow);
        return exitStatus_ = 1;
    }
    InitDevice();
    if (!Device()) {
        // Nothing can run without a device: say so and end cleanly.
        gVideoSystem.ShowError(static_cast<HRESULT>(0x82000003u));
        DestroyWindow(gWindow);
        return exitStatus_ = 1;
    }
    // Order matters: detected defaults, then game.ini over them, then extras, whose widescreen
    // switch the buffer pool and SetupRenderStates's projection read.
    DetectDetailLevel();
    ReadGameIni();
    LoadExtras();
    gBufferPool.SetKeepFourThree(gExtras.widescreen);
    SetupRenderStates();
    InitGame();
    gInputSystem.Init(gWindow, !gVideoSystem.settings.windowed);
    LastFrameTime = static_cast<float>(timeGetTime());

    MSG msg = {};
    PeekMessageA(&msg, false);
    ready = true;
    SetCursorHidden();
    SetTimer(gWindow, kFpsTimerId, 1000);

    // While active the loop polls and runs a frame when no message was fetched; otherwise it
    // blocks. Every WM_ACTIVATE sets active, so frames run in the background.
    while (msg.message != WM_QUIT) {
        const bool fetched = active ? PeekMessageA(&msg, true) : GetMessageA(&msg);
        if (fetched) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (active && ready && msg.message != WM_QUIT) {
            Frame();
        }
    }
    return static_cast<int>(msg.wParam);
}

float ICore::MaxFrameMilliseconds() const {
    return std::numeric_limits<float>::max();
}

void ICore::Frame() {
    // Fixed frames advance the manual clock by their length before dt is measured.
    if (options_.fixedDtMs >= 0) AdvanceClock(static_cast<DWORD>(options_.fixedDtMs));
    // Input slots run even while the device is lost; only update and render need a cooperative
    // device.
    if (Device()) {
        ProcessMouse();
        ProcessKeyboard();
        ProcessCommands();
        AnimateScreens();
    }
    if (Device()) {
        // Lost: the game is told every frame until a reset is possible; not reset: RestoreDevice
        // resets it now.
        const HRESULT hr = Device()->TestCooperativeLevel();
        if (SUCCEEDED(hr)) {
            float dt = static_cast<float>(timeGetTime()) - LastFrameTime;
            LastFrameTime = static_cast<float>(timeGetTime());
            // Clamped to 0 and the game's cap: a 150 ms gap during a race becomes 66.7 ms.
            dt = std::clamp(dt, 0.0f, MaxFrameMilliseconds());
            if (!options_.screenshot.empty()) Device()->CapturePresentedFrames(true);
            Update(dt);
            Render();
        } else if (hr == D3DERR_DEVICELOST) {
            OnDeviceLost();
        } else if (hr == D3DERR_DEVICENOTRESET) {
            RestoreDevice();
        }
    }
    FinishFrame();
}

void ICore::FinishFrame() {
    ++framesRun_;
    if (options_.frames > 0 && framesRun_ >= options_.frames && !closing_) {
        closing_ = true;
        PostMessageA(gWindow, WM_CLOSE, 0, 0);
    }
}

void ICore::RestoreDevice() {
    gLogFile.Write("Restoring device.");
    // Default-pool render targets go before the reset and return after it; render states are set
    // again because the reset loses them.
    ReleaseRenderTargets();
    gInputSystem.Release();
    gVideoSystem.ResetDevice(gWindow);
    gInputSystem.Init(gWindow, !gVideoSystem.settings.windowed);
    SetupRenderStates();
    RecreateRenderTargets();
    OnDeviceRestored();

    const float newWidth = static_cast<float>(gVideoSystem.BackBufferWidth());
    const float newHeight = static_cast<float>(gVideoSystem.BackBufferHeight());
    // The cursor keeps its relative place: (400, 300) on 800 by 600 becomes (512, 384) on 1024 by
    // 768.
    CursorPos.x = newWidth * CursorPos.x / ScreenSize.x;
    CursorPos.y = newHeight * CursorPos.y / ScreenSize.y;
    ScreenSize = {newWidth, newHeight};

    BindDeviceServices();
    gLogFile.Write("Restore state to complete.");
    gLogFile.Write("");
    // Time spent lost or resetting is not handed to the next Update as one long frame.
    LastFrameTime = static_cast<float>(timeGetTime());
}

void ICore::ReleaseDevice() {
    ReleaseDeviceServices();
    gVideoSystem.Shutdown();
}

void ICore::SaveScreenshot() {
    const BYTE* pixels = nullptr;
    UINT width = 0, height = 0;
    if (options_.screenshot.empty() || !Device()) return;
    // The presented frame comes from the device, so this runs before ReleaseDevice; a failure is
    // printed and sets status 1.
    if (!Device()->GetPresentedFrame(&pixels, &width, &height) ||
        !WritePngFile(options_.screenshot, pixels, width, height)) {
        std::fprintf(stderr, "dunmarrow: could not write the screenshot %s\n",
                     options_.screenshot.c_str());
        exitStatus_ = 1;
    }
}

void ICore::ShutDown() {
    // The log closes first; saves and the screenshot precede releasing device and input, and the
    // quit message ends Run's loop.
    gLogFile.Close();
    WriteGameIni();
    gVideoSystem.WriteSettings();
    SaveOnExit();
    SaveScreenshot();
    ReleaseDevice();
    gInputSystem.Release();
    PostQuitMessage(0);
}

LRESULT ICore::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            ShutDown();
            gWindow = nullptr;
            return 0;
        case WM_ACTIVATE:
            // Either way: the game keeps running frames in the background.
            active = true;
            gInputSystem.SetKeyboardAcquired(true);
            gInputSystem.SetMouseAcquired(true);
            break;
        case WM_PAINT:
            // The device presents whole frames over the client area; nothing else to paint.
            break;
        case WM_TIMER:
            // The timer fires every 1000 ms, so fps is the frames presented in the last second.
            fps = frameCount;
            frameCount = 0.0f;
            break;
        case WM_MOUSEMOVE:
            if (active && ready && gVideoSystem.settings.windowed) {
                // The window shows the back buffer stretched over its client
                // area, which the window manager may size otherwise (or later).
                RECT client = {0, 0, 0, 0};
                GetClientRect(window, &client);
                // Client pixels to back-buffer pixels: a 1600 by 1200 client over 800 by 600
                // scales by 0.5, so (800, 600) becomes (400, 300).
                const float scaleX = client.right > 0 ? ScreenSize.x / float(client.right) : 1.0f;
                const float scaleY = client.bottom > 0 ? ScreenSize.y / float(client.bottom) : 1.0f;
                CursorPos = {static_cast<float>(GET_X_LPARAM(lParam)) * scaleX,
                             static_cast<float>(GET_Y_LPARAM(lParam)) * scaleY};
            }
            break;
        case WM_SETCURSOR:
            SetCursorHidden();
            break;
        default:
            break;
    }
    return MsgProc(window, message, wParam, lParam);
}
