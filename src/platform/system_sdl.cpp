#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gamepad.h"
#include "platform/sdl_window.h"
#include "platform/system.h"

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    bool minimized = false;
    SurfaceState surface = SurfaceState::Ready;
};

namespace {

struct Timer {
    UINT id;
    UINT period;
    DWORD nextDue;
};

struct Listener {
    SdlEventListener callback;
    void* context;
};

struct PlatformState {
    bool initialised = false;
    bool glLoaded = false;
    std::string error;
    PlatformWindow* window = nullptr;
    std::deque<MSG> queue;
    std::vector<Timer> timers;
    std::vector<Listener> listeners;
    bool dialogs = true;
    bool echo = true;
    MessageBoxSink sink = nullptr;
    bool manualClock = false;
    DWORD manualTime = 0;
};

PlatformState& State() {
    static PlatformState state;
    return state;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State().queue.push_back(MSG{window, message, wParam, lParam, timeGetTime()});
}

void SetMinimized(PlatformWindow* window, bool minimized) {
    if (minimized) {
        window->minimized = true;
        window->surface = SurfaceState::Lost;
    } else if (window->minimized) {
        window->minimized = false;
        window->surface = SurfaceState::NeedsReset;
    }
}

void TranslateWindowEvent(PlatformWindow* window, const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Post(window, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Post(window, WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Post(window, WM_ACTIVATE, WA_INACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Post(window, WM_PAINT, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            SetMinimized(window, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            SetMinimized(window, false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Post(window, WM_SIZE, 0, MAKELPARAM(event.data1, event.data2));
            break;
        default:
            break;
    }
}

// Turns pending SDL events into window messages, then queues due timer ticks.
void PumpEvents() {
    PlatformState& state = State();
    PlatformWindow* window = state.window;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        for (const Listener& listener : state.listeners) listener.callback(event, listener.context);
        if (!window) continue;
        switch (event.type) {
            case SDL_QUIT:
                Post(window, WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT:
                // Events of a window destroyed earlier may still be queued: ignore them.
                if (event.window.windowID == SDL_GetWindowID(window->sdl)) {
                    TranslateWindowEvent(window, event.window);
                }
                break;
            case SDL_MOUSEMOTION:
                Post(window, WM_SETCURSOR, 0, 0);
                Post(window, WM_MOUSEMOVE, 0, MAKELPARAM(event.motion.x, event.motion.y));
                break;
            default:
                break;
        }
    }
    const DWORD now = timeGetTime();
    for (Timer& timer : state.timers) {
        // Signed difference keeps the comparison right across the 32-bit wrap.
        if (static_cast<int32_t>(now - timer.nextDue) >= 0) {
            Post(window, WM_TIMER, timer.id, 0);
            timer.nextDue = now + timer.period;
        }
    }
}

// The window's icon, drawn here so that it never depends on the game folder:
// a low sun over two rolling hills and a track winding across them.
SDL_Surface* MakeGameIcon() {
    constexpr int kSize = 64;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    auto* pixels = static_cast<Uint8*>(icon->pixels);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // Sky from deep blue to a warm haze, a sun, then two hills.
            const float t = fy / kSize;
            float r = 40 + 200 * t, g = 80 + 120 * t, b = 170 - 40 * t;
            const float sunDistance = std::hypot(fx - 42.0f, fy - 22.0f);
            if (sunDistance < 9.0f) r = 255, g = 214, b = 90;
            const float farHill = 38.0f + 6.0f * std::sin(fx * 0.09f + 1.0f);
            const float nearHill = 46.0f + 7.0f * std::sin(fx * 0.07f + 3.2f);
            if (fy > farHill) r = 150, g = 112, b = 64;
            if (fy > nearHill) {
                r = 112, g = 78, b = 40;
                // The dirt track: a pale band curving down the near hill.
                const float track = 20.0f + (fy - nearHill) * 1.2f + 6.0f * std::sin(fy * 0.3f);
                if (std::fabs(fx - track) < 3.5f) r = 224, g = 190, b = 130;
            }
            // Rounded corners stay clear.
            const float cx = std::max(std::fabs(fx - 32.0f) - 24.0f, 0.0f);
            const float cy = std::max(std::fabs(fy - 32.0f) - 24.0f, 0.0f);
            const bool inside = cx * cx + cy * cy <= 64.0f;
            Uint8* p = pixels + y * icon->pitch + x * 4;
            p[0] = Uint8(std::min(r, 255.0f));
            p[1] = Uint8(std::min(g, 255.0f));
            p[2] = Uint8(std::min(b, 255.0f));
            p[3] = inside ? 255 : 0;
        }
    }
    return icon;
}

bool TakeMessage(MSG* msg) {
    PlatformState& state = State();
    if (state.queue.empty()) return false;
    *msg = state.queue.front();
    state.queue.pop_front();
    return true;
}

}  // namespace

bool PlatformInit() {
    PlatformState& state = State();
    if (state.initialised) return true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        state.error = SDL_GetError();
        return false;
    }
    // Keep the GL driver loaded for the whole run: SDL would unload it with each
    // destroyed window, and reloading a driver per window is slow and leaky.
    if (SDL_GL_LoadLibrary(nullptr) != 0)
        state.error = SDL_GetError();
    else
        state.glLoaded = true;
    state.initialised = true;
    return true;
}

void PlatformShutdown() {
    PlatformState& state = State();
    if (state.window) DestroyWindow(state.window);
    GamepadShutdown();
    state.queue.clear();
    state.timers.clear();
    // SDL_Quit leaves a library loaded by hand, with its driver data.
    if (state.glLoaded) SDL_GL_UnloadLibrary();
    state.glLoaded = false;
    if (state.initialised) SDL_Quit();
    state.initialised = false;
}

namespace {

int KeepGlModule(dl_phdr_info* info, size_t, void*) {
    const std::string path = info->dlpi_name ? info->dlpi_name : "";
    const std::string name = path.substr(path.rfind('/') + 1);
    static const char* const kDriverNames[] = {"libGL",   "libEGL",  "libGLX",  "libgallium",
                                               "libLLVM", "_dri.so", "libglapi"};
    for (const char* driver : kDriverNames) {
        if (name.find(driver) != std::string::npos) {
            // Promotes the loaded module: never unloaded, however often it is closed.
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    }
    return 0;
}

}  // namespace

void KeepGlDriverLoaded() {
    // The driver is closed with the display before the process ends; kept loaded,
    // what it holds until exit stays attributed to it by the leak checker, and a
    // second window does not load it again.
    dl_iterate_phdr(KeepGlModule, nullptr);
}

const char* PlatformError() {
    return State().error.c_str();
}

HWND CreateGameWindow(const char* caption, int width, int height, WNDPROC proc) {
    PlatformState& state = State();
    if (!PlatformInit()) return nullptr;
    if (state.window) return nullptr;  // one window per run

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    SDL_Window* sdl = SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!sdl) {
        state.error = SDL_GetError();
        return nullptr;
    }
    if (SDL_Surface* icon = MakeGameIcon()) {
        SDL_SetWindowIcon(sdl, icon);
        SDL_FreeSurface(icon);
    }
    auto* window = new PlatformWindow;
    window->sdl = sdl;
    window->proc = proc;
    state.window = window;
    // Showing a window activates it before anything else happens.
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
    return window;
}

BOOL DestroyWindow(HWND window) {
    PlatformState& state = State();
    if (!window || window != state.window) return FALSE;
    // The procedure sees WM_DESTROY while the window (and its GL surface) still exists.
    SendMessageA(window, WM_DESTROY, 0, 0);
    SDL_DestroyWindow(window->sdl);
    state.window = nullptr;
    state.timers.clear();
    for (auto it = state.queue.begin(); it != state.queue.end();) {
        it = (it->hwnd == window && it->message != WM_QUIT) ? state.queue.erase(it) : it + 1;
    }
    delete window;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    if (!window) return FALSE;
    SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!window || !rect) return FALSE;
    int width = 0, height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL SetWindowClientSize(HWND window, int width, int height) {
    if (!window) return FALSE;
    SDL_SetWindowFullscreen(window->sdl, 0);
    SDL_SetWindowSize(window->sdl, width, height);
    return TRUE;
}

BOOL SetWindowFullScreen(HWND window, bool fullScreen, int width, int height) {
    if (!window) return FALSE;
    if (!fullScreen) return SetWindowClientSize(window, width, height);
    // The game draws at the chosen size and the device scales it to the desktop.
    // The window takes the desktop's size first: without a window manager to
    // honour the full-screen request (a bare X server) SDL reports the
    // desktop's size while the window would keep its own.
    int desktopWidth = 0, desktopHeight = 0;
    GetDesktopSize(&desktopWidth, &desktopHeight);
    SDL_SetWindowPosition(window->sdl, 0, 0);
    SDL_SetWindowSize(window->sdl, desktopWidth, desktopHeight);
    return SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void GetDesktopSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 1024;
        *height = 768;
    }
}

BOOL PeekMessageA(MSG* msg, bool remove) {
    PumpEvents();
    PlatformState& state = State();
    if (state.queue.empty()) return FALSE;
    *msg = state.queue.front();
    if (remove) state.queue.pop_front();
    return TRUE;
}

BOOL GetMessageA(MSG* msg) {
    for (;;) {
        PumpEvents();
        if (TakeMessage(msg)) return msg->message != WM_QUIT;
        SDL_WaitEventTimeout(nullptr, 50);
    }
}

void TranslateMessage(const MSG*) {}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd || msg->hwnd != State().window) return 0;
    return msg->hwnd->proc ? msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

void PostQuitMessage(int exitCode) {
    State().queue.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, timeGetTime()});
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window || !window->proc) return 0;
    return window->proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Post(window, message, wParam, lParam);
    return TRUE;
}

UINT SetTimer(HWND, UINT id, UINT milliseconds) {
    PlatformState& state = State();
    for (Timer& timer : state.timers) {
        if (timer.id == id) {
            timer.period = milliseconds;
            timer.nextDue = timeGetTime() + milliseconds;
            return id;
        }
    }
    state.timers.push_back(Timer{id, milliseconds, timeGetTime() + milliseconds});
    return id;
}

void SetCursorHidden() {
    SDL_ShowCursor(SDL_DISABLE);
}

UINT GetDoubleClickTime() {
    return 500;
}

DWORD timeGetTime() {
    const PlatformState& state = State();
    if (state.manualClock) return state.manualTime;
    return static_cast<DWORD>(SDL_GetTicks64());
}

void SetManualClock(bool manual) {
    PlatformState& state = State();
    if (manual && !state.manualClock) state.manualTime = static_cast<DWORD>(SDL_GetTicks64());
    state.manualClock = manual;
}

void AdvanceClock(DWORD milliseconds) {
    State().manualTime += milliseconds;
}

double ProcessCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

bool ProcessStartTicks(const char* stat, unsigned long long* ticks) {
    // The name in parentheses may hold anything, spaces and parentheses too:
    // the fields are counted from its last closing one. The start time is
    // the 22nd field, the 20th after the name.
    const char* p = stat ? std::strrchr(stat, ')') : nullptr;
    if (!p) return false;
    ++p;
    for (int field = 0; field < 19; ++field) {
        while (*p == ' ') ++p;
        if (!*p) return false;
        while (*p && *p != ' ') ++p;
    }
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(p, &end, 10);
    if (end == p || (*end != ' ' && *end != '\0' && *end != '\n')) return false;
    *ticks = value;
    return true;
}

double ProcessAgeMilliseconds() {
    // Read as the huge-page setting is read: one line of a kernel file.
    std::string stat;
    std::getline(std::ifstream("/proc/self/stat"), stat);
    unsigned long long ticks = 0;
    const long perSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ProcessStartTicks(stat.c_str(), &ticks) || perSecond <= 0 ||
        clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return -1.0;
    }
    const double started = static_cast<double>(ticks) * 1e3 / static_cast<double>(perSecond);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6 -
           started;
}

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void ReturnFreedMemory() {
    malloc_trim(0);
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
    PlatformState& state = State();
    const int accepted = (type & 0xF) == MB_YESNO ? IDYES : IDOK;
    if (state.dialogs) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
        if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
        SDL_Window* parent = state.window ? state.window->sdl : nullptr;
        if ((type & 0xF) == MB_YESNO) {
            const SDL_MessageBoxButtonData buttons[] = {
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 7, "No"},
            };
            const SDL_MessageBoxData data = {flags, parent, caption, text, 2, buttons, nullptr};
            int pressed = 0;
            if (SDL_ShowMessageBox(&data, &pressed) == 0) return pressed;
        } else if (SDL_ShowSimpleMessageBox(flags, caption, text, parent) == 0) {
            return IDOK;
        }
        // No way to show it (no display): fall through to the log, never block.
    }
    if (state.echo) std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    if (state.sink) state.sink(caption ? caption : "", text ? text : "");
    return accepted;
}

void SetDialogsEnabled(bool enabled) {
    State().dialogs = enabled;
}
bool DialogsEnabled() {
    return State().dialogs;
}
void SetMessageBoxSink(MessageBoxSink sink) {
    State().sink = sink;
}
void SetMessageBoxEcho(bool echo) {
    State().echo = echo;
}

void MinimizeGameWindow(HWND window) {
    if (!window) return;
    SDL_MinimizeWindow(window->sdl);
    // Without a window manager nothing iconifies a window; unmapping it is
    // what iconifying does, and it reports the same loss of the surface.
    SDL_HideWindow(window->sdl);
}

void RestoreGameWindow(HWND window) {
    if (!window) return;
    SDL_ShowWindow(window->sdl);
    SDL_RestoreWindow(window->sdl);
}

bool IsGameWindowMinimized(HWND window) {
    return window && window->minimized;
}

SDL_Window* SdlWindowOf(HWND window) {
    return window ? window->sdl : nullptr;
}

HWND GameWindow() {
    return State().window;
}

SurfaceState GameWindowSurfaceState() {
    const PlatformWindow* window = State().window;
    return window ? window->surface : SurfaceState::Lost;
}

void MarkSurfaceReset() {
    PlatformWindow* window = State().window;
    if (window && window->surface == SurfaceState::NeedsReset)
        window->surface = SurfaceState::Ready;
}

void AddSdlEventListener(SdlEventListener listener, void* context) {
    State().listeners.push_back(Listener{listener, context});
}
