/*
 * A HUD node holding screen quads, each with a name, rectangle, texture rectangle, angle, alpha
 * and picture, drawn in list order over the scene with blending on and depth testing off. Init
 * makes the one shared quad vertex buffer that Render fills for each element; Render draws nothing
 * until it exists. Load reads the elements from a scene record and loads their pictures from the
 * HUD texture folder through the texture cache; Release unloads those pictures and frees the quad.
 * Other code reaches elements by name through FindElement and Element.
 */
#include "race/hud.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gui/bitmap_font.h"
#include "render/buffer_pool.h"
#include "scene/scene_reader.h"

const NodeDesc<TNode_HUD> kHudDesc("HUD", "PostEffects");

namespace {

constexpr const char* kHudFolder = "Texture//HUD//";
// Counts outside 0..1024 are rejected before any element is read.
constexpr int kMaxHudElements = 1024;
constexpr size_t kElementNameLength = 63;
constexpr size_t kPictureNameLength = 127;

// Copies at most N - 1 characters and always ends the text with a terminator, cutting longer names
// short.
template <size_t N>
void CopyText(char (&target)[N], const std::string& source) {
    const size_t length = std::min(source.size(), N - 1);
    std::memcpy(target, source.data(), length);
    target[length] = '\0';
}

}  // namespace

const TNode_Desc* TNode_HUD::GetDesc() const {
    return &kHudDesc;
}

void TNode_HUD::Init() {
    selected = -1;
    moving = resizing = false;
    // The quad is made only once; a later Init keeps it.
    if (quad < 0) quad = CreateTextQuad();
}

// Mirrors Load's order; the picture written is the name the texture cache holds for the element's
// texture.
void TNode_HUD::Save(FILE* out) {
    std::fprintf(out, "%zu\n", elements.size());
    for (const HudElement& e : elements) {
        std::fprintf(out, "\"%s\"\n%g %g\n%g %g\n%g %g\n%g %g\n%g\n%d\n\"%s\"\n", e.name, e.x, e.y,
                     e.w, e.h, e.tu0, e.tv0, e.tu1, e.tv1, e.angle, e.alpha, e.texture.name);
    }
    std::fprintf(out, "\n");
}

void TNode_HUD::Load(SceneReader& in) {
    int count = 0;
    in.Int(&count);
    // A rejected count returns before the list is cleared, so the elements already held stay.
    if (count < 0 || count > kMaxHudElements) {
        in.Reject("a HUD node lists " + std::to_string(count) + " elements");
        return;
    }
    elements.clear();
    elements.reserve(size_t(count));
    std::string name, picture;
    for (int i = 0; i < count && !in.Failed(); ++i) {
        HudElement e = {};
        in.Quoted(&name, kElementNameLength);
        in.Float(&e.x);
        in.Float(&e.y);
        in.Float(&e.w);
        in.Float(&e.h);
        in.Float(&e.tu0);
        in.Float(&e.tv0);
        in.Float(&e.tu1);
        in.Float(&e.tv1);
        in.Float(&e.angle);
        in.Int(&e.alpha);
        in.Quoted(&picture, kPictureNameLength);
        // Failure is checked after the whole record, so a half-read element is never added and its
        // picture never loaded.
        if (in.Failed()) break;
        CopyText(e.name, name);
        e.texture = gTextureCache.Load(picture.c_str(), kHudFolder, true);
        e.visible = true;
        elements.push_back(e);
    }
    if (in.Failed()) {
        // A broken record keeps nothing half read.
        for (const HudElement& e : elements) gTextureCache.Unload(e.texture);
        elements.clear();
    }
}

void TNode_HUD::Update(float milliseconds) {
    (void)milliseconds;
    // dirty counts down by one each frame until it reaches 0.
    if (dirty > 0) --dirty;
}

void TNode_HUD::Render(IDirect3DDevice8* device) {
    if (!device || quad < 0) return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Pixels with an alpha of 5 or less are dropped by the alpha test.
    device->SetRenderState(D3DRS_ALPHAREF, 5);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    gBufferPool.UseVertices(0, quad);
    for (const HudElement& e : elements) {
        if (!e.visible || e.alpha <= 0) continue;
        // Alpha is clamped to 255 and goes into the top byte of a white colour; alpha 128 gives
        // 0x80FFFFFF.
        const DWORD alpha = DWORD(std::min(e.alpha, 255));
        gBufferPool.SetQuadFrame(FrameAnchoredAt(e.x));
        gBufferPool.FillRotatedQuad(quad, e.angle, e.x, e.y, e.w, e.h, (alpha << 24) | 0xFFFFFF,
                                    e.tu0, e.tv0, e.tu1, e.tv1);
        gTextureCache.SetTexture(0, e.texture);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    // Blending and alpha testing are switched off again and depth testing and lighting back on,
    // but the destination blend stays at ONE.
    gBufferPool.SetQuadFrame(QuadFrame::kWhole);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void TNode_HUD::Release() {
    for (const HudElement& e : elements) gTextureCache.Unload(e.texture);
    elements.clear();
    // The quad is released only when one was made; -1 lets a later Init make a new one.
    if (quad >= 0) gBufferPool.ReleaseVertexBuffer(quad);
    quad = -1;
}

// A linear search for an exact name; the first match wins and -1 means none.
int TNode_HUD::FindElement(const char* name) const {
    for (size_t i = 0; i < elements.size(); ++i) {
        if (std::strcmp(elements[i].name, name) == 0) return int(i);
    }
    return -1;
}

// The pointer lasts only until the element list is next changed.
HudElement* TNode_HUD::Element(const char* name) {
    const int index = FindElement(name);
    return index >= 0 ? &elements[size_t(index)] : nullptr;
}
