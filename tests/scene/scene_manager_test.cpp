/*
 * Drives the scene manager through probe nodes and companions that append what happens to them to
 * a shared trace. Each test writes a scene file into a temporary game directory and loads it. It
 * then checks the trace, the section contents and the message boxes that were captured. The scene
 * text starts with a count, followed by three sections taken in order: objects, controllers and
 * post effects. After that come the lifecycle calls Start, Pause, Resume, Stop and Clear, and the
 * registry's switch lookups.
 */
#include "scene/scene_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "scene/node_registry.h"
#include "scene/scene_reader.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"

namespace {

// What every probe node and companion did, in order.
std::vector<std::string> gTrace;

// A node that reads two numbers and says what happens to it.
class ProbeNode : public TNode {
public:
    int first = 0;
    int second = 0;
    // Reads two integers from the node's block, so "Begin 1 2 End" sets first to 1 and second to
    // 2.
    void Load(SceneReader& in) override {
        in.Int(&first);
        in.Int(&second);
    }
    // The base Update still runs before the trace entry is added.
    void Update(float ms) override {
        TNode::Update(ms);
        gTrace.push_back(std::string("update ") + name);
    }
    void Render(IDirect3DDevice8*) override { gTrace.push_back(std::string("render ") + name); }
    void Start() override { gTrace.push_back(std::string("start ") + name); }
    void Stop() override { gTrace.push_back(std::string("stop ") + name); }
    void Release() override { gTrace.push_back(std::string("release ") + name); }
    void OnKeyboard(const BYTE*, const DIDEVICEOBJECTDATA*, DWORD count) override {
        gTrace.push_back(std::string("keys ") + name + " " + std::to_string(count));
    }
};

class ProbeGfx : public TNode_GFX {
public:
    std::string word;
    // Reads one token, so the companion's block carries exactly one word.
    void Load(SceneReader& in) override { word = in.Token(); }
    void Update(float) override { gTrace.push_back("gfx update " + word); }
    void Render(IDirect3DDevice8*) override { gTrace.push_back("gfx render " + word); }
    void Start() override { gTrace.push_back("gfx start " + word); }
    void Release() override { gTrace.push_back("gfx release " + word); }
};

// These descriptors bind the names used in the scene text to the two probe classes.
const NodeDesc<ProbeNode> kProbeDesc("Probe", "GeomObj");
const GfxDesc<ProbeGfx> kProbeGfxDesc("ProbeGfx", "Probe");

class SceneManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterNodeTypes();
        // The check stops the probes from being registered twice when an earlier suite in the same
        // run has already added them.
        if (!FindNodeDesc("Probe")) {
            RegisterNodeDesc(&kProbeDesc);
            RegisterGfxDesc(&kProbeGfxDesc);
        }
    }
    void SetUp() override { gTrace.clear(); }
    // Clearing after each test keeps the nodes of one scene out of the next.
    void TearDown() override { scene_.Clear(); }

    // The trace is cleared just before loading, so it holds only what loading did.
    HRESULT Load(const std::string& text) {
        dir_.WriteFile("Data/Scenes/test.txt", text);
        gTrace.clear();
        return scene_.LoadScene("Data/Scenes/test.txt");
    }

    std::vector<std::string> Names(const TNode& root) const {
        std::vector<std::string> out;
        for (const TNode* node : root.children) out.push_back(node->name);
        return out;
    }

    MessageBoxCapture boxes_;
    ScopedGameDir dir_;
    SceneManager scene_;
};

// Sections are taken by position, so the first one's name "Objects" does not matter. rock appears
// both as an object and as a post effect, which FindNode later relies on.
const char* kScene =
    "5\n"
    "Objects Begin\n"
    "  Probe rock Begin 1 2 End GFX Begin ProbeGfx Begin moss End End\n"
    "  Probe tree Begin 3 4 End\n"
    "End\n"
    "SceneControllers Begin Probe logic Begin 5 6 End End\n"
    "PostEffects Begin Probe rock Begin 7 8 End End\n";

TEST_F(SceneManagerTest, LoadsSectionsByPositionWithCompanions) {
    ASSERT_EQ(Load(kScene), 0);
    EXPECT_EQ(Names(scene_.sceneObjects), (std::vector<std::string>{"rock", "tree"}));
    EXPECT_EQ(Names(scene_.sceneControllers), std::vector<std::string>{"logic"});
    EXPECT_EQ(Names(scene_.postEffects), std::vector<std::string>{"rock"});
    auto* rock = static_cast<ProbeNode*>(scene_.sceneObjects.children[0]);
    EXPECT_EQ(rock->first, 1);
    EXPECT_EQ(rock->second, 2);
    ASSERT_EQ(rock->companions.size(), 1u);
    EXPECT_EQ(rock->companions[0]->owner, rock);
    EXPECT_EQ(static_cast<ProbeGfx*>(rock->companions[0])->word, "moss");
    // Loading ends with one update of everything, objects first, companions after their node.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"update rock", "gfx update moss", "update tree",
                                                "update logic", "update rock"}));
    EXPECT_TRUE(boxes_.Boxes().empty());

    // The first match wins, searched objects first.
    NodeRef ref = scene_.FindNode("rock");
    EXPECT_EQ(ref.node, rock);
    EXPECT_STREQ(ref.name, "rock");
    EXPECT_EQ(scene_.FindNode("logic").node, scene_.sceneControllers.children[0]);
    NodeRef missing = scene_.FindNode("nothing");
    EXPECT_EQ(missing.node, nullptr);
    // On a miss, node is null and the name that was asked for stays in wanted.
    EXPECT_STREQ(missing.wanted, "nothing");
    EXPECT_EQ(scene_.CountSceneObjects(), 2);
}

// Barrel is unknown, so it is skipped together with its whole block. Its known companion ProbeGfx
// is still read and then released, while the unknown companion Shine gets its own box.
TEST_F(SceneManagerTest, SkipsUnknownTypesWithTheirCompanions) {
    const char* text =
        "4\n"
        "SceneObjects Begin\n"
        "  Barrel b1 Begin 1 2 3 End GFX Begin ProbeGfx Begin lost End Shine Begin x End End\n"
        "  Probe kept Begin 9 9 End\n"
        "End\n"
        "SceneControllers Begin End PostEffects Begin emd e Begin End End\n";
    ASSERT_EQ(Load(text), 0);
    EXPECT_EQ(Names(scene_.sceneObjects), std::vector<std::string>{"kept"});
    EXPECT_TRUE(scene_.postEffects.children.empty());
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{
                                  "Node type Barrel not found. That may lead to crash editor.",
                                  "GFX type Shine not found. That may lead to crash editor.",
                                  "Node type emd not found. That may lead to crash editor."}));
    // The orphaned companion was read and then thrown away.
    EXPECT_EQ(gTrace.front(), "gfx release lost");
}

// A track full of one unknown companion says so once per load, with a count,
// so that other warnings are not buried.
TEST_F(SceneManagerTest, RepeatedUnknownTypesAreOneWarningWithACount) {
    std::string objects;
    for (int i = 0; i < 30; ++i) {
        objects +=
            "Probe p" + std::to_string(i) + " Begin 1 2 End GFX Begin Road Begin x End End\n";
    }
    const std::string text = "60\nSceneObjects Begin\n" + objects +
                             "End\nSceneControllers Begin Barrel b Begin End End PostEffects "
                             "Begin End\n";
    // Thirty unknown Road companions give a single box with a count. That box comes before
    // Barrel's because Road is met first.
    ASSERT_EQ(Load(text.c_str()), 0);
    EXPECT_EQ(scene_.sceneObjects.children.size(), 30u);
    EXPECT_EQ(boxes_.Texts(),
              (std::vector<std::string>{
                  "GFX type Road not found. That may lead to crash editor. (30 records skipped)",
                  "Node type Barrel not found. That may lead to crash editor."}));
    boxes_.Clear();
    scene_.Clear();
    // The count starts again with each load, so the same file warns again.
    ASSERT_EQ(Load(text.c_str()), 0);
    EXPECT_EQ(boxes_.Boxes().size(), 2u);  // each load tells its own
}

// Each damaged text fails with exactly one box mentioning "is damaged", and the scene loaded
// before it stays as it was. The damage ranges from ending early, through a 300-character name, to
// a count that is not a number.
TEST_F(SceneManagerTest, RejectsDamagedFilesAndKeepsWhatWasLoaded) {
    ASSERT_EQ(Load(kScene), 0);
    const std::string longName(300, 'n');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"ends inside a node", "1 SceneObjects Begin Probe a Begin 1"},
        {"ends before the last End", "1 A Begin End B Begin End C Begin Probe p Begin 1 2 End"},
        {"ends inside a companion block", "1 A Begin Probe p Begin 1 2 End GFX Begin ProbeGfx"},
        {"over-long token", "1 A Begin Probe " + longName +
                                " Begin 1 2 End End B Begin End "
                                "C Begin End"},
        {"empty file", ""},
        {"bad count", "lots A Begin End B Begin End C Begin End"},
    };
    for (const auto& c : cases) {
        boxes_.Clear();
        EXPECT_EQ(Load(c.text), E_FAIL) << c.name;
        ASSERT_EQ(boxes_.Boxes().size(), 1u) << c.name;
        EXPECT_NE(boxes_.Texts()[0].find("is damaged"), std::string::npos) << boxes_.Texts()[0];
        EXPECT_EQ(Names(scene_.sceneObjects), (std::vector<std::string>{"rock", "tree"})) << c.name;
    }
    // A file that does not exist fails as well.
    EXPECT_EQ(scene_.LoadScene("Data/Scenes/missing.txt"), E_FAIL);
}

TEST_F(SceneManagerTest, AnEmptySceneLoads) {
    // A zero count with three empty sections is a valid scene and raises no box.
    ASSERT_EQ(Load("0 SceneObjects Begin End SceneControllers Begin End PostEffects Begin End"), 0);
    EXPECT_EQ(scene_.CountSceneObjects(), 0);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(SceneManagerTest, StartPauseResumeStopFollowTheirRules) {
    ASSERT_EQ(Load(kScene), 0);
    scene_.Pause();  // before Start: no effect
    EXPECT_FALSE(scene_.IsPaused());
    gTrace.clear();
    scene_.Update(10.0f);
    // Update works without Start and produces the same five entries as the update at the end of
    // loading.
    EXPECT_EQ(gTrace.size(), 5u);

    gTrace.clear();
    scene_.Start();
    // Controllers first, then objects, then post effects; companions right after their node.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"start logic", "start rock", "gfx start moss",
                                                "start tree", "start rock"}));
    scene_.Pause();
    EXPECT_TRUE(scene_.IsPaused());
    gTrace.clear();
    // While paused, neither Update nor keyboard routing reaches any node.
    scene_.Update(10.0f);
    BYTE keys[256] = {};
    scene_.RouteKeyboard(keys, nullptr, 0);
    EXPECT_TRUE(gTrace.empty());
    scene_.Resume();
    // After Resume, keys reach the controller logic, with the count passed through unchanged.
    scene_.RouteKeyboard(keys, nullptr, 3);
    EXPECT_EQ(gTrace.back(), "keys logic 3");
    scene_.Stop();
    EXPECT_FALSE(scene_.IsStarted());
    gTrace.clear();
    // Clear releases the controllers first.
    scene_.Clear();
    EXPECT_EQ(gTrace.front(), "release logic");
    EXPECT_EQ(scene_.CountSceneObjects(), 0);
}

// Lookups use the exact name. So unknown or empty names create nothing, and an unknown switch
// leaves the output value untouched.
TEST(NodeRegistry, FindsTypesByExactName) {
    RegisterNodeTypes();
    EXPECT_EQ(CreateNode("emd"), nullptr);
    EXPECT_EQ(CreateGfx(""), nullptr);
    BuildGfxSwitches();
    int enabled = 7;
    GetGfxSwitch("NoSuchType", &enabled);
    EXPECT_EQ(enabled, 7);

    // A switch asked for again through the same buffer follows later changes,
    // and the buffer holding another name finds that name's switch.
    char name[32] = "TerraRoad";
    SetGfxSwitch("TerraRoad", 1, 0);
    SetGfxSwitch("TerraDecal", 0, 0);
    GetGfxSwitch(name, &enabled);
    EXPECT_EQ(enabled, 1);
    SetGfxSwitch("TerraRoad", 0, 0);
    GetGfxSwitch(name, &enabled);
    EXPECT_EQ(enabled, 0);
    // Rewriting the same buffer makes the next lookup find the new name.
    std::strcpy(name, "TerraDecal");
    SetGfxSwitch("TerraDecal", 1, 0);
    enabled = 7;
    GetGfxSwitch(name, &enabled);
    EXPECT_EQ(enabled, 1);
}

TEST(TNode, MoveRotateAndScaleFollowThePlacementRules) {
    TNode node;
    // Move negates y, so (1, 1, 2) lands at (1, -1, 2), and it marks the node dirty with 2.
    node.Move(1, 1, 2);
    EXPECT_FLOAT_EQ(node.position.x, 1.0f);
    EXPECT_FLOAT_EQ(node.position.y, -1.0f);
    EXPECT_FLOAT_EQ(node.position.z, 2.0f);
    EXPECT_EQ(node.dirty, 2);

    node.dirty = 0;
    node.bounds[0] = 3;  // a 3 x 4 x 0 box: diagonal 5
    node.bounds[3] = -4;
    node.scale = D3DXVECTOR3(5, 5, 5);
    // Scale adds to the current scale, so zeros keep it at 5. Even so, the radius is recomputed
    // from the bounds and dirty is set.
    node.Scale(0, 0, 0);
    EXPECT_FLOAT_EQ(node.scale.x, 5.0f);
    EXPECT_FLOAT_EQ(node.radius, 1.75f);
    EXPECT_EQ(node.dirty, 2);
    // The second argument raised z from 5 to 7.
    node.Scale(0, 2, 9);
    EXPECT_FLOAT_EQ(node.scale.z, 7.0f);
    // Taking 10 from a y of 5 would go below zero, so the result is clamped at 0.01.
    node.Scale(-10, 0, 0);
    EXPECT_FLOAT_EQ(node.scale.y, 0.01f);

    node.Rotate(0, 90, 0);
    // Row-vector rotation about y by 90 degrees takes x to -z.
    D3DXVECTOR3 x(1, 0, 0), out;
    D3DXVec3TransformNormal(&out, &x, &node.rotation);
    EXPECT_NEAR(out.x, 0.0f, 1e-6);
    EXPECT_NEAR(out.z, -1.0f, 1e-6);
    // With 90 as the first argument, y ends at +z.
    node.Rotate(90, 0, 0);
    D3DXVECTOR3 y(0, 1, 0);
    D3DXVec3TransformNormal(&out, &y, &node.rotation);
    EXPECT_NEAR(out.z, 1.0f, 1e-6);
}

}  // namespace
