#include "scene/node_registry.h"

#include <cstring>
#include <vector>

namespace {

struct GfxSwitch {
    char typeName[256];
    int enabled;
    int value;
};

struct Registry {
    std::vector<const TNode_Desc*> nodes;
    std::vector<const TNode_GFX_Desc*> gfx;
    std::vector<GfxSwitch> switches;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterNodeDesc(const TNode_Desc* desc) {
    TheRegistry().nodes.push_back(desc);
}
void RegisterGfxDesc(const TNode_GFX_Desc* desc) {
    TheRegistry().gfx.push_back(desc);
}

const TNode_Desc* FindNodeDesc(const char* typeName) {
    for (const TNode_Desc* desc : TheRegistry().nodes) {
        if (std::strcmp(desc->TypeName(), typeName) == 0) return desc;
    }
    return nullptr;
}

const TNode_GFX_Desc* FindGfxDesc(const char* typeName) {
    for (const TNode_GFX_Desc* desc : TheRegistry().gfx) {
        if (std::strcmp(desc->TypeName(), typeName) == 0) return desc;
    }
    return nullptr;
}

TNode* CreateNode(const char* typeName) {
    const TNode_Desc* desc = FindNodeDesc(typeName);
    return desc ? desc->Create() : nullptr;
}

TNode_GFX* CreateGfx(const char* typeName) {
    const TNode_GFX_Desc* desc = FindGfxDesc(typeName);
    return desc ? desc->Create() : nullptr;
}

void PrepareAll() {
    for (const TNode_Desc* desc : TheRegistry().nodes) desc->Prepare();
    for (const TNode_GFX_Desc* desc : TheRegistry().gfx) desc->Prepare();
}

void BuildGfxSwitches() {
    Registry& registry = TheRegistry();
    registry.switches.clear();
    for (const TNode_GFX_Desc* desc : registry.gfx) {
        GfxSwitch entry = {};
        std::strncpy(entry.typeName, desc->TypeName(), sizeof entry.typeName - 1);
        registry.switches.push_back(entry);
    }
}

void SetGfxSwitch(const char* typeName, int enabled, int value) {
    for (GfxSwitch& entry : TheRegistry().switches) {
        if (std::strcmp(entry.typeName, typeName) == 0) {
            entry.enabled = enabled;
            entry.value = value;
            return;
        }
    }
}

void GetGfxSwitch(const char* typeName, int* enabled) {
    for (const GfxSwitch& entry : TheRegistry().switches) {
        if (std::strcmp(entry.typeName, typeName) == 0) {
            *enabled = entry.enabled;
            return;
        }
    }
}
