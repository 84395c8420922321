#pragma once
// The game's application object: the game-specific slots of the frame.

#include "core/core.h"
#include "frontend/race_runner.h"
#include "frontend/scene_viewer.h"

class C_App : public ICore {
public:
    void SaveSettings(FILE* out) override;
    void LoadSettings(FILE* in) override;
    void SetupRenderStates() override;
    void DetectDetailLevel() override;
    void InitGame() override;
    void OnDeviceLost() override;
    void OnDeviceRestored() override;
    void ProcessKeyboard() override;
    void ProcessMouse() override;
    void ProcessCommands() override;
    void AnimateScreens() override;
    void Update(float milliseconds) override;
    float MaxFrameMilliseconds() const override;
    void Render() override;
    void SaveOnExit() override;
    virtual bool IsWeakAdapter();
    // Milliseconds from the process's start to its first frame on the screen
    // (the splash, or a race's first frame); negative before that frame.
    double StartupMilliseconds() const { return startupMs_; }

private:
    double startupMs_ = -1.0;
    SceneViewer viewer_;
    RaceRunner race_;
    bool raceClosing_ = false;
    // The normal game: the menus from the splash on (not --race, --scene or --validate-data).
    bool frontEnd_ = false;
};

// The level of detail for a first start, from free texture memory in bytes.
int DetailLevelForTextureMemory(UINT bytes);
// Fills the node registry with every node and companion type the scene files
// may name, once; later calls do nothing. InitGame makes it first thing.
void RegisterNodeTypes();
