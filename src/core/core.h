#pragma once
// The engine skeleton: window, start-up order, message loop, per-frame dispatch,
// device loss and shutdown. The game (C_App) fills in the virtual slots.

#include <cstdio>

#include "core/run_options.h"
#include "platform/system.h"

class ICore {
public:
    bool ready = false;   // frames run only once the loop has started
    bool active = false;  // set by activation (either way): the loop polls while set
    float fps = 0.0f;
    float frameCount = 0.0f;

    ICore();
    virtual ~ICore();
    ICore(const ICore&) = delete;
    ICore& operator=(const ICore&) = delete;

    // Slots, in their fixed order.
    virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void SaveSettings(FILE* out) { (void)out; }
    virtual void LoadSettings(FILE* in) { (void)in; }
    // False when there is no window or no usable graphics (the reason was shown).
    virtual bool Create(HINSTANCE instance);
    virtual void InitDevice();
    virtual void SetupRenderStates() {}
    virtual void DetectDetailLevel() {}
    virtual void InitGame() {}
    virtual int Run();
    virtual void OnDeviceLost() {}
    virtual void RestoreDevice();
    virtual void OnDeviceRestored() {}
    virtual void Frame();
    virtual void ProcessKeyboard() {}
    virtual void ProcessMouse() {}
    virtual void ProcessCommands() {}
    virtual void AnimateScreens() {}
    virtual void Update(float milliseconds) { (void)milliseconds; }
    // The most game time one frame may advance; unlimited unless the game says so.
    virtual float MaxFrameMilliseconds() const;
    virtual void Render() {}
    virtual void SaveOnExit() {}
    virtual void ReleaseDevice();

    // The window procedure's target: acts on the frame's messages, passes the rest to MsgProc.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // A fixed frame length (fixedDtMs) runs the game on the manual clock, which
    // only the frames advance, until other options are set or the core is gone.
    void SetRunOptions(const RunOptions& options);
    const RunOptions& Options() const { return options_; }
    // Frames run so far (every call of Frame counts, lost device or not).
    long FramesRun() const { return framesRun_; }
    // Exit status for automation: non-zero when start-up could not get a device.
    int ExitStatus() const { return exitStatus_; }

protected:
    void SetExitStatus(int status) { exitStatus_ = status; }
    void ReadGameIni();
    void WriteGameIni();
    // WM_DESTROY: the fixed shutdown order.
    void ShutDown();

private:
    void FinishFrame();
    void SaveScreenshot();

    RunOptions options_;
    long framesRun_ = 0;
    bool closing_ = false;
    int exitStatus_ = 0;
};

// The application object the window procedure forwards to.
extern ICore* gCore;
LRESULT GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
