// The terrain's scene block read by the scene loader, without a device:
// hostile values refuse the whole file with one warning and never allocate
// or index beyond the limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "scene/scene_manager.h"
#include "support/message_boxes.h"
#include "terra_fixtures.h"
#include "terrain/companions/terra_layer.h"

namespace {

// SetUp registers the node types the scene reader looks up. TearDown empties the global scene
// manager so one test's nodes never reach the next.
class TerraLoadTest : public ::testing::Test {
public:
    void SetUp() override { RegisterNodeTypes(); }
    void TearDown() override { gSceneManager.Clear(); }

    // Quiet: the hostile scenes warn on purpose.
    MessageBoxCapture boxes_{MessageBoxCapture::Echo::kOff};
};

// This wraps the block as node "ground". Companions follow the block's End inside SceneObjects,
// and post effects get their own section.
std::string Scene(const std::string& terraBlock, const std::string& companions = "",
                  const std::string& postEffects = "") {
    return "3\nSceneObjects Begin\n Terra ground Begin\n" + terraBlock + "\n End\n" + companions +
           "End\nSceneControllers Begin End\nPostEffects Begin\n" + postEffects + "End\n";
}

// Names(3) gives "3 g0.bmp g1.bmp g2.bmp".
std::string Names(int count) {
    std::string names = std::to_string(count);
    for (int i = 0; i < count; ++i) names += " g" + std::to_string(i) + ".bmp";
    return names;
}

// A flat 2 x 2 grid after the given texture list, every vertex naming tex.
std::string Small(const std::string& names, int tex = 0) {
    const std::string t = std::to_string(tex);
    // Small("0") yields "0 10 10 2 2 0 0 0 0 0 0 0 1.5". Only the last vertex, (1, 1), sits at
    // 1.5, the corner at x width/2 and z -depth/2.
    return names + " 10 10 2 2 " + t + " 0 " + t + " 0 " + t + " 0 " + t + " 1.5";
}

// The texture table holds the names plus the black base. One name gives two entries, so index 2 is
// past it, while 34 names accept index 34.
TEST_F(TerraLoadTest, RefusesBlocksBeyondTheGroundsLimitsWithOneWarning) {
    const std::string longName(200, 'n');
    const struct {
        const char* name;
        std::string block;
        const char* problem;  // part of the warning
    } cases[] = {
        {"35 named textures", Small(Names(35)), "35 ground textures"},
        {"a negative texture count", Small("-1"), "-1 ground textures"},
        {"a texture index past the table", Small(Names(1), 2), "names ground texture 2 of 2"},
        {"a negative texture index", Small(Names(1), -1), "names ground texture -1"},
        {"one column", "0 10 10 1 2 0 0 0 0", "1 x 2 vertices"},
        {"no rows", "0 10 10 2 0", "2 x 0 vertices"},
        {"a grid of ten billion vertices", "0 10 10 100000 100000 0 0", "100000 x 100000"},
        {"a grid just over the largest", "0 10 10 514 514 0 0", "514 x 514"},
        {"zero width", "0 0 10 2 2 0 0 0 0 0 0 0 0", "is not positive"},
        {"negative depth", "0 10 -5 2 2 0 0 0 0 0 0 0 0", "is not positive"},
        {"a width too large", "0 1e30 10 2 2 0 0 0 0 0 0 0 0", "too large"},
        {"cells too small to measure", "0 1e-44 10 500 2", "too small"},
        {"a width that is no number", "0 nan 10 2 2 0 0 0 0 0 0 0 0", "is not a number"},
        {"a height too large", "0 10 10 2 2 0 0 0 1e30 0 0 0 0", "has the height"},
        {"pairs missing", "0 10 10 2 2 0 0 0 0 0 0", "is not a whole number"},
        {"a texture name too long", "1 " + longName + " 10 10 2 2 0 0 0 0 0 0 0 0",
         "longer than 127"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is cleared per case so the one-box check counts only this load.
        boxes_.Clear();
        // A refused file must leave no scene object behind.
        EXPECT_EQ(gSceneManager.LoadSceneText(Scene(c.block), "hostile.txt"), E_FAIL);
        EXPECT_EQ(gSceneManager.CountSceneObjects(), 0);
        ASSERT_EQ(boxes_.Boxes().size(), 1u);
        EXPECT_NE(boxes_.Lines()[0].find("Warning!: Scene file hostile.txt is damaged"),
                  std::string::npos)
            << boxes_.Lines()[0];
        EXPECT_NE(boxes_.Lines()[0].find(c.problem), std::string::npos) << boxes_.Lines()[0];
    }
}

TEST_F(TerraLoadTest, LoadsBlocksAtTheLimitsWithTheirLayers) {
    const struct {
        const char* name;
        std::string block;
        int cols, rows, textureCount;
        float heightAtCorner;
    } cases[] = {
        {"no textures: the black base only", Small("0"), 2, 2, 1, 1.5f},
        {"34 textures, the last one used", Small(Names(34), 34), 2, 2, 35, 1.5f},
        {"a rectangular grid",
         TerraBlock({"a.bmp"}, 30, 10, 4, 2,
                    [](int c, int r) {
                        return GroundVertex{1, float(c + 10 * r)};
                    }),
         4, 2, 2, 13.0f},
    };
    // Each case loads a good scene with one TerraLayer companion. The scene is cleared at the end
    // of the loop so the next load starts empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.Clear();
        ASSERT_EQ(
            gSceneManager.LoadSceneText(
                Scene(c.block, " GFX Begin TerraLayer Begin light none End End\n"), "fine.txt"),
            0);
        // Lines()[0] is only streamed when the check fails, that is when a box exists.
        EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.Lines()[0];
        NodeRef ref = gSceneManager.FindNode("ground");
        ASSERT_NE(ref.node, nullptr);
        auto* terra = static_cast<TNode_Terra*>(ref.node);
        EXPECT_EQ(terra->cols, c.cols);
        EXPECT_EQ(terra->rows, c.rows);
        EXPECT_EQ(terra->textureCount, c.textureCount);
        // This point is the last vertex. In the rectangular case that is (3, 1), with height 3 +
        // 10 * 1 = 13.
        EXPECT_FLOAT_EQ(terra->HeightAt(terra->width / 2, -terra->depth / 2), c.heightAtCorner);
        ASSERT_EQ(terra->companions.size(), 1u);
        auto* layer = static_cast<TNode_GFX_TerraLayer*>(terra->companions[0]);
        // The layer tiles the whole grid as one quad of cols - 1 by rows - 1 cells.
        ASSERT_EQ(layer->quads.size(), 1u);
        EXPECT_EQ(layer->quads[0].w, c.cols - 1);
        EXPECT_EQ(layer->quads[0].h, c.rows - 1);
        EXPECT_FALSE(layer->HasMask());
        gSceneManager.Clear();
    }
}

TEST_F(TerraLoadTest, RefusesALayerNameTooLongAndIgnoresALayerOnAnotherNode) {
    // 130 characters is past the 127 the warning names.
    const std::string longName(130, 'L');
    EXPECT_EQ(gSceneManager.LoadSceneText(
                  Scene(Small("0"), " GFX Begin TerraLayer Begin " + longName + " none End End\n"),
                  "layer.txt"),
              E_FAIL);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_NE(boxes_.Lines()[0].find("picture name is longer than 127"), std::string::npos);

    // A layer given to a fade node has no terrain: it reads its names and stays idle.
    boxes_.Clear();
    // The fade node is given before the layer, so the layer becomes the fade node's companion
    // rather than the terrain's.
    ASSERT_EQ(gSceneManager.LoadSceneText(
                  Scene(Small("0"), "",
                        " Fade fade Begin 0 0 0 30 End GFX Begin TerraLayer Begin l m End End\n"),
                  "stray.txt"),
              0);
    EXPECT_TRUE(boxes_.Boxes().empty());
    NodeRef fade = gSceneManager.FindNode("fade");
    ASSERT_NE(fade.node, nullptr);
    ASSERT_EQ(fade.node->companions.size(), 1u);
    auto* stray = static_cast<TNode_GFX_TerraLayer*>(fade.node->companions[0]);
    EXPECT_TRUE(stray->quads.empty());
    EXPECT_EQ(stray->Terra(), nullptr);
    // Update and Render run over the idle layer. The test only needs them to return.
    gSceneManager.Update(16.0f);
    gSceneManager.Render();
}

}  // namespace
