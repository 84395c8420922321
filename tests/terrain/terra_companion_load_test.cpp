// The road's and the decals' scene blocks: what they keep, and the data they
// refuse rather than draw wrongly or read past.

#include <gtest/gtest.h>

#include <string>

#include "scene/scene_reader.h"
#include "terra_fixtures.h"
#include "terrain/companions/terra_decal.h"
#include "terrain/companions/terra_road.h"

namespace {

// A flat ground of 5 x 5 vertices with no texture names, used only as something the nodes attach
// to.
TerraPtr FlatTerra() {
    return LoadTerra(TerraBlock({}, 40, 40, 5, 5, [](int, int) { return GroundVertex{0, 0}; }));
}

// One point per line, i at x and -i at z: Points(2) gives "0 0 0\n1 0 -1\n".
std::string Points(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i) + " 0 " + std::to_string(-i) + "\n";
    return text;
}

// A block holds a path count and then, for each path, a point count, a texture, two numbers (the
// second being the texture length), a closed flag and the points. Counts of 4 and 7 are 3k + 1 and
// are kept. Counts of 5 and 1 are refused, and so is 151, which exceeds the limit. A block cut
// short keeps the paths it read before the cut.
TEST(TerraRoad, KeepsWholeSegmentPathsAndRefusesOthers) {
    const struct {
        const char* what;
        std::string block;
        bool refused;
        int roads;
    } cases[] = {
        {"one segment", "1\n4 road.tga 3 10 0\n" + Points(4), false, 1},
        {"two paths, the second closed",
         "2\n4 road.tga 3 10 0\n" + Points(4) + "7 road.tga 3 10 1\n" + Points(7), false, 2},
        {"26 paths", "26\n", true, 0},
        {"a negative count", "-1\n", true, 0},
        {"151 points", "1\n151 road.tga 3 10 0\n" + Points(151), true, 0},
        {"5 points, not 3k + 1", "1\n5 road.tga 3 10 0\n" + Points(5), true, 0},
        {"a single point", "1\n1 road.tga 3 10 0\n" + Points(1), true, 0},
        {"a texture length of 0", "1\n4 road.tga 3 0 0\n" + Points(4), true, 0},
        {"a block cut short", "2\n4 road.tga 3 10 0\n" + Points(4) + "4 road.tga 3", true, 1},
    };
    TerraPtr terra = FlatTerra();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TNode_GFX_TerraRoad road;
        road.Attach(nullptr, terra.get());
        // Without a device there are no quad pictures, but the tiling stands: 5 x 5 vertices
        // give quads of 2 x 2 steps and a third column and row without cells.
        EXPECT_EQ(road.quadCols, 2);
        ASSERT_EQ(road.quads.size(), 9u);
        // Index 6 is the first quad of the third row, the row without cells.
        EXPECT_EQ(road.quads[6].w, 0);
        SceneReader in(c.block.data(), c.block.size());
        road.Load(in);
        // A refusal must both set the failure and leave a problem text. The text is printed if the
        // check fails.
        EXPECT_EQ(in.Failed() && !in.Problem().empty(), c.refused) << in.Problem();
        EXPECT_EQ(road.roadCount, c.roads);
        road.Release();
    }
}

TEST(TerraRoad, TexturesAreSizedByTheSwitch) {
    // Any switch value other than 1 or 2, such as 7, falls back to 256.
    EXPECT_EQ(RoadTextureSize(2), 1024);
    EXPECT_EQ(RoadTextureSize(1), 512);
    EXPECT_EQ(RoadTextureSize(0), 256);
    EXPECT_EQ(RoadTextureSize(7), 256);
}

// Each decal line gives a position, a width, a length, a number and a texture. A zero or negative
// size refuses the block, and a block cut short keeps only the decals read before the cut.
TEST(TerraDecal, KeepsDecalsWithASizeAndRefusesOthers) {
    const struct {
        const char* what;
        std::string block;
        bool refused;
        size_t decals;
    } cases[] = {
        {"two decals", "2\n0 0 4 8 30 a.tga\n5 5 2 2 0 b.tga\n", false, 2},
        {"a negative count", "-3\n", true, 0},
        {"a zero width", "1\n0 0 0 8 30 a.tga\n", true, 0},
        {"a negative length", "1\n0 0 4 -8 30 a.tga\n", true, 0},
        {"a block cut short", "3\n0 0 4 8 30 a.tga\n1 1", true, 1},
    };
    TerraPtr terra = FlatTerra();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TNode_GFX_TerraDecal decals;
        decals.Attach(nullptr, terra.get());
        SceneReader in(c.block.data(), c.block.size());
        decals.Load(in);
        EXPECT_EQ(in.Failed() && !in.Problem().empty(), c.refused) << in.Problem();
        EXPECT_EQ(decals.decals.size(), c.decals);
        decals.Release();
    }
}

}  // namespace
