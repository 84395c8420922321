/*
 * Implements the Font scene node. Init sets default metrics and loads the atlas texture, and Load
 * reads the same record that Save writes: metrics first, then each item's name, text, position,
 * size and colour. Render draws every visible item one glyph quad at a time, reusing the node's
 * single vertex buffer. Items are held by value in a vector and looked up by name with FindItem.
 * Init creates the quad buffer only when none exists, and Release gives it back and also empties
 * the items.
 */
#include "gui/font_node.h"

#include <cstring>
#include <string>

#include "gui/bitmap_font.h"
#include "render/buffer_pool.h"
#include "scene/node_registry.h"
#include "scene/scene_reader.h"

// The descriptor that registers this node type under the name "Font"; GetDesc returns it and
// RegisterGuiNodeTypes adds it.
const NodeDesc<TNode_Font> kFontDesc("Font", "PostEffects");

namespace {

// Load rejects a record whose item count is negative or above this, before it touches the current
// items.
constexpr int kMaxFontItems = 1024;
// The limit passed to the reader for each quoted field; FontItem's arrays hold 128 bytes, which
// leaves room for the terminator.
constexpr size_t kItemTextLength = 127;

// Copies at most 127 bytes and then always writes the terminator itself, because strncpy adds none
// when the source fills the count.
void CopyText(char (&target)[128], const std::string& source) {
    std::strncpy(target, source.c_str(), sizeof target - 1);
    target[sizeof target - 1] = '\0';
}

}  // namespace

// Returns the node to its defaults and drops all items and the selection. The quad is created only
// once, so repeated Init calls keep the same buffer.
void TNode_Font::Init() {
    items.clear();
    numChars = 128;
    cellW = cellH = 32;
    advance = 0.55f;
    scale = 0.45f;
    selected = -1;
    if (quad < 0) quad = CreateTextQuad();
    texture = gTextureCache.Load("Font.tga", "Data\\GUI\\", true);
    // These are refreshed only when the texture loads; otherwise the previous values stay. With
    // 32-pixel cells on a 512 x 256 atlas there are 512 / 32 = 16 cells per row, cellU is 32 / 512
    // = 0.0625 and cellV is 32 / 256 = 0.125.
    if (gTextureCache.IsLoaded(texture)) {
        charsPerRow = 512 / cellW;
        cellU = static_cast<float>(cellW) / 512.0f;
        cellV = static_cast<float>(cellH) / 256.0f;
    }
}

// Writes one group per line in exactly the order Load reads them back: count of characters, cell
// size, advance, scale, item count, then per item the name, text, position, size, r g b, and alpha
// on its own line.
void TNode_Font::Save(FILE* out) {
    std::fprintf(out, "%u\n%d %d\n%g\n%g\n%zu\n", numChars, cellW, cellH, advance, scale,
                 items.size());
    for (const FontItem& item : items) {
        std::fprintf(out, "\"%s\"\n\"%s\"\n%g %g\n%g\n%d %d %d\n%d\n", item.name, item.text, item.x,
                     item.y, item.size, item.r, item.g, item.b, item.a);
    }
}

void TNode_Font::Load(SceneReader& in) {
    // Read through an int because numChars is a WORD; the cast keeps only the low 16 bits.
    int chars = numChars;
    in.Int(&chars);
    numChars = static_cast<WORD>(chars);
    in.Int(&cellW);
    in.Int(&cellH);
    in.Float(&advance);
    in.Float(&scale);
    int count = 0;
    in.Int(&count);
    // A bad count stops the load with the old items kept, although the metrics read above are
    // already overwritten.
    if (count < 0 || count > kMaxFontItems) {
        in.Reject("a Font node lists " + std::to_string(count) + " items");
        return;
    }
    items.clear();
    // The reader's failure is checked only before each item, so the item during which it failed is
    // still added.
    for (int i = 0; i < count && !in.Failed(); ++i) {
        FontItem item = {};
        std::string name, text;
        in.Quoted(&name, kItemTextLength);
        in.Quoted(&text, kItemTextLength);
        CopyText(item.name, name);
        CopyText(item.text, text);
        in.Float(&item.x);
        in.Float(&item.y);
        in.Float(&item.size);
        in.Int(&item.r);
        in.Int(&item.g);
        in.Int(&item.b);
        in.Int(&item.a);
        // Visibility is not part of the saved record; every loaded item starts visible.
        item.visible = true;
        items.push_back(item);
    }
}

void TNode_Font::Render(IDirect3DDevice8* device) {
    // The last guard keeps the row division below from dividing by zero.
    if (!device || quad < 0 || !gTextureCache.IsLoaded(texture) || charsPerRow <= 0) return;
    gTextureCache.SetTexture(0, texture);
    gBufferPool.UseVertices(0, quad);
    // Turns alpha blending on and depth test and lighting off for the text. The end of the method
    // sets fixed values back, not whatever was set before.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Only numChars is copied into the layout, so GlyphIndex clips against this node's character
    // count while cell sizes and UVs come from this node.
    GlyphLayout mapping;
    mapping.numChars = numChars;
    for (size_t index = 0; index < items.size(); ++index) {
        const FontItem& item = items[index];
        if (!item.visible) continue;
        // The selected item is drawn magenta, keeping its own alpha.
        const D3DCOLOR colour = static_cast<int>(index) == selected
                                    ? D3DCOLOR_ARGB(item.a, 0xFF, 0x00, 0xFF)
                                    : D3DCOLOR_ARGB(item.a, item.r, item.g, item.b);
        // Every glyph has the same width because the widths table is not read. Example: with scale
        // 0.45 and size 0.1, a glyph is 0.045 wide, and each next glyph starts 0.55 * 0.045 =
        // 0.02475 further right.
        const float glyphWidth = scale * item.size;
        const float width = static_cast<float>(std::strlen(item.text)) * advance * glyphWidth;
        // The anchor passed is the horizontal centre of the whole text: x plus half its total
        // width.
        gBufferPool.SetQuadFrame(FrameAnchoredAt(item.x + width / 2.0f));
        int j = 0;
        for (const char* c = item.text; *c; ++c, ++j) {
            const int glyph = mapping.GlyphIndex(*c);
            // Example: with 16 cells per row, glyph 35 is row 2, column 3, and its UVs run from (3
            // * cellU, 2 * cellV) to (4 * cellU, 3 * cellV).
            const int row = glyph / charsPerRow;
            const int col = glyph - row * charsPerRow;
            gBufferPool.FillQuad(
                quad, item.x + static_cast<float>(j) * advance * glyphWidth, item.y, glyphWidth,
                item.size, colour, static_cast<float>(col) * cellU, static_cast<float>(row) * cellV,
                static_cast<float>(col + 1) * cellU, static_cast<float>(row + 1) * cellV);
            // One two-triangle strip per character, drawn from the same quad after FillQuad has
            // rewritten it.
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        }
    }
    // Sets the quad frame back to kWhole once all items are drawn.
    gBufferPool.SetQuadFrame(QuadFrame::kWhole);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void TNode_Font::Release() {
    if (quad >= 0) gBufferPool.ReleaseVertexBuffer(quad);
    // Setting -1 means a second Release does not give the buffer back again, and a later Init
    // creates a new one.
    quad = -1;
    items.clear();
}

const TNode_Desc* TNode_Font::GetDesc() const {
    return &kFontDesc;
}

int TNode_Font::FindItem(const char* name) const {
    for (size_t i = 0; i < items.size(); ++i) {
        if (std::strcmp(items[i].name, name) == 0) return static_cast<int>(i);
    }
    return -1;
}

void RegisterGuiNodeTypes() {
    RegisterNodeDesc(&kFontDesc);
}
