#pragma once
// Covers the screen with one colour at a changing opacity; the race drives
// it through alpha and fadeIn to hide a car being put back on the road.

#include "render/texture_cache.h"
#include "scene/node.h"

class TNode_Fade : public TNode {
public:
    float speed = 30.0f;  // alpha units per 100 ms
    int red = 255, green = 255, blue = 255;
    float alpha = 0.0f;  // 0 invisible .. 255 opaque
    int fadeIn = 0;      // non-zero: alpha rises; zero: it falls
    FreshOnCopy<int, -1> quad;
    TextureRef texture = {};

    TNode_Fade() = default;
    TNode_Fade(const TNode_Fade&) = default;
    TNode_Fade& operator=(const TNode_Fade&) = delete;

    void Init() override;
    void Save(FILE* out) override;
    void Load(SceneReader& in) override;
    void Render(IDirect3DDevice8* device) override;
    void Update(float milliseconds) override;
    void Release() override;
    const TNode_Desc* GetDesc() const override;
};

extern const NodeDesc<TNode_Fade> kFadeDesc;

// Adds scene/'s node types to the registry: "Fade".
void RegisterSceneNodeTypes();
