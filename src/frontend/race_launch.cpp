/*
 * Turns a detail level from 0 to 7 and a weak-adapter flag into the race's effect settings and the
 * terrain companions' graphics switches, then writes those settings, with laps, cars and
 * difficulty, into the race node. It also sets the device state the scene draws in.
 * SetRaceGfxSwitches must run before the scene loads, while WriteRaceSettings needs the loaded
 * scene's race node.
 */
#include "frontend/race_launch.h"

#include "race/game_logic.h"
#include "scene/node_registry.h"

DetailSettings DetailSettingsFor(int level, bool weak) {
    DetailSettings s{};
    s.layerLighting = level == 7 && !weak;
    // Level 5 without a weak adapter, for example, gives no layer lighting, shadow mode 2,
    // reflection mode 2, dust 1 and motion trails; a weak adapter then forces shadow mode 0 on the
    // following line.
    s.shadowMode = level == 0 ? 0 : level <= 4 ? 1 : level <= 6 ? 2 : 3;
    if (weak) s.shadowMode = 0;
    s.reflectionMode = level == 0 ? 0 : level <= 3 ? 1 : 2;
    s.dustLevel = level <= 1 ? 0 : level <= 5 ? 1 : 2;
    s.motionTrails = level >= 3;
    return s;
}

void SetRaceGfxSwitches(int level, bool weak) {
    // The road is drawn either way; the switch picks its texture size.
    const int road = level >= 5 ? 1 : 0;
    // Projected shadows need level 6 or higher and a strong adapter, while decals depend only on
    // the adapter.
    const int projShadow = level >= 6 && !weak ? 1 : 0;
    const int decal = weak ? 0 : 1;
    SetGfxSwitch("TerraRoad", road, road);
    SetGfxSwitch("TerraProjShadow", projShadow, projShadow);
    SetGfxSwitch("TerraDecal", decal, decal);
}

void WriteRaceSettings(TNode_GameLogic* race, int level, bool weak, int laps, const int carIndex[4],
                       int difficulty) {
    const DetailSettings detail = DetailSettingsFor(level, weak);
    race->layerLighting = detail.layerLighting;
    race->shadowMode = detail.shadowMode;
    race->reflectionMode = detail.reflectionMode;
    race->dustLevel = detail.dustLevel;
    race->motionTrails = detail.motionTrails;
    race->fourTimesPhysics = true;
    race->laps = laps;
    // Every slot gets the same difficulty, and the car index is copied as given, including -1 for
    // an empty slot.
    for (int slot = 0; slot < kCarSlots; ++slot) {
        race->carIndex[slot] = carIndex[slot];
        race->difficulty[slot] = difficulty;
    }
}

void SetSceneRenderState(IDirect3DDevice8* device) {
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
}
