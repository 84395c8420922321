#pragma once
// Named text items read from a scene file and drawn every frame; the HUD
// finds them by name and rewrites them in place. Monospaced: it ignores the
// widths file.

#include <vector>

#include "render/texture_cache.h"
#include "scene/node.h"

struct FontItem {
    char name[128];
    char text[128];
    float x, y, size;
    int r, g, b, a;
    bool visible;
};

class TNode_Font : public TNode {
public:
    std::vector<FontItem> items;
    WORD numChars = 128;
    int charsPerRow = 16;
    int cellW = 32, cellH = 32;  // kept with the record, not used for drawing
    float cellU = 0.0625f, cellV = 0.125f;
    float advance = 0.55f;
    float scale = 0.45f;
    TextureRef texture = {};
    FreshOnCopy<int, -1> quad;
    FreshOnCopy<int, -1> selected;  // the item picked for editing

    TNode_Font() = default;
    TNode_Font(const TNode_Font&) = default;
    TNode_Font& operator=(const TNode_Font&) = delete;

    void Init() override;
    void Save(FILE* out) override;
    void Load(SceneReader& in) override;
    void Render(IDirect3DDevice8* device) override;
    void Release() override;
    const TNode_Desc* GetDesc() const override;

    // The first item with that name, or -1.
    int FindItem(const char* name) const;
};

extern const NodeDesc<TNode_Font> kFontDesc;

// Adds gui/'s node types to the registry: "Font".
void RegisterGuiNodeTypes();
