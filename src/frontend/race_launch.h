#pragma once
// What starting a race sets beside the scene itself, shared by the menus and
// by --race: the detail level's companion switches and race settings, and the
// device state the scene expects when it draws.

#include "platform/d3d8.h"

class TNode_GameLogic;

// The race settings the front end derives from the detail level.
struct DetailSettings {
    bool layerLighting;
    int shadowMode;
    int reflectionMode;
    int dustLevel;
    bool motionTrails;
};
DetailSettings DetailSettingsFor(int level, bool weak);

// The terrain companions' switches for a detail level (before the scene loads).
void SetRaceGfxSwitches(int level, bool weak);

// Writes the settings of a race into its controller: the detail level's
// effects, laps, the four car indices (-1 for an empty slot) and one
// difficulty for every car.
void WriteRaceSettings(TNode_GameLogic* race, int level, bool weak, int laps, const int carIndex[4],
                       int difficulty);

// Lighting, depth, no fog or blending, both texture stages modulating, the
// ambient light: the state the scene draws in.
void SetSceneRenderState(IDirect3DDevice8* device);
