// What --validate-data says of a race scene's overlay: the HUD elements and
// text items the race looks up, and every HUD element's picture.

#include "race/hud_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/font_node.h"
#include "race/game_logic.h"
#include "race/hud.h"
#include "scene/scene_manager.h"

namespace {

// Nodes put straight into the scene manager's lists, taken out again after.
class OverlayScene : public ::testing::Test {
protected:
    TNode_GameLogic race;
    TNode_HUD hud;
    TNode_Font font;

    void SetUp() override {
        race.SetName("GameLogic");
        hud.SetName("HUD");
        font.SetName("Font");
        const char* elements[] = {"SpeedArrow", "Map",         "Pl_dot",   "Cpu_dot1",
                                  "Cpu_dot2",   "Cpu_dot3",    "Speed",    "Bonusmeter",
                                  "Bn_Accel",   "Bn_TimeSlow", "Bn_Ghost", "Bn_SlowMotion"};
        for (const char* name : elements) {
            HudElement element = {};
            std::snprintf(element.name, sizeof element.name, "%s", name);
            std::snprintf(element.texture.name, sizeof element.texture.name, "%s.tga", name);
            hud.elements.push_back(element);
        }
        for (const char* name : {"Position", "Laps", "Time", "Label1"}) {
            FontItem item = {};
            std::snprintf(item.name, sizeof item.name, "%s", name);
            font.items.push_back(item);
        }
    }
    void TearDown() override {
        gSceneManager.sceneControllers.children.clear();
        gSceneManager.postEffects.children.clear();
    }
    static bool Has(const std::vector<std::string>& problems, const std::string& text) {
        return std::find(problems.begin(), problems.end(), text) != problems.end();
    }
};

TEST_F(OverlayScene, NamesMissingElementsItemsAndPictures) {
    gSceneManager.sceneControllers.children.push_back(&race);
    gSceneManager.postEffects.children = {&hud, &font};
    const std::vector<std::string> problems = RaceOverlayProblems();
    // Without a device no picture loads: each element says so by name.
    EXPECT_EQ(problems.size(), 12u + 3u);
    EXPECT_TRUE(Has(problems, "the HUD has no element \"Circle\""));
    EXPECT_TRUE(Has(problems,
                    "HUD element \"Map\" has no picture: \"Map.tga\" in Texture/HUD/ "
                    "is not loaded"));
    EXPECT_TRUE(Has(problems, "the \"Font\" node has no text item \"Label2\""));
    EXPECT_TRUE(Has(problems, "the \"Font\" node's atlas Font.tga is not loaded"));
}

TEST_F(OverlayScene, ARaceWithoutOverlayNodesIsToldSoAndOtherScenesAreNot) {
    gSceneManager.postEffects.children = {&hud, &font};
    EXPECT_TRUE(RaceOverlayProblems().empty());  // no race in the scene

    gSceneManager.postEffects.children.clear();
    gSceneManager.sceneControllers.children.push_back(&race);
    const std::vector<std::string> problems = RaceOverlayProblems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("no \"HUD\" node"), std::string::npos);
    EXPECT_NE(problems[1].find("no \"Font\" node"), std::string::npos);

    // A node of another type under the name is no overlay either.
    font.SetName("HUD");
    gSceneManager.postEffects.children = {&font};
    EXPECT_NE(RaceOverlayProblems()[0].find("no \"HUD\" node of type HUD"), std::string::npos);
}

}  // namespace
