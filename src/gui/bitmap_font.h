#pragma once
// Text drawn from the font atlas: one textured screen quad per character
// through one shared four-vertex buffer.

#include <string>

#include "gui/glyph_layout.h"
#include "render/texture_cache.h"

class BitmapFont {
public:
    GlyphLayout layout;
    TextureRef texture = {};
    int quad = -1;
    IDirect3DDevice8* device = nullptr;

    void Setup(int numChars, int cellW, int cellH, int texW, int texH, float advance,
               const char* textureName, float scale, const char* widthsPath);
    // The skin's font loads its atlas unshared, the scene's shared.
    void CreateResources(IDirect3DDevice8* device, bool share);
    void ReleaseResources();
    float MeasureText(const char* text, float size) const { return layout.MeasureText(text, size); }
    // The caller sets the blend states; nothing is drawn without the atlas.
    void DrawPlain(const char* text, float x, float y, float size, D3DCOLOR colour);
    void DrawClipped(const char* text, float clipX, float clipY, float clipW, float clipH, float x,
                     float y, float size, D3DCOLOR colour);

private:
    bool Ready() const;
    void DrawGlyph(const GlyphQuad& quad, D3DCOLOR colour);
};

// The four screen vertices every text quad starts from: z 0.99, rhw 0.5.
int CreateTextQuad();
