/*
 * Init builds a four-vertex screen quad in the buffer pool, Update moves alpha toward 255 or 0,
 * and Render blends the quad over the picture in two passes. Only colour and speed are saved and
 * loaded, in the same order.
 */
#include "scene/fade.h"

#include "render/buffer_pool.h"
#include "scene/node_registry.h"
#include "scene/scene_reader.h"

const NodeDesc<TNode_Fade> kFadeDesc("Fade", "PostEffects");

void TNode_Fade::Init() {
    radius = 0.0f;
    scale = D3DXVECTOR3(0, 0, 0);
    position = D3DXVECTOR3(0, 0, 0);
    speed = 30.0f;
    red = green = blue = 255;
    alpha = 0.0f;
    fadeIn = 0;
    // -1 is the value Release treats as no buffer.
    quad = -1;
    if (gBufferPool.CreateVertexBuffer(&quad.Get(), kFvfScreen, 4)) {
        if (auto* v = reinterpret_cast<ScreenVertex*>(gBufferPool.LockVertices(quad))) {
            // Texture coordinates in triangle-strip order; positions stay zero for FillQuad to set
            // when drawing.
            const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
            for (int i = 0; i < 4; ++i) {
                v[i] = ScreenVertex{0, 0, 0.99f, 0.5f, 0xFFFFFFFF, uv[i][0], uv[i][1]};
            }
            gBufferPool.UnlockVertices(quad);
        }
    }
    texture = TextureRef{};
    texture.index = -1;
    dirty = 2;
}

void TNode_Fade::Save(FILE* out) {
    std::fprintf(out, "%d %d %d\n%g\n", red, green, blue, speed);
}

void TNode_Fade::Load(SceneReader& in) {
    in.Int(&red);
    in.Int(&green);
    in.Int(&blue);
    in.Float(&speed);
}

void TNode_Fade::Update(float milliseconds) {
    if (dirty > 0) --dirty;
    // At speed 30 a 16 ms frame moves alpha by 4.8, so a full fade takes 850 ms.
    const float step = milliseconds * speed * 0.01f;
    if (fadeIn) {
        alpha += step;
        if (alpha > 255.0f) alpha = 255.0f;
    } else {
        alpha -= step;
        // The negated test also turns a NaN alpha into 0.
        if (!(alpha >= 0.0f)) alpha = 0.0f;
    }
}

void TNode_Fade::Render(IDirect3DDevice8* device) {
    if (alpha == 0.0f || !device) return;
    const DWORD a = static_cast<DWORD>(alpha) & 0xFF;
    // Depth testing is off so the quad covers everything; both states are later set to fixed
    // values, not to what they were.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // First darken what is there, then add the colour: picture x (1 - a) + colour x a.
    gBufferPool.FillQuad(quad, 0, 0, 1, 1, (a << 24) + 0xFFFFFF, 0, 0, 1, 1);
    gBufferPool.UseVertices(0, quad);
    // With index -1, as Init leaves it, this unbinds stage 0, so the quad shows only its vertex
    // colour.
    gTextureCache.SetTexture(0, texture);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    gBufferPool.FillQuad(quad, 0, 0, 1, 1, D3DCOLOR_ARGB(a, red, green, blue), 0, 0, 1, 1);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void TNode_Fade::Release() {
    if (quad >= 0) gBufferPool.ReleaseVertexBuffer(quad);
    quad = -1;
}

const TNode_Desc* TNode_Fade::GetDesc() const {
    return &kFadeDesc;
}

void RegisterSceneNodeTypes() {
    RegisterNodeDesc(&kFadeDesc);
}
