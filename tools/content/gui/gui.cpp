/*
 * Writes the GUI files; one set of skin elements feeds both Skin.txt and its atlas, and one font
 * render gives both Font.tga and the widths, so each pair agrees.
 */
#include "gui/gui.h"

#include "generator.h"

namespace content {

void GenerateGui(const ContentOptions& /*options*/, ContentOutput& out) {
    const std::vector<formats::SkinElement> skin = BuildSkinElements();
    out.WriteText("Data/Skin.txt", formats::WriteSkin(skin));
    SavePicture(out, "Texture/gui_skin.tga", PaintSkinAtlas(skin));
    out.WriteText("Data/GUI/GUI.txt", formats::WriteLayout(BuildLayout()));
    const FontAtlas font = RenderFontAtlas();
    SavePicture(out, "Data/GUI/Font.tga", font.image);
    out.WriteText("Data/GUI/FontWidth.ini", formats::WriteFontWidths(font.widthTokens));
}

}  // namespace content
