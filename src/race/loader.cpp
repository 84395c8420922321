/*
 * Draws the loading screen as whole frames of its own while a scene loads. Init loads both
 * pictures, creates the quad once and shuffles the tip order. Update takes the fraction loaded,
 * and at exactly 0 it moves to the next tip in the shuffled order and marks the load as not yet
 * shown. Render draws the bar, the picture and the tip and presents them, but only when
 * DueForFrame allows: the first frame of a load, the frame at completion, or one after a 40 ms
 * gap. Release frees the quad.
 */
#include "race/loader.h"

#include <algorithm>
#include <cstdlib>

#include "core/random.h"
#include "gui/bitmap_font.h"
#include "platform/system.h"
#include "render/buffer_pool.h"
#include "scene/scene_manager.h"

const NodeDesc<TNode_Loader> kLoaderDesc("Loader", "PostEffects", false);

namespace {

// The bytes 0x91 and 0x92 around R are kept from the game's Windows-1252 text.
const LoaderTip kTips[kTipCount] = {
    {{"If you get stuck off the road, use the \x91R\x92 key to",
      "reset the car and have it placed back on the road"}},
    {{"Slow down before sharp turns using the brake or", "by simply not accelerating"}},
    {{"Try to push your opponents off the road when", "passing them"}},
    {{"Use the numerous bonuses you see on the road", nullptr}},
    {{"Try different cars to find the perfect match", "for you"}},
    {{"Pick up the \"Ghost Car\" bonus to be able to", "drive through your opponents"}},
    {{"Pick up the \"Slow motion\" bonus to slow down", "all the opponents"}},
    {{"Avoid picking up the \"Slow down\" bonus because",
      "that is exactly what it will do to your car"}},
    {{"Be careful when using the \"Acceleration\" bonus.", "Try to stay on the road"}},
    {{"Win a tournament to be invited to the next one", nullptr}},
    {{"Win more races to have more cars unlocked", nullptr}},
    {{"You have to score the most points to win", "a tournament"}},
    {{"Do not try to cut through large chunks of", "rough terrain"}},
    {{"Gain experience in the beginner level", "tournaments to be able to advance further"}},
    {{"Even if you are ahead, go for the best time to",
      "have your name recorded in the Top Racers list"}},
};

// Positions and sizes are fractions of the screen; the bar's are taken inside the centred 4:3
// frame that DrawRect sets, and its height is one thirtieth of that frame.
constexpr float kTipX = 0.23f;
constexpr float kTipLineY[2] = {0.065f, 0.125f};
constexpr float kTipSize = 0.045f;
constexpr float kBarX = 0.1875f, kBarY = 0.63f, kBarHeight = 1.0f / 30.0f;
// Loads present a frame per scene record; with a synchronised display every
// present waits for the screen, so in-between frames come at most this often.
constexpr unsigned long kFrameGapMs = 40;

}  // namespace

const LoaderTip& TipAt(int index) {
    // Indices outside the table are clamped, not rejected: -3 gives tip 0 and 20 gives tip 14.
    return kTips[std::clamp(index, 0, kTipCount - 1)];
}

void ShuffleTips(int (&order)[kTipCount]) {
    for (int i = 0; i < kTipCount; ++i) order[i] = i;
    // 25 plus a whole part of 0..99, for example a fraction of 0.42 gives 67 swaps. Swaps keep the
    // array a permutation, so each tip still appears once, and a swap with a equal to b changes
    // nothing.
    const int exchanges = 25 + int(100.0f * RandomFraction());
    for (int n = 0; n < exchanges; ++n) {
        const int a = RandomBelow(kTipCount);
        const int b = RandomBelow(kTipCount);
        std::swap(order[a], order[b]);
    }
}

const TNode_Desc* TNode_Loader::GetDesc() const {
    return &kLoaderDesc;
}

void TNode_Loader::Init() {
    progress = 0.5f;
    // Creating the quad only when none exists lets a repeated Init reuse it instead of allocating
    // another.
    if (quad < 0) quad = CreateTextQuad();
    bar = gTextureCache.Load("Loading_bar.jpg", "Texture/", true);
    background = gTextureCache.Load("Loading.tga", "Texture/", true);
    ShuffleTips(tipOrder);
    tipPosition = 0;
    // Resetting these makes FramesShown count from this Init and lets the first Render after it
    // draw at once.
    framesShown_ = 0;
    frameShownThisLoad_ = false;
}

void TNode_Loader::Update(float value) {
    // Clamps the fraction to 0..1: 1.3 gives 1, while -0.2 and NaN give 0, since NaN fails the
    // comparison.
    progress = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    // Only an exact 0 counts as a new load, so NaN neither advances the tip nor resets the shown
    // flag.
    if (value == 0.0f) {
        tipPosition = (tipPosition + 1) % kTipCount;
        frameShownThisLoad_ = false;
    }
}

bool TNode_Loader::DueForFrame() const {
    // The unsigned subtraction still gives the right gap when the millisecond clock wraps around.
    return !frameShownThisLoad_ || progress >= 1.0f ||
           (unsigned long)(timeGetTime()) - lastFrameMs_ >= kFrameGapMs;
}

void TNode_Loader::DrawRect(IDirect3DDevice8* device, float x, float y, float w, float h,
                            const TextureRef& texture, float u0, float v0, float u1, float v1) {
    // The loading screen keeps its 4:3 shape in the middle of a wider screen.
    gBufferPool.SetQuadFrame(QuadFrame::kCentre);
    // The centred frame is set only around the fill and reset to kWhole right after, so quads
    // filled outside the loader are not left centred.
    gBufferPool.FillQuad(quad, x, y, w, h, 0xFFFFFFFF, u0, v0, u1, v1);
    gBufferPool.SetQuadFrame(QuadFrame::kWhole);
    gTextureCache.SetTexture(0, texture);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void TNode_Loader::Render(IDirect3DDevice8* device) {
    // Only the SceneManager's own loader draws: one named in a scene file would
    // present frames in the middle of the game's.
    if (this != gSceneManager.loader) return;
    // A call that returns here leaves lastFrameMs_ untouched, so the gap keeps counting from the
    // last frame actually presented.
    if (!device || !visible || quad < 0 || !DueForFrame()) return;
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 5);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    gBufferPool.UseVertices(0, quad);
    // The empty track samples u from 0.03125 to 0.078125 of the bar picture, stretched over 0.6 of
    // the width.
    DrawRect(device, kBarX, kBarY, 0.6f, kBarHeight, bar, 0.03125f, 0.0f, 0.078125f, 1.0f);
    // Width and u range grow together with progress: at 0.5 the fill is 0.3125 wide and samples u
    // from 0.140625 to 0.5703125.
    DrawRect(device, kBarX, kBarY, 0.625f * progress, kBarHeight, bar, 0.140625f, 0.0f,
             0.140625f + 0.859375f * progress, 1.0f);
    // Its see-through parts let the bar show.
    DrawRect(device, 0.0f, 0.0f, 1.0f, 1.0f, background, 0.0f, 0.0f, 1.0f, 1.0f);
    // The tip is drawn after the background so its text lies on top of the picture.
    const LoaderTip& tip = TipAt(CurrentTip());
    for (int line = 0; line < 2; ++line) {
        if (tip.lines[line]) {
            gSceneManager.font.DrawPlain(tip.lines[line], kTipX, kTipLineY[line], kTipSize,
                                         0xFFFFFFFF);
        }
    }
    // Resets the states this frame changed, and turns lighting on, before presenting, so the next
    // frame does not inherit the loader's blending and depth settings.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // The time is taken after Present, so with a synchronised display the wait for the screen
    // falls inside the gap.
    lastFrameMs_ = timeGetTime();
    frameShownThisLoad_ = true;
    ++framesShown_;
}

void TNode_Loader::Release() {
    // Setting quad to -1 makes a second Release do nothing and lets a later Init create a new
    // quad.
    if (quad >= 0) gBufferPool.ReleaseVertexBuffer(quad);
    quad = -1;
}
