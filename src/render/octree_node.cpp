/*
 * Sorts the scene's visible mesh nodes into a tree of boxes over the combined extent of all mesh
 * nodes, and while active draws them itself, skipping any box outside the view frustum. Start
 * measures that extent and builds eight octants, each split in x and z to a fixed depth. It files
 * each node in the smallest cell that strictly contains it, then hides every mesh node from the
 * scene's own drawing; Stop shows them again. Render draws nothing until Start, and Release drops
 * the cells, which the next Start builds again.
 */
#include "render/octree_node.h"

#include <cstring>

#include "render/emd_node.h"
#include "render/view_frustum.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"

const NodeDesc<TNode_EMD_OctoTree> kOctoTreeDesc("EMD_OctoTree", "GeomObj");

namespace {

// Cells below the top level are split into quarters in x and z down to this depth.
constexpr int kDeepestLevel = 3;

bool IsMeshNode(const TNode* node) {
    const TNode_Desc* desc = node->GetDesc();
    return desc && std::strcmp(desc->TypeName(), "EMD") == 0;
}

// Shifts both the max and the min of each axis by the node's position, so the max, min order of
// bounds is kept.
void WorldBox(const TNode* node, float out[6]) {
    const float offsets[6] = {node->position.x, node->position.x, node->position.y,
                              node->position.y, node->position.z, node->position.z};
    for (int i = 0; i < 6; ++i) out[i] = node->bounds[i] + offsets[i];
}

// Touching counts as outside: with a cell spanning x 0 to 10, a box from x 0 to 5 fails, because 0
// is not above 0.
bool StrictlyContains(const float cell[6], const float box[6]) {
    for (int axis = 0; axis < 3; ++axis) {
        const float high = cell[axis * 2], low = cell[axis * 2 + 1];
        for (float value : {box[axis * 2], box[axis * 2 + 1]}) {
            if (!(value > low && value < high)) return false;
        }
    }
    return true;
}

// Bits 0, 1 and 2 of the index pick min (set) or max (clear) of x, y and z, so the eight indices
// give each corner once.
void BoxCorners(const float box[6], D3DXVECTOR3 corners[8]) {
    for (int i = 0; i < 8; ++i) {
        corners[i] = D3DXVECTOR3((i & 1) ? box[1] : box[0], (i & 2) ? box[3] : box[2],
                                 (i & 4) ? box[5] : box[4]);
    }
}

// Before the first frustum update every plane is zero, so no corner is ever behind one and any box
// passes.
bool InView(const float box[6]) {
    D3DXVECTOR3 corners[8];
    BoxCorners(box, corners);
    return BoxInFrustum(corners, ViewFrustum);
}

// Cells from depth 1 get four children until depth 3, so each octant holds 1 + 4 + 16 cells; y is
// never split. Bit 0 of q takes the upper x half and bit 1 the upper z half.
std::unique_ptr<OctreeCell> MakeCell(const float box[6], int depth) {
    auto cell = std::make_unique<OctreeCell>();
    std::memcpy(cell->box, box, sizeof cell->box);
    if (depth >= kDeepestLevel) return cell;
    const float midX = (box[0] + box[1]) * 0.5f, midZ = (box[4] + box[5]) * 0.5f;
    for (int q = 0; q < 4; ++q) {
        const float child[6] = {(q & 1) ? box[0] : midX, (q & 1) ? midX : box[1], box[2], box[3],
                                (q & 2) ? box[4] : midZ, (q & 2) ? midZ : box[5]};
        cell->children[q] = MakeCell(child, depth + 1);
    }
    return cell;
}

// A node goes to the first child that strictly contains it, else stays here, so a box straddling a
// split line stays in the parent.
void Place(OctreeCell& cell, TNode* node, const float box[6]) {
    for (auto& child : cell.children) {
        if (child && StrictlyContains(child->box, box)) {
            Place(*child, node, box);
            return;
        }
    }
    cell.nodes.push_back(node);
}

}  // namespace

TNode_EMD_OctoTree::TNode_EMD_OctoTree(const TNode_EMD_OctoTree& other)
    : TNode(other), depthLimit(other.depthLimit) {
    std::memcpy(bounds, other.bounds, sizeof bounds);
}

void TNode_EMD_OctoTree::Init() {
    position = D3DXVECTOR3(0, 0, 0);
    scale = D3DXVECTOR3(0, 0, 0);
    radius = 0.0f;
    depthLimit = 4;
    std::memset(bounds, 0, sizeof bounds);
    BuildCells();
    active = false;
    dirty = 2;
}

// Bit k of the octant picks the upper half on axis k: with x from -10 to 10, octant 1 covers x 0
// to 10. Assigning the new cells frees the old trees.
void TNode_EMD_OctoTree::BuildCells() {
    rootNodes.clear();
    const float* b = bounds;
    const float mid[3] = {(b[0] + b[1]) * 0.5f, (b[2] + b[3]) * 0.5f, (b[4] + b[5]) * 0.5f};
    for (int octant = 0; octant < 8; ++octant) {
        float box[6];
        for (int axis = 0; axis < 3; ++axis) {
            const bool upper = (octant >> axis) & 1;
            box[axis * 2] = upper ? b[axis * 2] : mid[axis];
            box[axis * 2 + 1] = upper ? mid[axis] : b[axis * 2 + 1];
        }
        cells[octant] = MakeCell(box, 1);
    }
}

void TNode_EMD_OctoTree::Start() {
    std::vector<TNode*>& objects = gSceneManager.sceneObjects.children;
    bool first = true;
    for (TNode* node : objects) {
        if (!IsMeshNode(node)) continue;
        float box[6];
        WorldBox(node, box);
        for (int axis = 0; axis < 3; ++axis) {
            float& high = bounds[axis * 2];
            float& low = bounds[axis * 2 + 1];
            // The first mesh node sets the extent outright, and hidden mesh nodes count too; with
            // no mesh nodes the previous bounds remain.
            if (first || box[axis * 2] > high) high = box[axis * 2];
            if (first || box[axis * 2 + 1] < low) low = box[axis * 2 + 1];
        }
        first = false;
    }
    BuildCells();
    for (TNode* node : objects) {
        if (!IsMeshNode(node) || !node->visible) continue;
        float box[6];
        WorldBox(node, box);
        bool placed = false;
        for (auto& cell : cells) {
            if (StrictlyContains(cell->box, box)) {
                Place(*cell, node, box);
                placed = true;
                break;
            }
        }
        // Because bounds is the union of all boxes, a node whose box reaches the outer extent
        // touches an octant face and is never strictly inside one, so it lands here.
        if (!placed) rootNodes.push_back(node);
    }
    // From now on the tree draws them; the scene still draws their companions.
    for (TNode* node : objects) {
        if (IsMeshNode(node)) node->visible = false;
    }
    active = true;
}

void TNode_EMD_OctoTree::Stop() {
    for (TNode* node : gSceneManager.sceneObjects.children) {
        if (!IsMeshNode(node)) continue;
        node->visible = true;
        node->drawFlag = true;
    }
    active = false;
}

void TNode_EMD_OctoTree::RenderCell(IDirect3DDevice8* device, OctreeCell& cell) {
    // Children lie inside their parent, so a culled cell skips its whole subtree.
    if (!InView(cell.box)) return;
    for (TNode* node : cell.nodes) {
        node->Render(device);
        ++drawnCount;
    }
    for (auto& child : cell.children) {
        if (child) RenderCell(device, *child);
    }
}

void TNode_EMD_OctoTree::Render(IDirect3DDevice8* device) {
    if (!active) return;
    // The count is reset before the whole-extent test, so it reads 0 when everything is out of
    // view.
    drawnCount = 0;
    if (!InView(bounds)) return;
    for (TNode* node : rootNodes) {
        node->Render(device);
        ++drawnCount;
    }
    for (auto& cell : cells) {
        if (cell) RenderCell(device, *cell);
    }
}

void TNode_EMD_OctoTree::Release() {
    rootNodes.clear();
    // The tree holds the scene's node pointers without deleting them; clearing only forgets them.
    for (auto& cell : cells) cell.reset();
}

const TNode_Desc* TNode_EMD_OctoTree::GetDesc() const {
    return &kOctoTreeDesc;
}

void RegisterRenderNodeTypes() {
    RegisterNodeDesc(&kEmdDesc);
    RegisterNodeDesc(&kOctoTreeDesc);
}
