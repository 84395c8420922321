#pragma once
// The window, its message queue, the timer, message boxes and the clock, shaped
// like the few Windows calls the frame makes. Built on SDL2 (system_sdl.cpp).

#include <string>

#include "platform/win_types.h"

// Message numbers keep their Windows values so traces read familiarly.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;

// WM_ACTIVATE's wParam.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDYES = 6;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>((static_cast<DWORD>(high & 0xFFFF) << 16) |
                               static_cast<DWORD>(low & 0xFFFF));
}
constexpr int GET_X_LPARAM(LPARAM lp) {
    return static_cast<int16_t>(lp & 0xFFFF);
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<int16_t>((lp >> 16) & 0xFFFF);
}

// Starts the platform (SDL video and timer). False with a reason in PlatformError().
bool PlatformInit();
void PlatformShutdown();
const char* PlatformError();

// Creates and shows the one game window with an OpenGL-capable surface of the
// given client size. The procedure receives every message DispatchMessageA hands it.
HWND CreateGameWindow(const char* caption, int width, int height, WNDPROC proc);
BOOL DestroyWindow(HWND window);
BOOL UpdateWindow(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);
// Resizes the client area (position arguments are ignored: the desktop places it).
BOOL SetWindowClientSize(HWND window, int width, int height);
BOOL SetWindowFullScreen(HWND window, bool fullScreen, int width, int height);
// Width and height of the desktop the window is on.
void GetDesktopSize(int* width, int* height);

// Non-blocking fetch; PM_REMOVE semantics when remove is true.
BOOL PeekMessageA(MSG* msg, bool remove);
// Blocks until a message arrives; FALSE when it is WM_QUIT.
BOOL GetMessageA(MSG* msg);
void TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Sends a message straight to the window procedure, as SendMessage does.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the loop, as PostMessage does.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One repeating timer per id; each period queues one WM_TIMER.
UINT SetTimer(HWND window, UINT id, UINT milliseconds);

// Hides the system cursor over the window (the game draws its own).
void SetCursorHidden();
UINT GetDoubleClickTime();

// Milliseconds since the platform started (wraps like the original).
DWORD timeGetTime();
// A manual clock for deterministic runs: timeGetTime returns only what
// AdvanceClock has added since it was switched on.
void SetManualClock(bool manual);
void AdvanceClock(DWORD milliseconds);

// CPU time used by the whole process (every thread), in milliseconds: unlike
// the wall clock it does not count other programs on a busy machine.
double ProcessCpuMilliseconds();
// Wall time since the system started the process, in milliseconds (steps of
// its clock tick, usually 10 ms): loading the program and any restart of
// itself count. Negative when the system does not say.
double ProcessAgeMilliseconds();
// The start time, in clock ticks since boot, from the text of /proc/<pid>/stat;
// false for text that does not hold one.
bool ProcessStartTicks(const char* stat, unsigned long long* ticks);
// The most memory the process has held at once, in megabytes.
double PeakResidentMegabytes();
// Hands the pages of freed memory back to the system. After a scene is unloaded
// the heap is full of holes that the next scene's different sizes do not fill, so
// without this the resident size creeps up track after track.
void ReturnFreedMemory();

// Shows a message box, or, with dialogs off, writes caption and text to stderr
// and to the sink (the log) and answers as if OK (or Yes) was pressed.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
void SetDialogsEnabled(bool enabled);
bool DialogsEnabled();
using MessageBoxSink = void (*)(const char* caption, const char* text);
void SetMessageBoxSink(MessageBoxSink sink);
// Whether boxes shown without dialogs are also echoed to stderr (on by default).
void SetMessageBoxEcho(bool echo);

// Window state changes as the window system reports them; tests use these to
// minimise and restore for real.
void MinimizeGameWindow(HWND window);
void RestoreGameWindow(HWND window);
bool IsGameWindowMinimized(HWND window);
