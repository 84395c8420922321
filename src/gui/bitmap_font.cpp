/*
 * Draws text from a font atlas texture. Setup stores the layout and the atlas name, and
 * CreateResources must follow with a device. It makes the shared quad buffer once, loads the atlas
 * and derives the cell sizes in texture space. Each draw call binds the atlas and quad once, then
 * refills the same four vertices for every character, draws them as a two-triangle strip and
 * advances a pen. ReleaseResources frees only the quad buffer.
 */
#include "gui/bitmap_font.h"

#include <cstring>

#include "render/buffer_pool.h"

int CreateTextQuad() {
    int handle = -1;
    if (!gBufferPool.CreateVertexBuffer(&handle, kFvfScreen, 4)) return handle;
    // The vertices are initialised only when the lock succeeds.
    if (auto* vertices = reinterpret_cast<ScreenVertex*>(gBufferPool.LockVertices(handle))) {
        for (int i = 0; i < 4; ++i) vertices[i] = ScreenVertex{0, 0, 0.99f, 0.5f, 0, 0, 0};
        gBufferPool.UnlockVertices(handle);
    }
    return handle;
}

void BitmapFont::Setup(int numChars, int cellW, int cellH, int texW, int texH, float advance,
                       const char* textureName, float scale, const char* widthsPath) {
    layout.numChars = numChars;
    layout.cellW = cellW;
    layout.cellH = cellH;
    layout.texW = texW;
    layout.texH = texH;
    layout.advance = advance;
    layout.scale = scale;
    // Copies at most size-1 characters, so the last byte is never written here and keeps the zero
    // from the {} initialiser.
    std::strncpy(texture.name, textureName, sizeof texture.name - 1);
    // Marks the atlas as not loaded until CreateResources loads it.
    texture.index = -1;
    // A missing widths file leaves the widths as they were, silently.
    layout.ReadWidths(widthsPath);
}

void BitmapFont::CreateResources(IDirect3DDevice8* newDevice, bool share) {
    device = newDevice;
    // The quad is made once and kept across calls until ReleaseResources.
    if (quad < 0) quad = CreateTextQuad();
    texture = gTextureCache.Load(texture.name, "Data\\GUI\\", share);
    // Cell metrics are derived only when the atlas is loaded and the sizes are positive, so no
    // division by zero occurs. For example, texW 256 and cellW 16 give 16 cells per row and cellU
    // 0.0625.
    if (gTextureCache.IsLoaded(texture) && layout.cellW > 0 && layout.texW > 0 && layout.texH > 0) {
        layout.charsPerRow = layout.texW / layout.cellW;
        layout.cellU = static_cast<float>(layout.cellW) / static_cast<float>(layout.texW);
        layout.cellV = static_cast<float>(layout.cellH) / static_cast<float>(layout.texH);
    }
}

void BitmapFont::ReleaseResources() {
    if (quad >= 0) gBufferPool.ReleaseVertexBuffer(quad);
    // Reset so that the next CreateResources makes a new buffer.
    quad = -1;
}

bool BitmapFont::Ready() const {
    // charsPerRow above 0 shows that CreateResources derived the cell metrics.
    return device && quad >= 0 && gTextureCache.IsLoaded(texture) && layout.charsPerRow > 0;
}

void BitmapFont::DrawGlyph(const GlyphQuad& q, D3DCOLOR colour) {
    gBufferPool.FillQuad(quad, q.x, q.y, q.w, q.h, colour, q.u1, q.v1, q.u2, q.v2);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void BitmapFont::DrawPlain(const char* text, float x, float y, float size, D3DCOLOR colour) {
    if (!Ready() || !text) return;
    gTextureCache.SetTexture(0, texture);
    gBufferPool.UseVertices(0, quad);
    float pen = x;
    for (const char* c = text; *c; ++c) {
        const int glyph = layout.GlyphIndex(*c);
        DrawGlyph(layout.Glyph(glyph, pen, y, size), colour);
        // The pen moves by the glyph's width times the layout's advance factor.
        pen += layout.GlyphWidth(glyph, size) * layout.advance;
    }
}

void BitmapFont::DrawClipped(const char* text, float clipX, float clipY, float clipW, float clipH,
                             float x, float y, float size, D3DCOLOR colour) {
    if (!Ready() || !text) return;
    gTextureCache.SetTexture(0, texture);
    gBufferPool.UseVertices(0, quad);
    float pen = x;
    for (const char* c = text; *c; ++c) {
        const int glyph = layout.GlyphIndex(*c);
        GlyphQuad q = layout.Glyph(glyph, pen, y, size);
        // A glyph clipped away entirely is not drawn, but the pen still advances past it.
        if (ClipGlyph(&q, clipX, clipY, clipW, clipH)) DrawGlyph(q, colour);
        pen += layout.GlyphWidth(glyph, size) * layout.advance;
    }
}
