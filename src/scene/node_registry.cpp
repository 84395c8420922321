/*
 * Keeps the registered node and companion descriptors in one registry built on first use, and
 * looks them up by exact type name for creation and preparation. It also holds a table of
 * per-companion-type switches rebuilt from the companion list. GetGfxSwitch answers repeated asks
 * with the same name string from a small ring of remembered indices before falling back to a full
 * scan.
 */
#include "scene/node_registry.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

struct GfxSwitch {
    // Copied from the type name when the table is built, cut to 255 characters.
    char typeName[256];
    int enabled;
    int value;
};

// A switch found before, by the address of the name it was asked with.
struct RememberedSwitch {
    const char* name = nullptr;
    size_t index = 0;
};

struct Registry {
    std::vector<const TNode_Desc*> nodes;
    std::vector<const TNode_GFX_Desc*> gfx;
    std::vector<GfxSwitch> switches;
    // Companions ask for their switch every frame with the same name: the
    // entry found last for that name is tried first, confirmed by one
    // comparison, instead of comparing against every type.
    RememberedSwitch remembered[16];
    // The slot the next newly found name overwrites; it wraps after 16, so a seventeenth name
    // replaces the oldest.
    size_t nextRemembered = 0;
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
        // With duplicate names the first registered descriptor wins.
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
    // Every switch starts with enabled and value 0, and remembered indices are dropped since they
    // point into the old table.
    registry.switches.clear();
    for (RememberedSwitch& r : registry.remembered) r = {};
    for (const TNode_GFX_Desc* desc : registry.gfx) {
        GfxSwitch entry = {};
        std::strncpy(entry.typeName, desc->TypeName(), sizeof entry.typeName - 1);
        registry.switches.push_back(entry);
    }
}

void SetGfxSwitch(const char* typeName, int enabled, int value) {
    // A name without a switch is ignored; the first entry with the name takes the change.
    for (GfxSwitch& entry : TheRegistry().switches) {
        if (std::strcmp(entry.typeName, typeName) == 0) {
            entry.enabled = enabled;
            entry.value = value;
            return;
        }
    }
}

void GetGfxSwitch(const char* typeName, int* enabled) {
    Registry& registry = TheRegistry();
    const std::vector<GfxSwitch>& switches = registry.switches;
    for (const RememberedSwitch& r : registry.remembered) {
        // A matching pointer alone could be a different string at a reused address, so the index
        // range and the stored name are checked too.
        if (r.name == typeName && r.index < switches.size() &&
            std::strcmp(switches[r.index].typeName, typeName) == 0) {
            *enabled = switches[r.index].enabled;
            return;
        }
    }
    for (size_t i = 0; i < switches.size(); ++i) {
        if (std::strcmp(switches[i].typeName, typeName) == 0) {
            registry.remembered[registry.nextRemembered] = {typeName, i};
            registry.nextRemembered =
                (registry.nextRemembered + 1) % std::size(registry.remembered);
            *enabled = switches[i].enabled;
            return;
        }
    }
}
