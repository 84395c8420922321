#pragma once
// The files every terrain scene test's game folder needs: a window, the font
// and the loading screen's pictures, and the black base texture.

#include <cstdint>
#include <string>

#include "formats/bmp_tga.h"
#include "formats/codecs.h"
#include "support/temp_dir.h"

inline std::string AsString(const formats::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::string SolidBmp(uint32_t argb) {
    return AsString(formats::WriteBmp(formats::Image(8, 8, argb)));
}

// A 64 x 64 JPEG, one colour with a rectangle of texels in another (edges on
// 8-texel blocks, where the JPEG blocks keep them sharp).
inline std::string JpgWithRect(uint32_t outside, uint32_t inside, int x0, int y0, int x1, int y1) {
    formats::Image image(64, 64, outside);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) image.Set(x, y, inside);
    }
    return AsString(formats::WriteJpg(image, 100));
}

inline void WriteTerraSceneBasics(const ScopedGameDir& dir) {
    dir.WriteVideoIni();
    dir.WriteFile("Data/GUI/Font.tga",
                  AsString(formats::WriteTga(formats::Image(512, 256, 0xFFFFFFFF))));
    std::string widths;
    for (int i = 0; i < 128; ++i) widths += std::to_string(32 + i) + "=30\n";
    dir.WriteFile("Data/GUI/FontWidth.ini", widths);
    dir.WriteFile("Texture/Loading.tga", AsString(formats::WriteTga(formats::Image(8, 8))));
    dir.WriteFile("Texture/Loading_bar.jpg", SolidBmp(0xFF808080));
    dir.WriteFile("Texture/Terra/Black.bmp", SolidBmp(0xFF000000));
}
