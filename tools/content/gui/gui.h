#pragma once
#include <vector>

#include "content_output.h"
#include "formats/text_formats.h"

namespace content {

struct ContentOptions;

// Client margins of every window (skin element 1), in reference pixels.
constexpr int kClientLeft = 20, kClientTop = 52, kClientRight = 20, kClientBottom = 46;

// The dialogs of the front end laid out on the 1024 x 768 reference screen.
std::vector<formats::LayoutWindow> BuildLayout();
// Skin elements 0..15 and their atlas "gui_skin.tga".
std::vector<formats::SkinElement> BuildSkinElements();
formats::Image PaintSkinAtlas(const std::vector<formats::SkinElement>& elements);

// "Data/Skin.txt", "Texture/gui_skin.tga", "Data/GUI/GUI.txt", the font atlas
// "Data/GUI/Font.tga" and "Data/GUI/FontWidth.ini".
void GenerateGui(const ContentOptions& options, ContentOutput& out);

struct FontAtlas {
    formats::Image image;              // 512 x 256, 16 x 8 cells of 32 x 32
    std::array<int, 128> widthTokens;  // the file's values: glyph width - 2
};
FontAtlas RenderFontAtlas();

}  // namespace content
