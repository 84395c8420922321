#include "gui/font_node.h"
#include "hud/hud.h"
#include "hud/loader.h"
#include "physics/physics_node.h"
#include "race/game_logic.h"
#include "render/emd_node.h"
#include "render/octree_node.h"
#include "scene/fade.h"
#include "scene/node_registry.h"
#include "terrain/companions/global_terra_shadow.h"
#include "terrain/companions/terra_decal.h"
#include "terrain/companions/terra_layer.h"
#include "terrain/companions/terra_road.h"
#include "terrain/companions/terra_shadow.h"

// Every node and companion type the scene files may name, one line each, in
// the order the registry lists them. A type not built yet is skipped by the
// loader with its warning.

void RegisterNodeTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterNodeDesc(&kEmdDesc);
    RegisterNodeDesc(&kOctoTreeDesc);
    RegisterNodeDesc(&kTerraDesc);
    RegisterNodeDesc(&kFadeDesc);
    RegisterNodeDesc(&kFontDesc);
    RegisterNodeDesc(&kGameLogicDesc);
    RegisterNodeDesc(&kHudDesc);
    RegisterNodeDesc(&kLoaderDesc);
    RegisterGfxDesc(&kTerraLayerDesc);
    RegisterGfxDesc(&kTerraRoadDesc);
    RegisterGfxDesc(&kTerraDecalDesc);
    RegisterGfxDesc(&kGlobalTerraShadowDesc);
    RegisterGfxDesc(&kTerraShadowDesc);
    RegisterGfxDesc(&kPhysicsDesc);
}
