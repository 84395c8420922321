#pragma once
// The collision shape of a scenery object (an EMD node) for the race's physics:
// a few boxes, spheres and cylinders handed to the simulator when the race
// starts, either as an immovable obstacle or as a loose body that this
// companion then draws its owner from.

#include <vector>

#include "platform/physics.h"
#include "scene/node.h"

struct PhysicsPrimitive {
    D3DXVECTOR3 offset = {0, 0, 0};  // centre relative to the body, owner frame
    // box: full sizes; sphere: x is the diameter; cylinder: x diameter, y height
    D3DXVECTOR3 size = {0, 0, 0};
    int type = 0;  // 0 box, 1 sphere, 2 cylinder
};

// Records beyond these are refused: a shape of more parts than any object
// needs, or sizes no track uses, are a broken file rather than a design.
constexpr int kMaxPhysicsPrimitives = 64;
constexpr float kMaxPhysicsExtent = 100000.0f;

constexpr int kSceneryCollisionId = 1;  // physics objects of the scene

// The race's simulator (null when no race runs); the physics companions and the
// cars add their bodies to it at start.
extern PhysSimulator* gRaceSimulator;

class TNode_GFX_Physics : public TNode_GFX {
public:
    D3DXVECTOR3 savedPos = {0, 0, 0};
    float scaleRef = 1.0f;
    int bodyKind = 0;  // 0 animated (immovable), 1 rigid (loose)
    std::vector<PhysicsPrimitive> primitives;
    float mass = 1.0f;
    D3DXMATRIX savedMatrix;
    PhysRigidBody* body = nullptr;
    bool bodyActive = false;

    void Load(SceneReader& in) override;
    void Attach(IDirect3DDevice8* device, TNode* node) override;
    void Update(float milliseconds) override;
    void Render(IDirect3DDevice8* device) override;
    void Start() override;
    void Stop() override;
    void Release() override;
    const TNode_GFX_Desc* GetDesc() const override;

    // Adds the body to the simulator (null: nothing happens).
    void StartOn(PhysSimulator* sim);
    // Moves the owner to where the simulator has the body.
    void PlaceOwnerFromBody();

    // Copies the shape and body settings (the descriptor's copy hook).
    void CopyFrom(const TNode_GFX_Physics& other);
};

class TNode_GFX_Physics_Desc final : public TNode_GFX_Desc {
public:
    const char* TypeName() const override { return "TokamakPhysics"; }
    const char* OwnerTypeName() const override { return "EMD"; }
    TNode_GFX* Create() const override { return new TNode_GFX_Physics; }
    TNode_GFX* Clone(const TNode_GFX& gfx) const override;
    void Copy(const TNode_GFX& source, TNode_GFX* target) const override;
};

extern const TNode_GFX_Physics_Desc kPhysicsDesc;

// Adds physics/'s companion type to the registry: "Physics".
void RegisterPhysicsNodeTypes();
