#include "render/emd_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/system.h"
#include "scene/scene_manager.h"
#include "scene/scene_reader.h"

const NodeDesc<TNode_EMD> kEmdDesc("EMD", "GeomObj");

namespace {

constexpr size_t kMeshNameLength = 127;

// A mesh node of this name is the sky: it is drawn centred on the eye, so that
// every view, wherever it stands, meets the sky inside the far plane.
constexpr char kSkyName[] = "Sky";

D3DXVECTOR3 EyeOf(IDirect3DDevice8* device) {
    D3DXMATRIX view, inverse;
    device->GetTransform(D3DTS_VIEW, &view);
    if (!D3DXMatrixInverse(&inverse, nullptr, &view)) return D3DXVECTOR3(0, 0, 0);
    return D3DXVECTOR3(inverse._41, inverse._42, inverse._43);
}

// The box of the mesh's half extents turned by the node's rotation, not moved.
void RotatedBounds(const EmdMesh& mesh, const D3DXMATRIX& rotation, float bounds[6]) {
    const float* h = mesh.halfExtents;  // +x, +y, +z, -x, -y, -z
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 corner((i & 1) ? h[0] : h[3], (i & 2) ? h[1] : h[4],
                                 (i & 4) ? h[2] : h[5]);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &corner, &rotation);
        const float values[3] = {turned.x, turned.y, turned.z};
        for (int axis = 0; axis < 3; ++axis) {
            float& high = bounds[axis * 2];
            float& low = bounds[axis * 2 + 1];
            if (first || values[axis] > high) high = values[axis];
            if (first || values[axis] < low) low = values[axis];
        }
        first = false;
    }
}

}  // namespace

void TNode_EMD::Init() {
    position = D3DXVECTOR3(0, 0, 0);
    scale = D3DXVECTOR3(5.0f, 5.0f, 5.0f);
    radius = 2.5f;
    objectBoxes.clear();
    mesh = gMeshCache.Load("Sphere.EMD", "Meshes/", nullptr);
    dirty = 2;
}

// A placement that reads but makes no sense (a rotation that flattens the
// mesh to nothing, an object far beyond any terrain, a size of zero or of
// millions) would draw nothing or break culling and physics: warned, and the
// part at fault made neutral.
void TNode_EMD::KeepPlacementSound(float* height) {
    const float det =
        rotation.m[0][0] *
            (rotation.m[1][1] * rotation.m[2][2] - rotation.m[1][2] * rotation.m[2][1]) -
        rotation.m[0][1] *
            (rotation.m[1][0] * rotation.m[2][2] - rotation.m[1][2] * rotation.m[2][0]) +
        rotation.m[0][2] *
            (rotation.m[1][0] * rotation.m[2][1] - rotation.m[1][1] * rotation.m[2][0]);
    auto warn = [&](const std::string& problem) {
        const std::string text = "Object " + std::string(name) + ": " + problem;
        MessageBoxA(nullptr, text.c_str(), "Warning!", MB_ICONWARNING);
    };
    if (!(std::fabs(det) > 1e-6f) || !(std::fabs(det) < 1e12f)) {
        warn("its rotation matrix is degenerate; it is drawn unturned");
        const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) rotation.m[row][col] = identity.m[row][col];
        }
    }
    constexpr float kFarthest = 1.0e6f;  // no terrain reaches further
    if (!(std::fabs(position.x) <= kFarthest && std::fabs(position.y) <= kFarthest &&
          std::fabs(position.z) <= kFarthest)) {
        warn("it lies beyond any terrain; it is placed at the origin");
        position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    if (!(*height > 0.0f && *height <= kFarthest)) {
        warn("its height " + std::to_string(*height) + " is not a size; it is drawn 1 unit high");
        *height = 1.0f;
    }
}

void TNode_EMD::Save(FILE* out) {
    for (int row = 0; row < 3; ++row) {
        std::fprintf(out, "%g %g %g\n", rotation.m[row][0], rotation.m[row][1], rotation.m[row][2]);
    }
    std::fprintf(out, "%g %g %g\n%g\n\"%s\"\n\n", position.x, position.y, position.z, scale.x,
                 mesh.name);
}

void TNode_EMD::Load(SceneReader& in) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) in.Float(&rotation.m[row][col]);
    }
    in.Float(&position.x);
    in.Float(&position.y);
    in.Float(&position.z);
    float height = scale.x;
    in.Float(&height);
    if (!in.Failed()) KeepPlacementSound(&height);
    scale = D3DXVECTOR3(height, height, height);
    radius = height * 0.5f;
    std::string name;
    if (!in.Quoted(&name, kMeshNameLength)) return;
    mesh = gMeshCache.Load(name.c_str(), "Meshes/", nullptr);
}

void TNode_EMD::Update(float) {
    if (dirty < 1) return;
    --dirty;
    EmdMesh* loaded = gMeshCache.GetMesh(mesh.index);
    if (!loaded) return;
    loaded->SetHeight(scale.x);
    loaded->SetRotation(rotation);
    loaded->SetPosition(position.x, position.y, position.z);
    world = loaded->world;
    RotatedBounds(*loaded, rotation, bounds);
    const float dx = bounds[0] - bounds[1], dy = bounds[2] - bounds[3], dz = bounds[4] - bounds[5];
    radius = 0.35f * std::sqrt(dx * dx + dy * dy + dz * dz);
    objectBoxes.resize(loaded->objects.size());
    if (!objectBoxes.empty()) loaded->ComputeObjectBoxes(objectBoxes.data());
}

void TNode_EMD::Render(IDirect3DDevice8* device) {
    EmdMesh* loaded = gMeshCache.GetMesh(mesh.index);
    if (!loaded || loaded->objects.empty()) return;
    // Meshes are shared: this node's transform and boxes go in right before drawing.
    const bool haveBoxes = objectBoxes.size() == loaded->objects.size();
    loaded->alphaRef = 100;
    loaded->recomputeBoxes = !haveBoxes;
    loaded->cull = drawFlag;
    loaded->objectBoxes = haveBoxes ? objectBoxes.data() : nullptr;
    loaded->world = world;
    if (std::strcmp(name, kSkyName) == 0) {
        const D3DXVECTOR3 eye = EyeOf(device);
        loaded->world._41 += eye.x - position.x;
        loaded->world._42 += eye.y - position.y;
        loaded->world._43 += eye.z - position.z;
        loaded->cull = false;  // it surrounds the eye
        // The sky shines by itself: the sun does not shade it.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        loaded->Render(device);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
    } else {
        loaded->Render(device);
    }
    loaded->cull = true;
    loaded->recomputeBoxes = true;
    loaded->objectBoxes = nullptr;
    gSceneManager.AddTriangles(loaded->trianglesDrawn);
}

void TNode_EMD::Release() {
    objectBoxes.clear();
    gMeshCache.Unload(mesh);
}

const TNode_Desc* TNode_EMD::GetDesc() const {
    return &kEmdDesc;
}
