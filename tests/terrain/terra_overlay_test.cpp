// Painted roads and decals in a real scene: the program loads a flat terrain
// carrying four road paths and three decals, paints the road into its quad
// textures and draws everything from straight above. The quad textures, the
// ribbons and the frame are read back and checked; a second run on a weak
// adapter at detail 0 paints smaller road textures and draws no decals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formats/bmp_tga.h"
#include "render/buffer_pool.h"
#include "render/texture_cache.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "terra_fixtures.h"
#include "terra_folder.h"
#include "terrain/companions/terra_decal.h"
#include "terrain/companions/terra_road.h"
#include "video/video_system.h"

namespace {

constexpr float kEyeHeight = 150;
const Rgb kGround{128, 128, 128};
const Rgb kRoad{224, 160, 64};

std::string Point(float x, float z) {
    return std::to_string(x) + " 0 " + std::to_string(z) + "\n";
}

// An open or closed path of straight segments from a to b, evenly split, with
// the control points a third of the way along each.
std::string StraightPath(float ax, float az, float bx, float bz, int segments, int closed) {
    std::string text =
        std::to_string(3 * segments + 1) + " road.tga 4 10 " + std::to_string(closed) + "\n";
    for (int i = 0; i <= 3 * segments; ++i) {
        const float t = float(i) / float(3 * segments);
        text += Point(ax + (bx - ax) * t, az + (bz - az) * t);
    }
    return text;
}

// A closed circle of four Bezier segments, starting and ending at angle 0.
std::string CirclePath(float cx, float cz, float radius) {
    const float k = 0.5523f * radius, quarter = 3.14159265f / 2;
    std::string text = "13 road.tga 4 10 1\n";
    for (int s = 0; s < 4; ++s) {
        const float a = quarter * float(s), b = a + quarter;
        const float x0 = cx + radius * std::cos(a), z0 = cz + radius * std::sin(a);
        const float x3 = cx + radius * std::cos(b), z3 = cz + radius * std::sin(b);
        text += Point(x0, z0);
        text += Point(x0 - k * std::sin(a), z0 + k * std::cos(a));
        text += Point(x3 + k * std::sin(b), z3 - k * std::cos(b));
    }
    return text + Point(cx + radius, cz);
}

// The three decal probes' places: angle 0, 90 and 45 degrees.
struct DecalPlace {
    float x, z, angle;
};
const DecalPlace kDecals[3] = {{-40, 5, 0}, {-10, -45, 90}, {15, -48, 45}};

void WriteGameFolder(const ScopedGameDir& dir) {
    WriteTerraSceneBasics(dir);
    dir.WriteFile("Texture/Terra/grey.bmp",
                  AsString(formats::WriteBmp(formats::Image(8, 8, 0xFF808080))));
    dir.WriteFile("Texture/road.tga",
                  AsString(formats::WriteTga(formats::Image(8, 8, 0xFFE0A040))));
    // Top half (v < 0.5) opaque red; bottom half green at alpha 200 on the
    // left (u < 0.5) and blue at alpha 100, below the alpha test, on the right.
    formats::Image picture(64, 64, 0xFFFF0000);
    for (int y = 32; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) picture.Set(x, y, x < 32 ? 0xC800FF00 : 0x640000FF);
    }
    dir.WriteFile("Texture/TerraDecals/probe.tga", AsString(formats::WriteTga(picture)));

    // 13 x 13 vertices over 120 x 120: road quads of 4 x 4 cells (40 units),
    // borders at x = -20 and 20 and z = 20 and -20, and a fourth column and
    // row of quads with no cells.
    const std::string ground = TerraBlock({"grey.bmp"}, 120, 120, 13, 13, [](int, int) {
        return GroundVertex{1, 0};
    });
    // The last path's edge runs a fiftieth of a unit north of the cell line
    // z = 50: filtering blends its first texels into the cells south of it.
    const std::string road = "5\n" + StraightPath(-45, 45, 45, 45, 3, 0) +
                             StraightPath(-50, 30, -25, 30, 1, 0) + CirclePath(-30, -30, 15) +
                             StraightPath(-15, 25, 45, -35, 3, 0) +
                             StraightPath(-55, 54.02f, -35, 54.02f, 1, 0);
    std::string decals = "3\n";
    for (const DecalPlace& d : kDecals) {
        decals += std::to_string(d.x) + " " + std::to_string(d.z) + " 10 20 " +
                  std::to_string(d.angle) + " probe.tga\n";
    }
    dir.WriteFile("Data/Scenes/roads.txt", "4\nSceneObjects Begin\n Terra ground Begin\n" + ground +
                                               " End\n GFX Begin\n  TerraRoad Begin\n" + road +
                                               "  End\n  TerraDecal Begin\n" + decals +
                                               "  End\n End\nEnd\nSceneControllers Begin End\n"
                                               "PostEffects Begin End\n");
}

// One road quad's two pictures as read back after painting.
struct QuadPicture {
    OverlayQuad quad;  // a copy: its vertex buffer handle starts afresh
    std::vector<char> roadBlocks;
    bool meshed = false;
    int size = 0;
    std::vector<BYTE> mask, colour;  // B, G, R, X per texel, top row first

    bool Covers(float x, float z) const {
        return x >= quad.x0 && x < quad.x0 + 2 * quad.halfW && z <= quad.z0 &&
               z > quad.z0 - 2 * quad.halfD;
    }
    // Texel row and column of a world point in this quad's picture.
    int Column(float x) const { return int((x - quad.x0) / (2 * quad.halfW) * float(size)); }
    int Row(float z) const { return int((quad.z0 - z) / (2 * quad.halfD) * float(size)); }
    // A quad no ribbon reaches has no pictures: its mask is black.
    int MaskTexel(int column, int row) const {
        if (mask.empty()) return 0;
        column = std::clamp(column, 0, size - 1);
        row = std::clamp(row, 0, size - 1);
        return mask[(size_t(row) * size_t(size) + size_t(column)) * 4 + 2];
    }
    int RedTexel(int column, int row) const {
        return colour[(size_t(row) * size_t(size) + size_t(column)) * 4 + 2];
    }
};

std::vector<BYTE> ReadTexture(const TextureRef& ref, int* size) {
    std::vector<BYTE> texels;
    IDirect3DTexture8* texture = gTextureCache.Texture(ref);
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
        return texels;
    }
    *size = int(desc.Width);
    texels.resize(size_t(desc.Width) * desc.Height * 4);
    for (UINT row = 0; row < desc.Height; ++row) {
        std::memcpy(&texels[size_t(row) * desc.Width * 4],
                    static_cast<const BYTE*>(locked.pBits) + size_t(row) * size_t(locked.Pitch),
                    size_t(desc.Width) * 4);
    }
    texture->UnlockRect(0);
    return texels;
}

struct RibbonCopy {
    bool closed = false;
    std::vector<TerraRenderVertex> vertices;  // the pairs in use
};

class OverlayApp : public TestApp {
public:
    bool weak = false;
    int roadTexSize = 0;
    std::vector<QuadPicture> quads;
    std::vector<RibbonCopy> ribbons;
    std::vector<int> decalTriangles;
    size_t decalBatches = 0;

    bool IsWeakAdapter() override { return weak; }
    // The scene is cleared at exit: its companions are read on the last frame.
    void Render() override {
        TestApp::Render();
        quads.clear();
        ribbons.clear();
        decalTriangles.clear();
        for (TNode* node : gSceneManager.sceneObjects.children) {
            for (TNode_GFX* gfx : node->companions) {
                if (gfx->GetDesc() == &kTerraRoadDesc)
                    Keep(*static_cast<TNode_GFX_TerraRoad*>(gfx));
                if (gfx->GetDesc() == &kTerraDecalDesc) {
                    const auto* layer = static_cast<TNode_GFX_TerraDecal*>(gfx);
                    for (const TerraDecalItem& d : layer->decals)
                        decalTriangles.push_back(d.triCount);
                    decalBatches = layer->batches.size();
                }
            }
        }
    }

private:
    void Keep(TNode_GFX_TerraRoad& road) {
        roadTexSize = road.roadTexSize;
        for (const RoadQuad& quad : road.quads) {
            QuadPicture picture;
            picture.quad = quad;
            picture.roadBlocks = quad.roadBlocks;
            picture.meshed = quad.vb >= 0;
            picture.mask = ReadTexture(quad.mask, &picture.size);
            picture.colour = ReadTexture(quad.colour, &picture.size);
            quads.push_back(std::move(picture));
        }
        for (int i = 0; i < road.roadCount; ++i) {
            const RoadPath& path = road.paths[i];
            RibbonCopy copy;
            copy.closed = path.closed;
            const auto* v =
                reinterpret_cast<const TerraRenderVertex*>(gBufferPool.LockVertices(path.ribbon));
            if (v) copy.vertices.assign(v, v + 2 * path.pairCount);
            gBufferPool.UnlockVertices(path.ribbon);
            ribbons.push_back(std::move(copy));
        }
    }
};

struct SceneRun {
    OverlayApp app;
    std::vector<std::string> warnings;

    // Mask value (0..255) at a world point, from the quad that covers it.
    int Mask(float x, float z) const {
        for (const QuadPicture& q : app.quads) {
            if (q.Covers(x, z)) return q.MaskTexel(q.Column(x), q.Row(z));
        }
        return -1;
    }
    // The frame's pixel over a ground point, through the game's projection.
    Rgb Pixel(float x, float z) const {
        const float m11 = 1 / std::tan(0.94247776f / 2), m22 = 1 / std::tan(0.7679449f / 2);
        return app.lastFrame.At(0.5f + 0.5f * m11 * x / kEyeHeight,
                                0.5f - 0.5f * m22 * z / kEyeHeight);
    }
};

void RunScene(SceneRun* run, bool weak, int detail) {
    ScopedGameDir dir;
    WriteGameFolder(dir);
    MessageBoxCapture boxes;
    run->app.weak = weak;
    RunOptions options;
    options.scene = "Data/Scenes/roads.txt";
    options.hasCamera = true;
    const float camera[5] = {0, kEyeHeight, 0, 0, -89.9f};
    std::memcpy(options.camera, camera, sizeof camera);
    options.frames = 3;
    options.fixedDtMs = 10;
    options.detail = detail;
    options.screenshot = "overlay.png";
    EXPECT_EQ(run->app.RunWith(options), 0);
    run->warnings = boxes.Lines();
}

void ExpectColour(const Rgb& seen, const Rgb& expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(seen.r, expected.r, tolerance) << where;
    EXPECT_NEAR(seen.g, expected.g, tolerance) << where;
    EXPECT_NEAR(seen.b, expected.b, tolerance) << where;
}

void LoadsWithoutWarningsAndSizesTheRoadByDetail(const SceneRun* full, const SceneRun* weak) {
    for (const SceneRun* run : {full, weak}) {
        for (const std::string& warning : run->warnings) ADD_FAILURE() << warning;
    }
    // Detail 7 sets the road switch to 1 (512 texels), detail 0 to 0 (256).
    EXPECT_EQ(full->app.roadTexSize, 512);
    EXPECT_EQ(weak->app.roadTexSize, 256);
    EXPECT_EQ(RoadTextureSize(2), 1024);
    ASSERT_EQ(full->app.quads.size(), 16u);
    for (const SceneRun* run : {full, weak}) {
        for (const QuadPicture& q : run->app.quads) {
            // The fourth column and row of quads cover no cells; a road reaches
            // each of the others, which get their pictures and meshes.
            const bool empty = q.quad.col0 == 12 || q.quad.row0 == 12;
            EXPECT_EQ(q.mask.empty(), empty) << q.quad.col0 << "," << q.quad.row0;
            if (!empty) {
                EXPECT_EQ(q.size, run->app.roadTexSize);
            }
            EXPECT_EQ(q.meshed, !empty) << q.quad.col0 << "," << q.quad.row0;
            EXPECT_EQ(q.quad.triCount, empty ? 0 : 2 * q.quad.w * q.quad.h);
        }
    }
}

void AnOpenPathFadesInOverItsFirstSegmentAndOutOverItsLast(const SceneRun* full,
                                                           const SceneRun* weak) {
    // Along z = 45 from x = -45 to 45 in three segments of 30 units.
    const struct {
        float x;
        int alpha;
    } along[] = {{-44, 8},  {-37.5f, 64}, {-30, 127}, {-22.5f, 191}, {-10, 255}, {0, 255},
                 {10, 255}, {22.5f, 191}, {30, 127},  {37.5f, 64},   {44.5f, 4}};
    for (const SceneRun* run : {full, weak}) {
        for (const auto& p : along) {
            EXPECT_NEAR(run->Mask(p.x, 45), p.alpha, 14) << "x " << p.x;
        }
        // Across the ribbon: 4 units each side of the centre line.
        EXPECT_NEAR(run->Mask(0, 42), 255, 2);
        EXPECT_NEAR(run->Mask(0, 48), 255, 2);
        EXPECT_EQ(run->Mask(0, 40), 0);
        EXPECT_EQ(run->Mask(0, 50), 0);
        // Beyond the ends nothing is painted.
        EXPECT_EQ(run->Mask(-47, 45), 0);
        EXPECT_EQ(run->Mask(47, 45), 0);
    }
    // A path of one segment fades in along its whole length and its closing
    // pair is transparent.
    for (float x : {-45.0f, -37.5f, -30.0f, -27.0f}) {
        const float expected = (x + 50) / 25 * 255;
        EXPECT_NEAR(full->Mask(x, 30), expected, 20) << "x " << x;
    }
    const RibbonCopy& single = full->app.ribbons[1];
    ASSERT_EQ(single.vertices.size(), 2u * 25u);
    EXPECT_EQ(single.vertices.front().colour >> 24, 0u);
    EXPECT_EQ(single.vertices[single.vertices.size() - 3].colour >> 24, 244u);
    EXPECT_EQ(single.vertices.back().colour >> 24, 0u);
}

void AClosedPathMeetsItsFirstPairWithNoGapOrFade(const SceneRun* full, const SceneRun*) {
    const RibbonCopy& loop = full->app.ribbons[2];
    ASSERT_TRUE(loop.closed);
    ASSERT_EQ(loop.vertices.size(), 2u * (4u * 24u + 1u));
    for (const TerraRenderVertex& v : loop.vertices) ASSERT_EQ(v.colour, 0xFFFFFFFFu);
    const TerraRenderVertex* last = &loop.vertices[loop.vertices.size() - 2];
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(last[side].x, loop.vertices[size_t(side)].x);
        EXPECT_EQ(last[side].z, loop.vertices[size_t(side)].z);
    }
    // All round the circle, the start and end point included, fully painted.
    for (int degrees = -30; degrees <= 330; degrees += 15) {
        const float a = float(degrees) * 3.14159265f / 180;
        const float x = -30 + 15 * std::cos(a), z = -30 + 15 * std::sin(a);
        EXPECT_GE(full->Mask(x, z), 250) << degrees << " degrees";
        EXPECT_EQ(full->Mask(-30 + 8 * std::cos(a), -30 + 8 * std::sin(a)), 0) << degrees;
    }
}

void APathAcrossAQuadBorderIsPaintedIntoBothQuadsAndMeetsItself(const SceneRun* full,
                                                                const SceneRun*) {
    // The diagonal z = 10 - x crosses the border x = 20 at z = -10: its
    // centre in the last texel column of the left quad and in the first of
    // the right quad lies at the same place.
    const QuadPicture *left = nullptr, *right = nullptr;
    for (const QuadPicture& q : full->app.quads) {
        if (q.Covers(19.9f, -10)) left = &q;
        if (q.Covers(20.1f, -10)) right = &q;
    }
    ASSERT_TRUE(left && right && left != right);
    auto centre = [](const QuadPicture& q, int column) {
        double sum = 0, weight = 0;
        for (int row = 0; row < q.size; ++row) {
            const int m = q.MaskTexel(column, row);
            sum += double(m) * (row + 0.5);
            weight += m;
        }
        EXPECT_GT(weight, 255.0 * 4) << "no road in the column";
        // Back to world z.
        return q.quad.z0 - float(sum / std::max(weight, 1.0)) / float(q.size) * 2 * q.quad.halfD;
    };
    const float leftZ = centre(*left, left->size - 1), rightZ = centre(*right, 0);
    const float texel = 2 * left->quad.halfD / float(left->size);
    EXPECT_NEAR(leftZ, -10, 2 * texel);
    EXPECT_NEAR(rightZ, -10, 2 * texel);
    // One texel column apart along a 45 degree road: one texel of z.
    EXPECT_NEAR(leftZ - rightZ, texel, texel);
    // The colour pass paints the road picture where the mask is.
    EXPECT_NEAR(left->RedTexel(left->Column(19), left->Row(-9)), 224, 3);
    EXPECT_NEAR(right->RedTexel(right->Column(21), right->Row(-11)), 224, 3);
    EXPECT_EQ(right->RedTexel(right->Column(21), right->Row(0)), 0);
}

// The road is drawn only over the cells its ribbons cross. Every texel of a
// mask that holds road, and its neighbours that filtering blends it into,
// must lie in a cell that is drawn, or the frame loses the road's edges.
void EveryPaintedTexelLiesInACellTheRoadDraws(const SceneRun* full, const SceneRun* weak) {
    constexpr float kCell = 10;  // 120 units over 12 cells
    for (const SceneRun* run : {full, weak}) {
        int painted = 0;
        for (const QuadPicture& q : run->app.quads) {
            if (q.mask.empty()) continue;
            const int blockRows = (q.quad.h + kRoadBlockCells - 1) / kRoadBlockCells;
            ASSERT_EQ(q.roadBlocks.size(),
                      size_t((q.quad.w + kRoadBlockCells - 1) / kRoadBlockCells * blockRows));
            const float texelW = 2 * q.quad.halfW / float(q.size);
            const float texelD = 2 * q.quad.halfD / float(q.size);
            for (int row = 0; row < q.size; ++row) {
                for (int column = 0; column < q.size; ++column) {
                    if (q.MaskTexel(column, row) == 0) continue;
                    ++painted;
                    const float x = q.quad.x0 + (float(column) + 0.5f) * texelW;
                    const float z = q.quad.z0 - (float(row) + 0.5f) * texelD;
                    for (float dx : {-texelW, 0.0f, texelW}) {
                        for (float dz : {-texelD, 0.0f, texelD}) {
                            const int c = int(std::floor((x + dx + 60) / kCell)) - q.quad.col0;
                            const int r = int(std::floor((60 - z - dz) / kCell)) - q.quad.row0;
                            if (c < 0 || r < 0 || c >= q.quad.w || r >= q.quad.h) continue;
                            const size_t block = size_t(c / kRoadBlockCells) * size_t(blockRows) +
                                                 size_t(r / kRoadBlockCells);
                            ASSERT_TRUE(q.roadBlocks[block])
                                << "road at " << x + dx << ", " << z + dz << " is not drawn";
                        }
                    }
                }
            }
        }
        EXPECT_GT(painted, 1000);
    }
}

void TheFrameShowsTheRoadBlendedOverTheGround(const SceneRun* full, const SceneRun* weak) {
    for (const SceneRun* run : {full, weak}) {
        ExpectColour(run->Pixel(0, 45), kRoad, 16, "opaque road");
        ExpectColour(run->Pixel(-30, -15), kRoad, 16, "loop");
        ExpectColour(run->Pixel(20, -10), kRoad, 16, "diagonal at the quad border");
        // Half faded: half ground, half road.
        ExpectColour(run->Pixel(-30, 45), {176, 144, 96}, 20, "half faded road");
        ExpectColour(run->Pixel(50, 10), kGround, 12, "bare ground");
    }
}

void DecalsAreAlphaTestedAndTurnedByTheirAngle(const SceneRun* full, const SceneRun* weak) {
    ASSERT_EQ(full->app.decalTriangles.size(), 3u);
    for (int triangles : full->app.decalTriangles) EXPECT_GT(triangles, 0);
    // The three share one picture: one buffer, one draw.
    EXPECT_EQ(full->app.decalBatches, 1u);
    const Rgb red{255, 0, 0}, green{28, 228, 28};
    const struct {
        const char* where;
        float x, z;
        Rgb expected;
    } probes[] = {
        // Angle 0: u grows towards -x, v towards +z; 10 wide, 20 long.
        {"angle 0, opaque half (v < 0.5, south)", -40, 0, red},
        {"angle 0, alpha 200 quarter (north-east)", -37.5f, 10, green},
        {"angle 0, alpha 100 quarter is cut (north-west)", -42.5f, 10, kGround},
        {"angle 0, beyond its length", -40, 17, kGround},
        {"angle 0, beyond its width", -46.5f, 5, kGround},
        // Angle 90: u grows towards -z, v towards -x; 20 along x, 10 along z.
        {"angle 90, opaque half (east)", -4, -45, red},
        {"angle 90, alpha 200 quarter (north-west)", -15, -42.5f, green},
        {"angle 90, alpha 100 quarter is cut (south-west)", -15, -47.5f, kGround},
        {"angle 90, where angle 0 would reach", -10, -38, kGround},
        // Angle 45: the corners of its bounding cells lie outside the picture.
        {"angle 45, opaque half", 17, -50, red},
        {"angle 45, corner of the covered cells", 24, -39, kGround},
    };
    for (const auto& p : probes) ExpectColour(full->Pixel(p.x, p.z), p.expected, 24, p.where);
    // On a weak adapter the decal switch is off: nothing built, nothing drawn.
    for (int triangles : weak->app.decalTriangles) EXPECT_EQ(triangles, 0);
    EXPECT_EQ(weak->app.decalBatches, 0u);
    for (const auto& p : probes) ExpectColour(weak->Pixel(p.x, p.z), kGround, 12, p.where);
}

class TerraOverlayScene : public ::testing::Test {
protected:
    // Both runs are shared by the tests below: each costs a program start.
    static void SetUpTestSuite() {
        full = new SceneRun;
        RunScene(full, false, 7);
        weak = new SceneRun;
        RunScene(weak, true, 0);
    }
    static void TearDownTestSuite() {
        delete full;
        delete weak;
        full = weak = nullptr;
    }

public:
    static SceneRun* full;
    static SceneRun* weak;
};
SceneRun* TerraOverlayScene::full = nullptr;
SceneRun* TerraOverlayScene::weak = nullptr;

// Each test pays for both program runs: they are few and each checks much.
TEST_F(TerraOverlayScene, PaintsRoadsIntoTheQuadTexturesWithFadesLoopsAndBorders) {
    for (void (*check)(const SceneRun*, const SceneRun*) :
         {LoadsWithoutWarningsAndSizesTheRoadByDetail,
          AnOpenPathFadesInOverItsFirstSegmentAndOutOverItsLast,
          AClosedPathMeetsItsFirstPairWithNoGapOrFade,
          APathAcrossAQuadBorderIsPaintedIntoBothQuadsAndMeetsItself,
          EveryPaintedTexelLiesInACellTheRoadDraws}) {
        check(full, weak);
    }
}

TEST_F(TerraOverlayScene, DrawsTheRoadAndAlphaTestedTurnedDecalsOverTheGround) {
    TheFrameShowsTheRoadBlendedOverTheGround(full, weak);
    DecalsAreAlphaTestedAndTurnedByTheirAngle(full, weak);
}

}  // namespace
