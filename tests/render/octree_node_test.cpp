/*
 * Checks that TNode_EMD_OctoTree sorts the mesh nodes of the global scene list into its root list
 * and its cells, and that Stop gives back their visibility and draw flag. It also checks that
 * TNode_EMD::Load reads a placement record that ends in a quoted mesh name. The octree test fills
 * gSceneManager.sceneObjects itself and calls Init, Start, Stop and Release in that order. At the
 * end it empties the list and deletes the nodes it made.
 */
#include "render/octree_node.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/emd_node.h"
#include "scene/scene_manager.h"
#include "scene/scene_reader.h"

namespace {

// A mesh node with a 2 x 2 x 2 box at the given place; no mesh needed.
TNode_EMD* PlacedNode(float x, float y, float z) {
    // Every bounds entry is 1 or -1, so the box reaches one unit from the position along each
    // axis.
    auto* node = new TNode_EMD;
    node->position = D3DXVECTOR3(x, y, z);
    const float box[6] = {1, -1, 1, -1, 1, -1};
    std::copy(box, box + 6, node->bounds);
    return node;
}

bool Contains(const std::vector<TNode*>& nodes, const TNode* node) {
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

// Counts how often the node appears in a cell and in all of that cell's children, so a node filed
// twice would show.
int CountInCells(const OctreeCell& cell, const TNode* node) {
    int found = Contains(cell.nodes, node) ? 1 : 0;
    for (const auto& child : cell.children) {
        if (child) found += CountInCells(*child, node);
    }
    return found;
}

TEST(TNode_EMD_OctoTree, SortsMeshNodesIntoCellsAndGivesThemBack) {
    // The tree reads its nodes from this global list, so the test replaces the list's contents.
    std::vector<TNode*>& objects = gSceneManager.sceneObjects.children;
    TNode_EMD* corner = PlacedNode(-40, -40, -40);
    TNode_EMD* farCorner = PlacedNode(40, 40, 40);
    TNode_EMD* inner = PlacedNode(-20, -20, -20);
    // Its box spans x -1..1, which crosses 0, the middle of the bounds.
    TNode_EMD* straddling = PlacedNode(0, -20, -20);  // across the middle in x
    TNode_EMD* hidden = PlacedNode(20, 20, 20);
    hidden->visible = false;
    TNode plain;  // not a mesh node: left alone
    objects = {corner, farCorner, inner, straddling, hidden, &plain};

    TNode_EMD_OctoTree tree;
    tree.Init();
    // The bounds come from the nodes: the farthest box edges are 40 + 1 = 41 and -41.
    tree.Start();
    EXPECT_TRUE(tree.active);
    EXPECT_FLOAT_EQ(tree.bounds[0], 41.0f);
    EXPECT_FLOAT_EQ(tree.bounds[1], -41.0f);
    // Boxes touching the outer bounds fit no cell strictly.
    EXPECT_TRUE(Contains(tree.rootNodes, corner));
    EXPECT_TRUE(Contains(tree.rootNodes, farCorner));
    EXPECT_TRUE(Contains(tree.rootNodes, straddling));
    int innerCount = 0;
    for (const auto& cell : tree.cells) innerCount += CountInCells(*cell, inner);
    // The inner box spans -21..-19 on each axis and fits inside a cell, where it must be listed
    // exactly once.
    EXPECT_EQ(innerCount, 1);
    // A node hidden before the start is listed nowhere.
    int hiddenCount = Contains(tree.rootNodes, hidden) ? 1 : 0;
    for (const auto& cell : tree.cells) hiddenCount += CountInCells(*cell, hidden);
    EXPECT_EQ(hiddenCount, 0);
    // Start marks the nodes it has filed as not visible, whether they went to the root or to a
    // cell. The plain node keeps its visibility.
    for (TNode* node : {static_cast<TNode*>(corner), static_cast<TNode*>(inner)}) {
        EXPECT_FALSE(node->visible);
    }
    EXPECT_TRUE(plain.visible);

    // Stop must set the draw flag back to true and make visible again the node that was hidden
    // before Start.
    corner->drawFlag = false;
    tree.Stop();
    EXPECT_FALSE(tree.active);
    EXPECT_TRUE(hidden->visible);
    EXPECT_TRUE(corner->drawFlag);
    tree.Release();
    objects.clear();
    for (TNode* node : {corner, farCorner, inner, straddling, hidden}) delete node;
}

TEST(TNode_EMD, ReadsItsPlacementAndQuotedMeshName) {
    TNode_EMD node;
    // Nine rotation values, the position, a scale, the quoted name, and then a token left for the
    // next reader.
    const std::string record = "0 0 1 0 1 0 -1 0 0  5 6 7  3 \"Old Barn.emd\" End";
    SceneReader in(record.data(), record.size());
    node.Load(in);
    EXPECT_FALSE(in.Failed());
    // The reader stops right after the closing quote, so the name with its space is read as one
    // field.
    EXPECT_EQ(in.Token(), "End");
    EXPECT_FLOAT_EQ(node.rotation._13, 1.0f);
    EXPECT_FLOAT_EQ(node.rotation._31, -1.0f);
    EXPECT_FLOAT_EQ(node.position.y, 6.0f);
    EXPECT_FLOAT_EQ(node.scale.z, 3.0f);
    // A scale of 3 gives a radius of 1.5.
    EXPECT_FLOAT_EQ(node.radius, 1.5f);
    EXPECT_STREQ(node.mesh.name, "Old Barn.emd");
    EXPECT_STREQ(node.mesh.folder, "Meshes/");
}

}  // namespace
