// Shadows on the ground drawn by the real device: boxes standing on a flat,
// white terrain seen from straight above, their baked shadows darkening the
// ground by the silhouette grey (twice where two overlap), a loose box
// casting none, and a live shadow that follows a box as it moves, at the
// detail levels that switch it on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/bmp_tga.h"
#include "formats/codecs.h"
#include "frontend/race_launch.h"
#include "meshes/mesh_builder.h"
#include "platform/picture_cache.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "terra_fixtures.h"
#include "terra_folder.h"
#include "terrain/companions/global_terra_shadow.h"
#include "terrain/companions/terra_layer.h"
#include "terrain/companions/terra_shadow.h"
#include "video/video_system.h"

namespace {

// What the ground keeps under one silhouette: 1 - 0xBB / 255.
constexpr float kUnderSilhouette = 1.0f - 187.0f / 255.0f;
constexpr float kCameraHeight = 100.0f;

// A box 4 wide, 10 tall and 4 deep, centred on its node's position.
std::string BoxMesh() {
    content::MeshBuilder builder;
    builder.BeginObject("box");
    builder.Box({0, 0, 0}, {4, 10, 4}, content::UvRect{});
    return AsString(formats::WriteEmd(builder.Build()));
}

struct Caster {
    std::string name;
    float x, z;
    float height = 10;
    bool loose = false;  // a rigid physics body
    bool projected = false;
};

std::string CasterRecord(const Caster& c) {
    char data[256];
    std::snprintf(data, sizeof data, "1 0 0\n0 1 0\n0 0 1\n%g %g %g\n%g\n\"box.emd\"\n", c.x,
                  c.height / 2, c.z, c.height);
    std::string text = "EMD " + c.name + "\nBegin\n" + data + "End\n";
    if (!c.loose && !c.projected) return text;
    text += "GFX\nBegin\n";
    if (c.loose) text += "TokamakPhysics\nBegin\n1\n0 0 0 4 10 4 0\n5\n1\nEnd\n";
    if (c.projected) text += "TerraProjShadow\nBegin\nEnd\n";
    return text + "End\n";
}

// A flat terrain at height 0, 9 x 9 vertices over 80 x 80 units, all white,
// with the given companion records.
std::string ShadowScene(const std::vector<Caster>& casters, const std::string& companions) {
    const std::string ground = TerraBlock({"white.bmp"}, 80, 80, 9, 9, [](int, int) {
        return GroundVertex{1, 0};
    });
    std::string text = "SceneObjects Begin\n Terra Terra Begin\n" + ground + " End\n";
    if (!companions.empty()) text += " GFX Begin\n" + companions + " End\n";
    for (const Caster& c : casters) text += CasterRecord(c);
    text += "End\nSceneControllers Begin End\nPostEffects Begin End\n";
    return std::to_string(1 + casters.size()) + "\n" + text;
}

std::string ShadowScene(const std::vector<Caster>& casters, bool globalShadow) {
    return ShadowScene(casters, std::string(globalShadow ? "  TerraGlobalShadow Begin End\n" : ""));
}

// Layer pictures span 90 units from x = -40 and from z = 40: texel t lies
// at -40 + t * 90 / 64 across and 40 - t * 90 / 64 down.

void WriteGameFolder(const ScopedGameDir& dir) {
    WriteTerraSceneBasics(dir);
    dir.WriteFile("Texture/Terra/white.bmp",
                  AsString(formats::WriteBmp(formats::Image(8, 8, 0xFFFFFFFF))));
    // The casters, and the meshes every mesh node and physics body loads.
    for (const char* name : {"box.emd", "Sphere.EMD", "Cube.emd", "cylinder.EMD"})
        dir.WriteFile(std::string("Meshes/") + name, BoxMesh());
}

// Runs scenes by hand: each frame updates the scene, draws it from 100 units
// straight above the origin and keeps the picture. `step` runs before each
// frame's update with the frame's number.
class ShadowApp : public TestApp {
public:
    std::string scene;
    int projSwitch = 1;
    std::function<void(int)> step;
    std::map<int, CapturedFrame> frames;
    bool loaded = false;

    void InitGame() override {
        SetUpSceneAlone();
        SetGfxSwitch("TerraProjShadow", projSwitch, projSwitch);
        loaded = gSceneManager.LoadSceneText(scene, "shadows.txt") == 0;
        if (!loaded) return;
        gSceneManager.Update(0);
        gSceneManager.Start();
    }
    void Update(float milliseconds) override {
        if (step) step(frame_);
        gSceneManager.Update(milliseconds);
    }
    void Render() override {
        frames[frame_] = DrawFrame();
        ++frame_;
    }

    // Draws the scene, presents it and hands back the picture.
    static CapturedFrame DrawFrame() {
        IDirect3DDevice8* device = gVideoSystem.device;
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        D3DXMATRIX view;
        SetViewMatrix(&view, D3DXVECTOR3(0, kCameraHeight, 0), D3DXVECTOR3(0, 0, 0.001f),
                      D3DXVECTOR3(0, 1, 0));
        device->SetTransform(D3DTS_VIEW, &view);
        UpdateFrustum(device, ViewFrustum);
        SetSceneRenderState(device);
        gSceneManager.Render();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        CapturedFrame frame;
        frame.Grab(device);
        return frame;
    }

    // Brightness (0..255, red) of the ground at a world point in a kept frame.
    int Ground(int frame, float x, float z) const { return GroundIn(frames.at(frame), x, z); }
    static int GroundIn(const CapturedFrame& frame, float x, float z) {
        return GroundColourIn(frame, x, z).r;
    }
    static Rgb GroundColourIn(const CapturedFrame& frame, float x, float z) {
        const float m11 = 1 / std::tan(0.94247776f / 2), m22 = 1 / std::tan(0.7679449f / 2);
        const float fx = 0.5f + 0.5f * m11 * x / kCameraHeight;
        const float fy = 0.5f - 0.5f * m22 * z / kCameraHeight;
        return frame.At(fx, fy);
    }

private:
    int frame_ = 0;
};

class TerraShadowTest : public ::testing::Test {
protected:
    void SetUp() override { WriteGameFolder(dir_); }

    // Runs the app for `frames` frames and checks nothing was reported.
    void Run(ShadowApp& app, int frames) {
        RunOptions options;
        options.frames = frames;
        options.fixedDtMs = 16;
        EXPECT_EQ(app.RunWith(options), 0);
        EXPECT_TRUE(app.loaded);
        boxes_.ExpectNone();
    }

    ScopedGameDir dir_;
    MessageBoxCapture boxes_;
};

// A ground point and what it should show, as a share of the open ground.
struct GroundProbe {
    const char* where;
    float x, z;
    float expected;
};

// A ground point 4.5 units beyond a box's corner towards +x and +z lies in its
// shadow: the light stands 60 up and 25 back along -x and -z.
constexpr float kShadowReach = 4.5f;

TEST_F(TerraShadowTest, BakedShadowsDarkenTheGroundByTheSilhouetteGreyAndMultiplyWhereTheyOverlap) {
    ShadowApp app;
    app.scene = ShadowScene(
        {
            {"single", -20, 20},
            // The tall one's shadow reaches over the short one's.
            {"near", 15, -20},
            {"far", 7, -28, 20},
            {"loose", -20, -20, 10, true},
        },
        true);
    int bakes = -1, skipped = -1;
    app.step = [&](int frame) {
        if (frame != 2) return;
        TNode* terra = gSceneManager.FindNode("Terra").node;
        ASSERT_TRUE(terra && terra->companions.size() == 1);
        const auto* shadow = static_cast<TNode_GFX_GlobalTerraShadow*>(terra->companions[0]);
        bakes = shadow->BakeCount();
        skipped = shadow->SkippedBakes();
    };
    Run(app, 3);
    ASSERT_GE(app.frames.size(), 2u);
    const int last = app.frames.rbegin()->first;

    // Open ground far from every box.
    const int open = app.Ground(last, 0, 0);
    ASSERT_GT(open, 150);
    const GroundProbe probes[] = {
        {"one box's shadow", -20 + kShadowReach, 20 + kShadowReach, kUnderSilhouette},
        {"beside it, towards the light", -20 - 4, 20 - 4, 1.0f},
        // The tall box stands 8 back towards the light; its shadow reaches past the short one.
        {"two overlapping shadows", 15 + 2.5f, -20 + 2.5f, kUnderSilhouette * kUnderSilhouette},
        {"the tall box's shadow alone", 7 + kShadowReach, -28 + kShadowReach, kUnderSilhouette},
        {"where a loose box's shadow would fall", -20 + kShadowReach, -20 + kShadowReach, 1.0f},
    };
    for (const auto& probe : probes) {
        const int seen = app.Ground(last, probe.x, probe.z);
        EXPECT_NEAR(seen, open * probe.expected, 12) << probe.where;
    }

    // Baked once the boxes had been placed (the first frame's update); the
    // second bake would have drawn the same picture and was left out.
    EXPECT_EQ(bakes, 1);
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(dir_.Exists("Texture/TerraLayers/ShQuad0.bmp"));
}

// The baked shadow and a layer drawn right after it on the same ground both
// multiply it, so the layer's pass multiplies the shadow in too: the picture
// is the one the two passes drew, with or without the layer's mask.
TEST_F(TerraShadowTest, ALayerRightAfterTheBakedShadowDrawsItInItsOwnPassWithTheSamePicture) {
    // Darkens the ground east of x = 5 by half.
    dir_.WriteFile("Texture/TerraLayers/shade0.jpg",
                   JpgWithRect(0xFFFFFFFF, 0xFF808080, 32, 0, 64, 64));
    // A yellow stamp over x -28.75..-6.25, z 28.75..6.25.
    dir_.WriteFile("Texture/TerraLayers/stamp0.jpg",
                   JpgWithRect(0xFF000000, 0xFFFFFF00, 8, 8, 24, 24));
    dir_.WriteFile("Texture/TerraLayers/stampmask0.jpg",
                   JpgWithRect(0xFF000000, 0xFFFFFFFF, 8, 8, 24, 24));
    const std::vector<Caster> casters = {{"west", -20, 20}, {"east", 20, 20}};
    const std::string shadow = "  TerraGlobalShadow Begin End\n";
    const std::string shade = "  TerraLayer Begin shade none End\n";
    const std::string stamp = "  TerraLayer Begin stamp stampmask End\n";

    struct Drawn {
        CapturedFrame frame;
        bool folded = false;
        bool combined = false;  // the layer drew one picture made of both
    };
    auto draw = [&](const std::string& companions) {
        ShadowApp app;
        app.scene = ShadowScene(casters, companions);
        Drawn drawn;
        app.step = [&](int frame) {
            if (frame != 2) return;
            const TNode* terra = gSceneManager.FindNode("Terra").node;
            for (const TNode_GFX* gfx : terra->companions) {
                if (gfx->GetDesc() == &kGlobalTerraShadowDesc)
                    drawn.folded =
                        static_cast<const TNode_GFX_GlobalTerraShadow*>(gfx)->FoldedIntoLayer();
                if (gfx->GetDesc() == &kTerraLayerDesc)
                    drawn.combined =
                        static_cast<const TNode_GFX_TerraLayer*>(gfx)->HasShadowedPicture();
            }
        };
        Run(app, 3);
        if (!app.frames.empty()) drawn.frame = app.frames.rbegin()->second;
        return drawn;
    };
    const Drawn shadowThenShade = draw(shadow + shade);
    const Drawn shadeThenShadow = draw(shade + shadow);
    const Drawn shadowThenStamp = draw(shadow + stamp);
    EXPECT_TRUE(shadowThenShade.folded);
    EXPECT_FALSE(shadeThenShadow.folded);
    EXPECT_TRUE(shadowThenStamp.folded);
    // Without a mask the two pictures are multiplied once, after the bake;
    // with one the mask's pass still takes the shadow itself.
    EXPECT_TRUE(shadowThenShade.combined);
    EXPECT_FALSE(shadeThenShadow.combined);
    EXPECT_FALSE(shadowThenStamp.combined);
    for (const Drawn* drawn : {&shadowThenShade, &shadeThenShadow, &shadowThenStamp})
        ASSERT_EQ(drawn->frame.width, 800u);

    // Multiplying is multiplying in either order: the folded pass and the two
    // passes agree all over the frame but for rounding.
    int largest = 0;
    for (size_t i = 0; i < shadowThenShade.frame.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        largest = std::max(largest, std::abs(int(shadowThenShade.frame.rgba[i]) -
                                             int(shadeThenShadow.frame.rgba[i])));
    }
    EXPECT_LE(largest, 3);

    const CapturedFrame& shaded = shadowThenShade.frame;
    const int open = ShadowApp::GroundIn(shaded, -10, -10);
    ASSERT_GT(open, 150);
    const GroundProbe probes[] = {
        {"the west box's shadow", -20 + kShadowReach, 20 + kShadowReach, kUnderSilhouette},
        {"half shade", 25, -10, 0.5f},
        {"the east box's shadow in half shade", 20 + kShadowReach, 20 + kShadowReach,
         0.5f * kUnderSilhouette},
    };
    for (const auto& probe : probes) {
        EXPECT_NEAR(ShadowApp::GroundIn(shaded, probe.x, probe.z), open * probe.expected, 12)
            << probe.where;
    }

    // The stamp replaces the ground, the shadow on it included; elsewhere the
    // shadow darkens the ground as before.
    const CapturedFrame& stamped = shadowThenStamp.frame;
    const Rgb onStamp = ShadowApp::GroundColourIn(stamped, -25, 10);
    const Rgb shadowOnStamp =
        ShadowApp::GroundColourIn(stamped, -20 + kShadowReach, 20 + kShadowReach);
    for (const Rgb& seen : {onStamp, shadowOnStamp}) {
        EXPECT_GT(seen.r, 200);
        EXPECT_GT(seen.g, 200);
        EXPECT_LT(seen.b, 40);
    }
    EXPECT_NEAR(shadowOnStamp.r, onStamp.r, 8);
    const int openBeside = ShadowApp::GroundIn(stamped, -10, -10);
    EXPECT_NEAR(openBeside, open, 12);
    EXPECT_NEAR(ShadowApp::GroundIn(stamped, 20 + kShadowReach, 20 + kShadowReach),
                openBeside * kUnderSilhouette, 12);
}

// A track loaded again, unchanged, takes the baked pictures an earlier run
// left in the cache instead of drawing every caster again: the same frame.
// A caster that moved, or a mesh file that changed, bakes anew, and so does a
// cache file that is cut short.
TEST_F(TerraShadowTest, AnUnchangedSceneTakesItsBakedShadowFromTheCacheOfAnEarlierRun) {
    const std::string cache = dir_.Path() + "/cache";
    const std::string previous = SetPictureCacheFolderForTesting(cache);
    struct Drawn {
        CapturedFrame frame;
        int bakes = -1, cached = -1;
    };
    auto draw = [&](const std::vector<Caster>& casters) {
        ShadowApp app;
        app.scene = ShadowScene(casters, true);
        Drawn drawn;
        app.step = [&](int frame) {
            if (frame != 2) return;
            const auto* shadow = static_cast<const TNode_GFX_GlobalTerraShadow*>(
                gSceneManager.FindNode("Terra").node->companions[0]);
            drawn.bakes = shadow->BakeCount();
            drawn.cached = shadow->CachedBakes();
        };
        Run(app, 3);
        if (!app.frames.empty()) drawn.frame = app.frames.rbegin()->second;
        return drawn;
    };
    auto largestDifference = [](const Drawn& a, const Drawn& b) {
        if (a.frame.rgba.size() != b.frame.rgba.size() || a.frame.rgba.empty()) return 255;
        int largest = 0;
        for (size_t i = 0; i < a.frame.rgba.size(); ++i)
            largest = std::max(largest, std::abs(int(a.frame.rgba[i]) - int(b.frame.rgba[i])));
        return largest;
    };
    auto cutCacheFiles = [&] {
        int cut = 0;
        for (const auto& entry : std::filesystem::directory_iterator(cache)) {
            std::filesystem::resize_file(entry.path(),
                                         std::filesystem::file_size(entry.path()) / 2);
            ++cut;
        }
        return cut;
    };
    const std::vector<Caster> casters = {{"west", -20, 20}, {"east", 15, -20}};
    const Drawn first = draw(casters);
    const Drawn again = draw(casters);
    const Drawn moved = draw({{"west", -20, 20}, {"east", 10, -20}});
    EXPECT_GT(cutCacheFiles(), 0);
    const Drawn afterCut = draw(casters);
    // The same box again, written anew: a file that changed is not trusted.
    dir_.WriteFile("Meshes/box.emd", BoxMesh());
    const Drawn touched = draw(casters);
    SetPictureCacheFolderForTesting(previous);

    EXPECT_EQ(first.bakes, 1);
    EXPECT_EQ(first.cached, 0);
    EXPECT_EQ(again.bakes, 1);
    EXPECT_EQ(again.cached, 1);
    EXPECT_EQ(largestDifference(first, again), 0);
    // The frame with the moved box differs where its shadow was and now is.
    EXPECT_EQ(moved.cached, 0);
    EXPECT_GT(largestDifference(first, moved), 40);
    EXPECT_EQ(afterCut.cached, 0);
    EXPECT_EQ(largestDifference(first, afterCut), 0);
    EXPECT_EQ(touched.cached, 0);
    EXPECT_EQ(largestDifference(first, touched), 0);
}

// A race run with --no-render draws nothing: a bake would only cost it time.
TEST_F(TerraShadowTest, SceneThatIsNeverDrawnBakesNothing) {
    ShadowApp app;
    app.scene = ShadowScene({{"single", -20, 20}, {"near", 15, -20}}, true);
    gSceneManager.drawsNothing = true;
    int bakes = -1;
    app.step = [&bakes](int frame) {
        if (frame != 2) return;
        bakes = static_cast<TNode_GFX_GlobalTerraShadow*>(
                    gSceneManager.FindNode("Terra").node->companions[0])
                    ->BakeCount();
    };
    Run(app, 3);
    gSceneManager.drawsNothing = false;
    EXPECT_EQ(bakes, 0);
    EXPECT_FALSE(dir_.Exists("Texture/TerraLayers/ShQuad0.bmp"));
}

TEST_F(TerraShadowTest, BakesWithoutItsPictureFileWhereTheFolderCannotBeWritten) {
    // A file where the pictures' folder should be: no user, root included, can write there.
    dir_.WriteFile("Texture/TerraLayers", "not a folder");
    ShadowApp app;
    app.scene = ShadowScene({{"single", -20, 20}}, true);
    int bakes = -1;
    app.step = [&bakes](int frame) {
        auto* shadow = static_cast<TNode_GFX_GlobalTerraShadow*>(
            gSceneManager.FindNode("Terra").node->companions[0]);
        // Following a box that moves bakes again once it has been placed.
        if (frame == 2) {
            shadow->followMovers = true;
            gSceneManager.FindNode("single").node->Move(-1, 0, 0);
        }
        bakes = shadow->BakeCount();
    };
    Run(app, 5);
    ASSERT_GE(app.frames.size(), 2u);
    const int last = app.frames.rbegin()->first;
    const int open = app.Ground(last, 0, 0);
    EXPECT_NEAR(app.Ground(last, -21 + kShadowReach, 20 + kShadowReach), open * kUnderSilhouette,
                12);
    EXPECT_GE(bakes, 2);
    // Every bake failed to write, one line says so.
    const std::string log = dir_.ReadFile("Log.txt");
    const std::string line = "Could not write Texture/TerraLayers/ShQuad0.bmp";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

TEST_F(TerraShadowTest, ProjectedShadowFollowsABoxThatMovesAndIsRemadeOnlyWhenItMoves) {
    ShadowApp app;
    app.scene = ShadowScene({{"mover", -20, 0, 10, true, true}}, false);
    int madeBeforeMove = -1, madeAfterMove = -1;
    app.step = [&](int frame) {
        TNode* mover = gSceneManager.FindNode("mover").node;
        ASSERT_TRUE(mover && mover->companions.size() == 2);
        const auto* shadow = static_cast<TNode_GFX_TerraShadow*>(mover->companions[1]);
        if (frame == 3) {
            madeBeforeMove = shadow->RebuildCount();
            mover->Move(20, 0, 0);
        }
        if (frame == 6) madeAfterMove = shadow->RebuildCount();
    };
    Run(app, 7);
    ASSERT_GE(app.frames.size(), 7u);

    const int open = app.Ground(2, 20, 20);
    ASSERT_GT(open, 150);
    const float before[2] = {-20 + kShadowReach, kShadowReach};
    const float after[2] = {kShadowReach, kShadowReach};
    EXPECT_NEAR(app.Ground(2, before[0], before[1]), open * kUnderSilhouette, 12);
    EXPECT_NEAR(app.Ground(2, after[0], after[1]), open, 12);
    EXPECT_NEAR(app.Ground(6, before[0], before[1]), open, 12);
    EXPECT_NEAR(app.Ground(6, after[0], after[1]), open * kUnderSilhouette, 12);
    // Once after loading, once after the move; resting frames only draw.
    EXPECT_EQ(madeBeforeMove, 1);
    EXPECT_EQ(madeAfterMove, 2);
}

// Loads one scene after another as races at each detail level would, on a
// good and on a weak adapter, and looks at both kinds of shadow.
class DetailApp : public TestApp {
public:
    std::string scene;
    struct Seen {
        int level;
        bool weak;
        int open, baked, projected;
        bool projectedActive;
    };
    std::vector<Seen> seen;

    void InitGame() override {
        SetUpSceneAlone();
        for (int weak = 0; weak < 2; ++weak) {
            for (int level = 0; level <= 7; ++level) {
                SetRaceGfxSwitches(level, weak != 0);
                if (gSceneManager.LoadSceneText(scene, "levels.txt") != 0) return;
                gSceneManager.Update(0);
                gSceneManager.Start();
                gSceneManager.Update(16);
                const CapturedFrame frame = ShadowApp::DrawFrame();
                TNode* loose = gSceneManager.FindNode("loose").node;
                const auto* shadow = static_cast<TNode_GFX_TerraShadow*>(loose->companions[1]);
                seen.push_back({level, weak != 0, ShadowApp::GroundIn(frame, 0, 0),
                                ShadowApp::GroundIn(frame, -20 + kShadowReach, 20 + kShadowReach),
                                ShadowApp::GroundIn(frame, 20 + kShadowReach, -20 + kShadowReach),
                                gTextureCache.IsLoaded(shadow->silhouette)});
                gSceneManager.Stop();
                gSceneManager.Clear();
            }
        }
    }
    void Update(float) override {}
    void Render() override {}
};

TEST_F(TerraShadowTest, ProjectedShadowsDrawOnlyAtTheDetailLevelsThatSwitchThemOnBakedOnesAlways) {
    DetailApp app;
    app.scene = ShadowScene({{"still", -20, 20}, {"loose", 20, -20, 10, true, true}}, true);
    RunOptions options;
    options.frames = 1;
    EXPECT_EQ(app.RunWith(options), 0);
    boxes_.ExpectNone();
    ASSERT_EQ(app.seen.size(), 16u);
    for (const DetailApp::Seen& s : app.seen) {
        const bool on = s.level >= 6 && !s.weak;
        SCOPED_TRACE("detail " + std::to_string(s.level) + (s.weak ? ", weak adapter" : ""));
        ASSERT_GT(s.open, 150);
        EXPECT_NEAR(s.baked, s.open * kUnderSilhouette, 12);
        EXPECT_NEAR(s.projected, on ? s.open * kUnderSilhouette : s.open, 12);
        EXPECT_EQ(s.projectedActive, on);
    }
}

}  // namespace
