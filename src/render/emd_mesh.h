#pragma once
// A loaded EMD mesh: its materials, objects and buffers, the placement shared
// by every node that draws it, and its two-pass, frustum-culled drawing.
// Because one mesh serves many nodes, a node sets the transform it needs
// right before it draws; between draws the transform belongs to nobody.

#include <cstdint>
#include <vector>

#include "render/emd_file.h"
#include "render/texture_cache.h"

struct EmdMaterial {
    TextureRef texture1;
    TextureRef texture2;
    int clampU = 0;  // 1 = clamp, anything else wraps
    int clampV = 0;
    D3DMATERIAL8 material = {};  // kept, never set on the device
};

struct EmdFaceGroup {
    int faceCount = 0;
    int indexBuffer = -1;  // BufferPool handle
    bool alpha = false;
    int materialIndex = -1;
};

struct EmdObject {
    char name[64] = {};
    int vertexCount = 0;    // welded
    int vertexBuffer = -1;  // BufferPool handle
    std::vector<EmdFaceGroup> groups;
    bool hasVertices = false;  // the file lists vertices (bounds are valid)
    float radius = 0.0f;
    D3DXVECTOR3 max, min, centre;
};

// An axis-aligned world box as eight corners: max, min, then the other six.
struct EmdBox {
    D3DXVECTOR3 corners[8];
};
static_assert(sizeof(EmdBox) == 96, "a box is eight corners");

class EmdMesh {
public:
    std::vector<EmdObject> objects;
    std::vector<EmdMaterial> materials;
    std::vector<EmdTag> tags;
    bool alphaMesh = false;
    D3DXVECTOR3 position;
    D3DXVECTOR3 angles;
    D3DXMATRIX rotation = Identity();
    D3DXMATRIX model = Identity();
    D3DXMATRIX world = Identity();
    // Per-object world boxes supplied by the drawing node; used when
    // recomputeBoxes is off. Must hold one box per object.
    const EmdBox* objectBoxes = nullptr;
    int alphaRef = 0;
    uint16_t trianglesDrawn = 0;
    uint8_t rotationOrder = 0;
    bool cull = true;
    bool blendOpaque = false;
    float halfExtents[6] = {};  // +x, +y, +z, -x, -y, -z
    D3DXVECTOR3 boundsMax, boundsMin;
    D3DXVECTOR3 scale = {1.0f, 1.0f, 1.0f};
    float radiusRatio = 1.0f;
    bool useMaterials = true;
    bool recomputeBoxes = true;

    // Takes over a parsed file: buffers through the BufferPool, bounds and the
    // centring transform. Texture names are set; loading them is the cache's job.
    void Create(const EmdFile& file);

    void SetPosition(float x, float y, float z);
    void SetRotation(const D3DXMATRIX& matrix);
    // Degrees, combined in rotationOrder.
    void SetAngles(float ax, float ay, float az);
    void SetScale(float sx, float sy, float sz);
    // Uniform scale that makes the mesh h units tall.
    void SetHeight(float h);

    void Render(IDirect3DDevice8* device);
    // One box per object into out (objects.size() entries).
    void ComputeObjectBoxes(EmdBox* out) const;
    // Textures unloaded, buffers released, lists emptied.
    void Release();

    static D3DXMATRIX Identity();

private:
    void UpdateModel();
    void UpdateWorld();
    EmdBox ObjectBox(const EmdObject& object) const;
    // Binds a group's material when it differs from the one bound last.
    void BindMaterial(IDirect3DDevice8* device, int materialIndex);

    int boundMaterial_ = kNoneBound;
    bool clampedU_ = false;
    bool clampedV_ = false;
    static constexpr int kNoneBound = -2;
};
