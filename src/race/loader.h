#pragma once
// The loading screen: a full-screen picture over a progress bar and one
// gameplay tip. The SceneManager creates one "Loader" node for itself at
// Setup (never from a scene file) and, inside LoadScene, feeds it the
// fraction loaded through Update and asks it for whole frames through Render.
//
// Callers outside the SceneManager: gSceneManager.loader is this node. Setting
// its visible flag to false keeps loads off the screen (a run that draws
// nothing); LoadScene then still steps the tips.

#include "render/texture_cache.h"
#include "scene/node.h"

constexpr int kTipCount = 15;

struct LoaderTip {
    const char* lines[2];  // the second is null for a one-line tip
};

// The tips in table order; the first holds the bytes 0x91 and 0x92 (curly
// quotes in Windows-1252, drawn as blanks by the font).
const LoaderTip& TipAt(int index);

class TNode_Loader : public TNode {
public:
    float progress = 0.5f;  // 0..1
    int tipPosition = 0;    // position in tipOrder of the tip shown
    int tipOrder[kTipCount] = {};
    TextureRef bar = {};         // "Loading_bar.jpg"
    TextureRef background = {};  // "Loading.tga"; see-through over the bar
    FreshOnCopy<int, -1> quad;

    TNode_Loader() = default;
    TNode_Loader(const TNode_Loader&) = default;
    TNode_Loader& operator=(const TNode_Loader&) = delete;

    void Init() override;
    // The argument is the fraction loaded, not milliseconds; exactly 0 starts
    // a new load and moves on to the next tip.
    void Update(float value) override;
    // Draws and presents a whole frame of its own (outside the game's frame).
    void Render(IDirect3DDevice8* device) override;
    void Start() override { progress = 0.0f; }
    void Release() override;
    const TNode_Desc* GetDesc() const override;

    // Table index of the tip shown.
    int CurrentTip() const { return tipOrder[tipPosition]; }
    // Frames actually presented since Init.
    int FramesShown() const { return framesShown_; }

private:
    void DrawRect(IDirect3DDevice8* device, float x, float y, float w, float h,
                  const TextureRef& texture, float u0, float v0, float u1, float v1);
    bool DueForFrame() const;

    FreshOnCopy<unsigned long> lastFrameMs_;
    FreshOnCopy<bool> frameShownThisLoad_;
    FreshOnCopy<int> framesShown_;
};

extern const NodeDesc<TNode_Loader> kLoaderDesc;

// 25 to 124 random exchanges of 0..14 (rand as a fraction of RAND_MAX).
void ShuffleTips(int (&order)[kTipCount]);
