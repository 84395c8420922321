#pragma once
// One EMD mesh placed in the world: the static scenery of a track.

#include <vector>

#include "render/emd_mesh.h"
#include "render/mesh_cache.h"
#include "scene/node.h"

class TNode_EMD : public TNode {
public:
    MeshRef mesh = {};
    std::vector<EmdBox> objectBoxes;  // world boxes of the mesh's objects for this node

    void Init() override;
    void Save(FILE* out) override;
    void Load(SceneReader& in) override;
    void Render(IDirect3DDevice8* device) override;
    void Update(float milliseconds) override;
    void Release() override;
    const TNode_Desc* GetDesc() const override;

private:
    void KeepPlacementSound(float* height);
};

extern const NodeDesc<TNode_EMD> kEmdDesc;
