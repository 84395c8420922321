#pragma once
// While the scene runs, takes over drawing every mesh node and skips whole
// regions of them outside the view.

#include <array>
#include <memory>
#include <vector>

#include "scene/node.h"

struct OctreeCell {
    float box[6] = {};  // max x, min x, max y, min y, max z, min z
    std::vector<TNode*> nodes;
    std::array<std::unique_ptr<OctreeCell>, 4> children;
};

class TNode_EMD_OctoTree : public TNode {
public:
    std::vector<TNode*> rootNodes;
    std::array<std::unique_ptr<OctreeCell>, 8> cells;
    int depthLimit = 4;
    int drawnCount = 0;
    bool active = false;

    TNode_EMD_OctoTree() = default;
    // Copies carry the settings, not the sorted cells.
    TNode_EMD_OctoTree(const TNode_EMD_OctoTree& other);
    TNode_EMD_OctoTree& operator=(const TNode_EMD_OctoTree&) = delete;

    void Init() override;
    void Render(IDirect3DDevice8* device) override;
    void Start() override;
    void Stop() override;
    void Release() override;
    const TNode_Desc* GetDesc() const override;

private:
    void BuildCells();
    void RenderCell(IDirect3DDevice8* device, OctreeCell& cell);
};

extern const NodeDesc<TNode_EMD_OctoTree> kOctoTreeDesc;

// Adds render/'s node types to the registry: "EMD", then "EMD_OctoTree".
void RegisterRenderNodeTypes();
