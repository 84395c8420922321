#pragma once
// The race screen's pictures: named screen quads read from the scene file.
// The node only holds and draws them; the race rewrites their angle, size,
// position, alpha and visibility every frame (race_hud.h).

#include <vector>

#include "render/texture_cache.h"
#include "scene/node.h"

struct HudElement {
    char name[64];
    float x, y;   // centre, fractions of the viewport width and height
    float w, h;   // fractions of the viewport width and height
    float angle;  // degrees about the centre
    float tu0, tv0, tu1, tv1;
    TextureRef texture;  // loaded from "Texture//HUD//"
    int alpha;           // 0..255; 0 is not drawn
    bool visible;
};

class TNode_HUD : public TNode {
public:
    FreshOnCopy<int, -1> selected;  // scene editor only
    FreshOnCopy<bool> moving, resizing;
    float lastCursor[2] = {};
    std::vector<HudElement> elements;
    FreshOnCopy<int, -1> quad;

    TNode_HUD() = default;
    TNode_HUD(const TNode_HUD&) = default;
    TNode_HUD& operator=(const TNode_HUD&) = delete;

    void Init() override;
    void Save(FILE* out) override;
    // A record that breaks its limits rejects the whole scene (the reader fails).
    void Load(SceneReader& in) override;
    void Render(IDirect3DDevice8* device) override;
    void Update(float milliseconds) override;
    void Release() override;
    const TNode_Desc* GetDesc() const override;

    // The first element with that name, or -1.
    int FindElement(const char* name) const;
    // The element by name, or null.
    HudElement* Element(const char* name);
};

extern const NodeDesc<TNode_HUD> kHudDesc;
