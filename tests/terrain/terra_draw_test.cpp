// The ground's render geometry on a real device: which section every
// triangle lands in, the vertex alphas that blend the textures, culling, and
// the overlay meshes of the layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <tuple>

#include "render/mesh_test_device.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"
#include "support/forwarding_device.h"
#include "terra_fixtures.h"
#include "terra_folder.h"
#include "terrain/companions/terra_layer.h"

namespace {

class TerraDrawTest : public MeshDeviceTest {
public:
    void TearDown() override {
        // ViewFrustum is global and filled by the tests through UpdateFrustum. Clearing it keeps
        // one test's camera out of the next test.
        for (FrustumPlane& p : ViewFrustum) p = {};
        MeshDeviceTest::TearDown();
    }

    // The triangles of one section, read back from the buffer.
    std::vector<std::array<TerraRenderVertex, 3>> Section(const TerraPatchTexture& entry,
                                                          bool blend) {
        std::vector<std::array<TerraRenderVertex, 3>> triangles;
        const BYTE* data = gBufferPool.LockVertices(entry.vb);
        // When the lock yields nothing, the section reads as empty.
        if (!data) return triangles;
        const auto* v = reinterpret_cast<const TerraRenderVertex*>(data);
        // Both sections share one buffer. Solid triangles start at vertex 0, and blend triangles
        // start at vertex blendFirst, which another test checks equals 3 * solidCount.
        const int first = blend ? entry.blendFirst : 0;
        const int count = blend ? entry.blendCount : entry.solidCount;
        for (int i = 0; i < count; ++i) {
            const TerraRenderVertex* t = v + first + 3 * i;
            triangles.push_back({t[0], t[1], t[2]});
        }
        gBufferPool.UnlockVertices(entry.vb);
        return triangles;
    }

    int DrawnTriangles(TNode_Terra& terra) {
        // The scene manager's running total is reset so that only this Render counts.
        gSceneManager.triangles = 0;
        terra.Render(device_);
        return gSceneManager.triangles;
    }
};

// Every DrawPrimitive with the blend and depth-write states it ran under.
struct PrimitiveDraw {
    UINT start, count;
    DWORD blend, zwrite, src, dest;
    bool operator==(const PrimitiveDraw& o) const {
        return start == o.start && count == o.count && blend == o.blend && zwrite == o.zwrite &&
               src == o.src && dest == o.dest;
    }
};

class PrimitiveLog final : public ForwardingDevice {
public:
    explicit PrimitiveLog(IDirect3DDevice8* real) : ForwardingDevice(real) {}
    std::vector<PrimitiveDraw> draws;

    DWORD State(D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        real_->GetRenderState(s, &v);
        return v;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT start, UINT count) override {
        // The states are read before forwarding, so they are the ones this draw ran under.
        draws.push_back(PrimitiveDraw{start, count, State(D3DRS_ALPHABLENDENABLE),
                                      State(D3DRS_ZWRITEENABLE), State(D3DRS_SRCBLEND),
                                      State(D3DRS_DESTBLEND)});
        return real_->DrawPrimitive(t, start, count);
    }
};

constexpr DWORD kOn = TRUE, kOff = FALSE;

// 9 x 7 vertices give 8 x 6 = 48 cells of two triangles each, so 96 triangles per ground.
constexpr int kCols = 9, kRows = 7, kCells = (kCols - 1) * (kRows - 1);
const std::vector<std::string> kGround = {"a.bmp", "b.bmp", "c.bmp"};

// Heights rise as 0.25 * c * r, so the far corner (8, 6) stands at 12. 80 units over 8 cells and
// 60 over 6 make each cell 10 units square.
TerraPtr Ground(const std::function<int(int c, int r)>& tex,
                const std::vector<std::string>& names = kGround) {
    return LoadTerra(TerraBlock(names, 80, 60, kCols, kRows, [&](int c, int r) {
        return GroundVertex{tex(c, r), 0.25f * float(c * r)};
    }));
}

int Alpha(const TerraRenderVertex& v) {
    // The top byte of the ARGB colour is the alpha, so 0xFF000000 gives 255.
    return int(v.colour >> 24);
}

TEST_F(TerraDrawTest, PutsEachTriangleInTheSectionsOfTheSplatRule) {
    const struct {
        const char* name;
        std::vector<std::string> names;
        std::function<int(int, int)> tex;
        // solid, blend per texture 0..3
        std::array<std::array<int, 2>, 4> counts;
    } cases[] = {
        {"one texture T > 0: its solid section only",
         kGround,
         [](int, int) { return 2; },
         {{{0, 0}, {0, 0}, {2 * kCells, 0}, {0, 0}}}},
        {"no textures: everything on the black base",
         {},
         [](int, int) { return 0; },
         {{{2 * kCells, 0}, {0, 0}, {0, 0}, {0, 0}}}},
        // Vertex (4, 2) has c + r even: all eight triangles around it touch it.
        // In the two where it is the pivot, A's two corners get one triangle each.
        {"one vertex of B where c + r is even",
         kGround,
         [](int c, int r) { return c == 4 && r == 2 ? 2 : 1; },
         {{{8, 0}, {2 * kCells - 8, 8 + 2}, {0, 8}, {0, 0}}}},
        // Vertex (3, 2) has c + r odd: four triangles touch it, two with it as pivot.
        {"one vertex of B where c + r is odd",
         kGround,
         [](int c, int r) { return c == 3 && r == 2 ? 2 : 1; },
         {{{4, 0}, {2 * kCells - 4, 4 + 2}, {0, 4}, {0, 0}}}},
    };
    // Each triangle is drawn once per section it sits in, so the drawn total is the table's sum.
    // In the even case that is 8 + 88 + 10 + 8 = 114.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerraPtr terra = Ground(c.tex, c.names);
        ASSERT_EQ(terra->patches.size(), 1u);
        const TerraPatch& patch = terra->patches[0];
        EXPECT_EQ(patch.w, kCols - 1);
        EXPECT_EQ(patch.h, kRows - 1);
        int expectedDrawn = 0;
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(patch.textures[t].solidCount, c.counts[t][0]) << "texture " << t;
            EXPECT_EQ(patch.textures[t].blendCount, c.counts[t][1]) << "texture " << t;
            // A texture gets a vertex buffer only when either of its sections has triangles.
            EXPECT_EQ(patch.textures[t].vb >= 0, c.counts[t][0] + c.counts[t][1] > 0);
            expectedDrawn += c.counts[t][0] + c.counts[t][1];
        }
        EXPECT_EQ(DrawnTriangles(*terra), expectedDrawn);
        // Drawing must leave blending off and depth writes on, which are the states the blend
        // passes change.
        EXPECT_EQ(device_->State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
        EXPECT_EQ(device_->State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
    }
}

TEST_F(TerraDrawTest, FadesASingleVertexTextureOutOverOneGridStep) {
    TerraPtr terra = Ground([](int c, int r) { return c == 4 && r == 2 ? 2 : 1; });
    const TerraPatch& patch = terra->patches[0];
    // The world position of vertex (4, 2), used to find its corners among the blend triangles.
    const float bx = GridX(*terra, 4), bz = GridZ(*terra, 2);
    // Per triangle and corner, the weight each texture adds there.
    using Key = std::array<std::tuple<float, float>, 3>;
    // Keyed by the three corner positions, so the same triangle found in the blend sections of
    // textures 1 and 2 meets in one entry.
    std::map<Key, std::array<int, 3>> weights[3];
    for (int t = 1; t <= 2; ++t) {
        for (const auto& tri : Section(patch.textures[t], true)) {
            const Key key = {std::tuple<float, float>{tri[0].x, tri[0].z},
                             std::tuple<float, float>{tri[1].x, tri[1].z},
                             std::tuple<float, float>{tri[2].x, tri[2].z}};
            for (int i = 0; i < 3; ++i) weights[t][key][i] += Alpha(tri[i]);
        }
    }
    ASSERT_EQ(weights[2].size(), 8u);
    ASSERT_EQ(weights[1].size(), 8u);
    for (const auto& [key, sums] : weights[2]) {
        for (int i = 0; i < 3; ++i) {
            const bool atB = std::get<0>(key[i]) == bx && std::get<1>(key[i]) == bz;
            // B weighs 255 only at its own vertex and A fills every other corner, so the two sum
            // to 255 at each corner and B fades out within one grid step.
            EXPECT_EQ(sums[i], atB ? 255 : 0);
            EXPECT_EQ(weights[1][key][i], atB ? 0 : 255);
        }
    }
    // The black base holds the same eight triangles.
    EXPECT_EQ(Section(patch.textures[0], false).size(), 8u);
}

TEST_F(TerraDrawTest, BlendWeightsSumToOneOnEveryMixedTriangleOfAnyLayout) {
    // Textures changing at every vertex: the layout that collects the most blend triangles.
    std::mt19937 random(7);
    std::vector<int> layout(kCols * kRows);
    // Only indices 1 to 3 are used, so texture 4, the last name, must stay empty.
    for (int& tex : layout) tex = 1 + int(random() % 3);
    TerraPtr terra = Ground([&](int c, int r) { return layout[size_t(c + r * kCols)]; },
                            {"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
    const TerraPatch& patch = terra->patches[0];

    using Corner = std::tuple<float, float>;
    using Key = std::array<Corner, 3>;
    std::map<Key, std::array<int, 3>> weights;
    for (int t = 1; t <= 3; ++t) {
        for (const auto& tri : Section(patch.textures[t], false)) {
            // Solid triangles draw at full alpha.
            for (const TerraRenderVertex& v : tri) EXPECT_EQ(Alpha(v), 255);
        }
        for (const auto& tri : Section(patch.textures[t], true)) {
            const Key key = {Corner{tri[0].x, tri[0].z}, Corner{tri[1].x, tri[1].z},
                             Corner{tri[2].x, tri[2].z}};
            for (int i = 0; i < 3; ++i) weights[key][i] += Alpha(tri[i]);
        }
    }
    EXPECT_EQ(patch.textures[4].solidCount + patch.textures[4].blendCount, 0);
    ASSERT_FALSE(weights.empty());
    // Every mixed triangle also sits once on the black base.
    EXPECT_EQ(int(weights.size()), patch.textures[0].solidCount);
    for (const auto& [key, sums] : weights) {
        // Summed over the textures, every corner of a mixed triangle reaches 255, full coverage.
        EXPECT_EQ(sums[0], 255);
        EXPECT_EQ(sums[1], 255);
        EXPECT_EQ(sums[2], 255);
    }
    int solid = 0;
    for (int t = 1; t <= 3; ++t) solid += patch.textures[t].solidCount;
    // Each of the 96 triangles is solid exactly once: in its single texture, or on the black base
    // when mixed.
    EXPECT_EQ(solid + patch.textures[0].solidCount, 2 * kCells);
}

TEST_F(TerraDrawTest, DrawsTexturesInTableOrderSolidThenBlendAndRestoresTheStates) {
    // Bands of three columns and four rows cycling through textures 1 to 3 give every texture both
    // solid and mixed triangles.
    TerraPtr terra = Ground([](int c, int r) { return 1 + (c / 3 + r / 4) % 3; });
    const TerraPatch& patch = terra->patches[0];
    std::vector<PrimitiveDraw> expected;
    for (int t = 0; t < terra->textureCount; ++t) {
        const TerraPatchTexture& e = patch.textures[t];
        if (e.solidCount > 0) {
            // Solid pass: starts at vertex 0 with blending off and depth written.
            expected.push_back({0, UINT(e.solidCount), kOff, kOn, D3DBLEND_SRCALPHA, D3DBLEND_ONE});
        }
        if (e.blendCount > 0) {
            // Blend pass: starts at blendFirst with blending on and depth writes off.
            expected.push_back({UINT(e.blendFirst), UINT(e.blendCount), kOn, kOff,
                                D3DBLEND_SRCALPHA, D3DBLEND_ONE});
            EXPECT_EQ(e.blendFirst, 3 * e.solidCount);
        }
    }
    ASSERT_GE(expected.size(), 5u);  // the black base and two passes for each texture
    PrimitiveLog log(device_);
    // The game's resting blend, which the blend passes add with.
    log.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    log.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    terra->Render(&log);
    // Comparing whole vectors also checks the order of the passes and that nothing else was drawn.
    EXPECT_TRUE(log.draws == expected);
    EXPECT_EQ(log.State(D3DRS_ALPHABLENDENABLE), kOff);
    EXPECT_EQ(log.State(D3DRS_ZWRITEENABLE), kOn);
}

TEST_F(TerraDrawTest, LayerMultipliesWithoutAMaskAndDarkensThenAddsWithOne) {
    TerraPtr terra = Ground([](int, int) { return 1; });
    const UINT triangles = 2 * kCells;
    // Without a mask, one pass multiplies the ground by the layer colour (ZERO, SRCCOLOR). With a
    // mask, one pass darkens by one minus the layer colour, and a second pass adds the colour
    // weighted by its alpha.
    const struct {
        const char* maskName;
        std::vector<PrimitiveDraw> draws;
    } cases[] = {
        {"none", {{0, triangles, kOn, kOn, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR}}},
        {"mask",
         {{0, triangles, kOn, kOn, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
          {0, triangles, kOn, kOn, D3DBLEND_SRCALPHA, D3DBLEND_ONE}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maskName);
        TNode_GFX_TerraLayer layer;
        layer.Attach(device_, terra.get());
        // The block names the layer and then the mask. With "none" as the mask, a single pass is
        // expected.
        const std::string names = std::string("light ") + c.maskName;
        SceneReader in(names.data(), names.size());
        layer.Load(in);
        // Update builds the layer mesh that Render draws.
        layer.Update(0);
        PrimitiveLog log(device_);
        gSceneManager.triangles = 0;
        layer.Render(&log);
        EXPECT_TRUE(log.draws == c.draws);
        EXPECT_EQ(gSceneManager.triangles, int(triangles) / 3);
        EXPECT_EQ(log.State(D3DRS_ALPHABLENDENABLE), kOff);
        // The layer hands back the game's resting blend, SRCALPHA with ONE, and leaves blending
        // off.
        EXPECT_EQ(log.State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(log.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
        layer.Release();
    }
}

TEST_F(TerraDrawTest, SkipsAPatchBehindTheCamera) {
    TerraPtr terra = Ground([](int c, int) { return 1 + c % 3; });
    D3DXMATRIX view, projection;
    // A 90-degree field of view with near plane 1 and far plane 100. The ground spans about ±40 by
    // ±30 around the origin.
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    const struct {
        const char* name;
        D3DXVECTOR3 eye, at;
        bool drawn;
    } cameras[] = {
        {"looking at it", {0, 20, -50}, {0, 0, 0}, true},
        {"looking away from it", {0, 5, -50}, {0, 5, -100}, false},
        {"above it, looking up", {0, 30, 0}, {0, 60, 1}, false},
    };
    // Culling reads ViewFrustum rather than the device, so the frustum is rebuilt after every view
    // change.
    for (const auto& camera : cameras) {
        SetViewMatrix(&view, camera.eye, camera.at, {0, 1, 0});
        device_->SetTransform(D3DTS_VIEW, &view);
        UpdateFrustum(device_, ViewFrustum);
        EXPECT_EQ(DrawnTriangles(*terra) > 0, camera.drawn) << camera.name;
    }
}

TEST_F(TerraDrawTest, LayerMeshSpansTheNominalQuadWithTheHalfTexelInset) {
    TerraPtr terra = Ground([](int, int) { return 1; });
    TNode_GFX_TerraLayer layer;
    layer.Attach(device_, terra.get());
    ASSERT_EQ(layer.quads.size(), 1u);
    terra->dirty = 0;
    layer.Update(0);
    LayerQuad& quad = layer.quads[0];
    EXPECT_EQ(quad.triCount, 2 * kCells);
    // The nominal quad is kCols x 10 = 90 units wide and kRows x 10 = 70 deep, so the halves are
    // 45 and 35, larger than the 80 x 60 grid.
    EXPECT_FLOAT_EQ(quad.halfW, kCols * 10.0f / 2);
    EXPECT_FLOAT_EQ(quad.halfD, kRows * 10.0f / 2);
    EXPECT_FLOAT_EQ(quad.bounds[0], 40.0f);
    EXPECT_FLOAT_EQ(quad.bounds[1], -40.0f);
    EXPECT_FLOAT_EQ(quad.bounds[2], 0.25f * (kCols - 1) * (kRows - 1));
    EXPECT_FLOAT_EQ(quad.bounds[3], 0.0f);

    const BYTE* data = gBufferPool.LockVertices(quad.vb);
    ASSERT_NE(data, nullptr);
    const auto* v = reinterpret_cast<const TerraRenderVertex*>(data);
    // Half a texel of a 512-texel texture, about 0.00098.
    const float inset = 0.5f / 512;
    for (int i = 0; i < quad.triCount * 3; ++i) {
        // u grows from the left edge over the nominal 90 units; the near edges take the inset.
        const float u = (v[i].x + 40) / 90, t = (30 - v[i].z) / 70;
        EXPECT_FLOAT_EQ(v[i].tu, u < 0.02f ? inset : u) << i;
        EXPECT_FLOAT_EQ(v[i].tv, t < 0.02f ? inset : t) << i;
        // Layer vertices are opaque white.
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    gBufferPool.UnlockVertices(quad.vb);

    // The next rebuilds refill the same buffer; after three updates they stop.
    const int handle = quad.vb;
    const int slots = gBufferPool.UsedVertexSlots();
    layer.Update(0);
    layer.Update(0);
    EXPECT_EQ(layer.rebuildCounter, 0);
    EXPECT_EQ(quad.vb, handle);
    EXPECT_EQ(gBufferPool.UsedVertexSlots(), slots);
    layer.Release();
    // Release also empties the quad list.
    EXPECT_TRUE(layer.quads.empty());
}

// The ground seen straight down on the test device, lit by its vertex
// colours alone, with the game's stage and blend states for the terrain.
std::vector<BYTE> DrawFromAbove(RecordingDevice* device, TNode_Terra& terra, const BYTE** frame,
                                UINT* width, UINT* height) {
    D3DXMATRIX view, projection;
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1.0f, 1.0f, 200.0f);
    // At 45 units up, a 90-degree view reaches 45 units each way, so the 80 x 60 ground fits. +z
    // points up on screen.
    SetViewMatrix(&view, {0, 45, 0}, {0, 0, 0}, {0, 0, 1});
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    UpdateFrustum(device, ViewFrustum);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Alpha is the texture's alpha times the vertex alpha, so the blend weights in the vertex
    // colours scale each pass.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Cleared to black, so pixels no pass reaches read zero.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    terra.Render(device);
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(device->GetPresentedFrame(frame, width, height));
    // The frame is copied at 4 bytes a pixel so that a second drawing can be compared with it.
    return std::vector<BYTE>(*frame, *frame + size_t(*width) * *height * 4);
}

TEST_F(TerraDrawTest, PairPassesDrawTheSamePictureAsTheBlendPasses) {
    ScopedGameDir dir;
    dir.WriteFile("Texture/Terra/Black.bmp", SolidBmp(0xFF000000));
    dir.WriteFile("Texture/Terra/red.bmp", SolidBmp(0xFFFF0000));
    dir.WriteFile("Texture/Terra/green.bmp", SolidBmp(0xFF00FF00));
    dir.WriteFile("Texture/Terra/blue.bmp", SolidBmp(0xFF0000FF));
    // Bands two columns wide, shifted every three rows: triangles of one,
    // two and three textures.
    auto tex = [](int c, int r) { return 1 + (c / 2 + r / 3) % 3; };
    const std::vector<std::string> names = {"red.bmp", "green.bmp", "blue.bmp"};

    // Without the scene's device the terrain cannot ask for stages: blend passes.
    gSceneManager.device = nullptr;
    TerraPtr blended = Ground(tex, names);
    ASSERT_FALSE(blended->pairPasses);
    const std::vector<BYTE> before =
        DrawFromAbove(device_, *blended, &frame_, &frameWidth_, &frameHeight_);
    blended.reset();

    // The scene's device is set only while the ground loads, so the choice between pair and blend
    // passes is made at load time.
    gSceneManager.device = device_;
    DWORD stage1Before = 0;
    // Stage 1's colour op is read first so that the test can check drawing left it as found.
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &stage1Before);
    TerraPtr paired = Ground(tex, names);
    gSceneManager.device = nullptr;
    ASSERT_TRUE(paired->pairPasses);
    int pairTriangles = 0, blendTriangles = 0;
    for (const TerraPatch& patch : paired->patches) {
        for (const TerraPairSection& pair : patch.pairs) {
            EXPECT_LT(pair.first, pair.second);
            pairTriangles += pair.count;
        }
        for (const TerraPatchTexture& entry : patch.textures) blendTriangles += entry.blendCount;
    }
    EXPECT_GT(pairTriangles, 0);
    EXPECT_GT(blendTriangles, 0);  // the three-texture triangles keep their passes
    const std::vector<BYTE> after =
        DrawFromAbove(device_, *paired, &frame_, &frameWidth_, &frameHeight_);
    ASSERT_EQ(before.size(), after.size());
    int largest = 0, mixed = 0;
    // Each pixel is 4 bytes. Only the first three, the colour channels, are compared.
    for (size_t i = 0; i < before.size(); i += 4) {
        for (size_t k = 0; k < 3; ++k) {
            largest = std::max(largest, std::abs(int(before[i + k]) - int(after[i + k])));
        }
        // A pixel with two channels lit lies where textures mix.
        mixed += (before[i] > 40) + (before[i + 1] > 40) + (before[i + 2] > 40) >= 2;
    }
    // A difference of at most 2 out of 255 per channel counts as the same picture.
    EXPECT_LE(largest, 2);
    // More than 100 mixed pixels show that the comparison covered blended areas, not only solid
    // bands.
    EXPECT_GT(mixed, 100);
    DWORD stage1After = 0;
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &stage1After);
    EXPECT_EQ(stage1After, stage1Before);
}

TEST_F(TerraDrawTest, ALargeGroundIsCutIntoPatchesAndDrawsOnlyThoseInView) {
    // 41 x 41 vertices, 10 units a cell: 3 x 3 patches of at most 16 cells a side.
    TerraPtr terra = LoadTerra(TerraBlock(kGround, 400, 400, 41, 41, [](int, int) {
        return GroundVertex{1, 0};
    }));
    ASSERT_EQ(terra->patches.size(), 9u);
    int cells = 0;
    for (const TerraPatch& patch : terra->patches) {
        EXPECT_LE(patch.w, kTerraBlockCells);
        EXPECT_LE(patch.h, kTerraBlockCells);
        cells += patch.w * patch.h;
    }
    // The patches must split all 40 x 40 cells without gap or overlap.
    EXPECT_EQ(cells, 40 * 40);
    D3DXMATRIX view, projection;
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 1.0f, 1.0f, 1000.0f);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    // Above the middle of the north-west patch, looking straight down.
    SetViewMatrix(&view, {-130, 40, 130}, {-130, 0, 130}, {0, 0, 1});
    device_->SetTransform(D3DTS_VIEW, &view);
    UpdateFrustum(device_, ViewFrustum);
    EXPECT_EQ(DrawnTriangles(*terra), 2 * 16 * 16);
    // High above the middle: every patch.
    SetViewMatrix(&view, {0, 900, 0}, {0, 0, 0}, {0, 0, 1});
    device_->SetTransform(D3DTS_VIEW, &view);
    UpdateFrustum(device_, ViewFrustum);
    EXPECT_EQ(DrawnTriangles(*terra), 2 * 40 * 40);
}

}  // namespace
