// A whole scene through the real program: meshes under an octree, a Font
// node, a Fade node half way and queued text, loaded from a scene file,
// started, drawn by the OpenGL device and checked pixel by pixel.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/bmp_tga.h"
#include "formats/emd.h"
#include "meshes/mesh_builder.h"
#include "render/octree_node.h"
#include "scene/fade.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "video/video_system.h"

namespace {

std::string AsString(const formats::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A 2 x 2 x 2 box textured with one solid picture.
std::string BoxMesh(const std::string& texture) {
    content::MeshBuilder builder;
    builder.UseMaterial(builder.AddMaterial(texture));
    builder.BeginObject("box");
    builder.Box({0, 1, 0}, {2, 2, 2}, content::UvRect{});
    return AsString(formats::WriteEmd(builder.Build()));
}

std::string SolidBmp(uint32_t argb) {
    return AsString(formats::WriteBmp(formats::Image(8, 8, argb)));
}

void WriteGameFolder(const ScopedGameDir& dir) {
    dir.WriteVideoIni();
    // The loading screen's pictures, shown while the scene loads.
    dir.WriteFile("Texture/Loading.tga", AsString(formats::WriteTga(formats::Image(8, 8))));
    dir.WriteFile("Texture/Loading_bar.jpg", SolidBmp(0xFF808080));
    dir.WriteFile("Texture/red.bmp", SolidBmp(0xFFFF0000));
    dir.WriteFile("Texture/blue.bmp", SolidBmp(0xFF0000FF));
    dir.WriteFile("Meshes/Sphere.EMD", BoxMesh(""));  // every mesh node starts from it
    dir.WriteFile("Meshes/RedBox.emd", BoxMesh("red.bmp"));
    dir.WriteFile("Meshes/Blue Box.emd", BoxMesh("blue.bmp"));
    // Every glyph cell solid white, every glyph as wide as its cell.
    dir.WriteFile("Data/GUI/Font.tga",
                  AsString(formats::WriteTga(formats::Image(512, 256, 0xFFFFFFFF))));
    std::string widths;
    for (int i = 0; i < 128; ++i) widths += std::to_string(32 + i) + "=30\n";
    dir.WriteFile("Data/GUI/FontWidth.ini", widths);
    dir.WriteFile("Data/Scenes/boxes.txt",
                  "6\n"
                  "SceneObjects Begin\n"
                  " EMD left Begin 1 0 0 0 1 0 0 0 1  -3 0 10  2 \"RedBox.emd\" End\n"
                  " EMD right Begin 1 0 0 0 1 0 0 0 1  3 0 10  2 \"Blue Box.emd\" End\n"
                  " EMD_OctoTree tree Begin End\n"
                  "End\n"
                  "SceneControllers Begin End\n"
                  "PostEffects Begin\n"
                  " Font hud Begin 128 32 32 0.55 0.45 1\n"
                  "   \"title\" \"HELLO\" 0.05 0.05 0.1 0 255 0 255 End\n"
                  " Fade Fade Begin 255 255 255 0 End\n"
                  "End\n");
}

class SceneApp : public TestApp {
public:
    int drawnByTree = -1;

    void Render() override {
        NodeRef fade = gSceneManager.FindNode("Fade");
        if (fade.node) static_cast<TNode_Fade*>(fade.node)->alpha = 128.0f;
        gSceneManager.QueueText("A", 0.5f, 0.8f, 0.1f, 255, 255, 0, 255);
        TestApp::Render();
        NodeRef tree = gSceneManager.FindNode("tree");
        if (tree.node) drawnByTree = static_cast<TNode_EMD_OctoTree*>(tree.node)->drawnCount;
    }
};

Rgb PixelAt(const SceneApp& app, float fx, float fy) {
    return app.lastFrame.At(fx, fy);
}

TEST(SceneRender, DrawsMeshesTextAndTheFadeWhereTheyBelong) {
    ScopedGameDir dir;
    WriteGameFolder(dir);
    MessageBoxCapture boxes;

    SceneApp app;
    RunOptions options;
    options.scene = "Data/Scenes/boxes.txt";
    options.hasCamera = true;
    const float camera[5] = {0, 1, 0, 0, 0};  // at eye height, looking along +z
    std::memcpy(options.camera, camera, sizeof camera);
    options.frames = 3;
    options.fixedDtMs = 10;
    options.screenshot = "shot.png";
    EXPECT_EQ(app.RunWith(options), 0);
    EXPECT_EQ(app.ExitStatus(), 0);
    boxes.ExpectNone();
    ASSERT_EQ(app.lastFrame.width, 800u);
    ASSERT_EQ(app.lastFrame.height, 600u);
    EXPECT_TRUE(dir.Exists("shot.png"));
    EXPECT_EQ(app.drawnByTree, 2);  // both boxes went through the octree

    // The white fade at alpha 128 lifts the black background to mid grey.
    const Rgb background = PixelAt(app, 0.5f, 0.1f);
    EXPECT_NEAR(background.r, 128, 4);
    EXPECT_NEAR(background.g, 128, 4);
    EXPECT_NEAR(background.b, 128, 4);
    // x = +-3 at z = 10 is +-0.589 of the half width with the game's 54-degree view.
    const Rgb left = PixelAt(app, 0.5f - 0.589f / 2, 0.5f);
    EXPECT_GT(left.r, left.g + 40);
    EXPECT_NEAR(left.g, 128, 6);
    const Rgb right = PixelAt(app, 0.5f + 0.589f / 2, 0.5f);
    EXPECT_GT(right.b, right.r + 40);
    // Between the boxes only the faded background shows.
    EXPECT_NEAR(PixelAt(app, 0.5f, 0.5f).r, 128, 4);
    // The Font node's green text sits under the fade.
    const Rgb title = PixelAt(app, 0.05f + 0.0225f, 0.1f);
    EXPECT_GT(title.g, 240);
    EXPECT_NEAR(title.r, 128, 6);
    // Queued text is drawn over everything, untouched by the fade.
    const Rgb queued = PixelAt(app, 0.5f + 0.04f, 0.85f);
    EXPECT_GT(queued.r, 250);
    EXPECT_GT(queued.g, 250);
    EXPECT_LT(queued.b, 5);
}

}  // namespace
