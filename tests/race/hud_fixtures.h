#pragma once
// Game-folder pieces the HUD and loading-screen tests build in code.

#include <functional>
#include <string>

#include "formats/bmp_tga.h"
#include "formats/codecs.h"
#include "formats/image.h"
#include "scene/scene_manager.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "video/video_system.h"

namespace hud_fixtures {

inline std::string AsString(const formats::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A picture painted pixel by pixel: argb(x, y) as 0xAARRGGBB.
inline formats::Image Paint(int width, int height, const std::function<uint32_t(int, int)>& argb) {
    formats::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.Set(x, y, argb(x, y));
    }
    return image;
}

inline void WriteTga(const ScopedGameDir& dir, const std::string& path,
                     const formats::Image& image) {
    dir.WriteFile(path, AsString(formats::WriteTga(image)));
}

// An 800 x 600 window, and a font atlas whose every cell is solid white, so a
// text shows as a white band.
inline void WriteWindowAndFont(const ScopedGameDir& dir) {
    dir.WriteVideoIni();
    WriteTga(dir, "Data/GUI/Font.tga", formats::Image(512, 256, 0xFFFFFFFF));
    std::string widths;
    for (int i = 0; i < 128; ++i) widths += std::to_string(32 + i) + "=30\n";
    dir.WriteFile("Data/GUI/FontWidth.ini", widths);
}

// The loading screen's pictures: a blue screen with a see-through hole over
// the bar, and a bar whose empty strip is green and whose fill is red.
inline void WriteLoadingPictures(const ScopedGameDir& dir) {
    WriteTga(dir, "Texture/Loading.tga", Paint(256, 256, [](int x, int y) -> uint32_t {
                 const bool hole = x >= 48 && x < 208 && y >= 161 && y < 170;
                 return hole ? 0x00000000u : 0xFF0000FFu;
             }));
    // 1024 wide so the colour change (at u 0.140625) falls on a JPEG block edge.
    dir.WriteFile("Texture/Loading_bar.jpg",
                  AsString(formats::WriteJpg(Paint(1024, 16,
                                                   [](int x, int) -> uint32_t {
                                                       return x < 144 ? 0xFF00FF00u : 0xFFFF0000u;
                                                   }),
                                             100)));
}

// Draws the scene "Data/Scenes/hud.txt" alone on black, frame by frame.
class HudSceneApp : public TestApp {
public:
    void InitGame() override {
        SetUpSceneAlone();
        if (gSceneManager.LoadScene("Data/Scenes/hud.txt") != 0) return;
        gSceneManager.Start();
    }
    void Update(float milliseconds) override { gSceneManager.Update(milliseconds); }
    void Render() override {
        BeforeDraw();
        IDirect3DDevice8* device = gVideoSystem.device;
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        gSceneManager.Render();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

protected:
    virtual void BeforeDraw() {}
};

}  // namespace hud_fixtures
