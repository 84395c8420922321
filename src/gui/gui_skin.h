#pragma once
// The look of every widget: pieces of one atlas arranged by element records
// read from "Data/Skin.txt", and the widget font. Sizes are normalised units.

#include <string_view>
#include <vector>

#include "gui/bitmap_font.h"
#include "gui/widget.h"
#include "render/texture_cache.h"

struct SkinPiece {
    float w, h;            // on-screen size
    float u1, v1, u2, v2;  // atlas rectangle
};

struct SkinElement {
    int type =
        0;  // 0 stretched, 1 fixed-height bar, 2 full-height bar, 3 frame; others draw nothing
    float marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    std::vector<SkinPiece> pieces;
};

// Pieces an element of a layout type carries in the file: 1, 3, 3, 8; 1 for any other type.
int SkinPieceCount(int type);

// Far more than the sixteen the widgets use; a larger count is a broken file.
constexpr int kMaxSkinElements = 1024;

// The one four-vertex screen buffer every GUI and overlay quad is drawn
// through (z 0.99, rhw 0.5); -1 until the application creates it at start-up.
extern int gGuiQuad;
void CreateGuiQuad();
void ReleaseGuiQuad();

class GUI_Skin {
public:
    // Drawing only rewrites the font's vertex buffer, so a const skin can draw text.
    mutable BitmapFont font;
    std::vector<SkinElement> elements;
    TextureRef texture = {};
    IDirect3DDevice8* device = nullptr;

    // False, reading nothing, when the file cannot be opened. Faults in the
    // file are warned; the elements read whole before a fault are kept.
    bool LoadSkin(const char* path);
    void ParseSkin(std::string_view text, const char* source);

    // An index the skin lacks draws nothing.
    void DrawElement(int index, const GuiRect& clip, float x, float y, float w, float h,
                     D3DCOLOR colour) const;
    void DrawText(const char* text, const GuiRect& clip, float x, float y, float size,
                  D3DCOLOR colour) const;
    void DrawTextCentred(const char* text, const GuiRect& clip, float x, float y, float w, float h,
                         float size, D3DCOLOR colour) const;
    void DrawQuad(const GuiRect& clip, float x, float y, float w, float h, D3DCOLOR colour,
                  const SkinPiece& piece) const;
    void DrawPicture(const GuiRect& clip, float x, float y, float w, float h, D3DCOLOR colour,
                     const TextureRef& picture) const;
    // Moves (x, y) to the top-left corner of the text centred in the box.
    void CentreText(const char* text, float* x, float* y, float w, float h, float size) const;

    const SkinElement* Element(int index) const;
};
