/*
 * Gives a scenery node a collision shape made of boxes, spheres and cylinders, which is handed to
 * the race simulator when the race starts. Load reads and checks the parts, Update rescales them
 * with the owner, and StartOn builds either an immovable animated body or a loose rigid body from
 * them. For a loose body the owner is hidden; Render instead poses it from the body and draws it
 * until Stop restores the pose saved at start.
 */
#include "physics/physics_node.h"

#include <cmath>
#include <string>

#include "render/mesh_cache.h"
#include "scene/node_registry.h"
#include "scene/scene_reader.h"

PhysSimulator* gRaceSimulator = nullptr;
const TNode_GFX_Physics_Desc kPhysicsDesc;

namespace {

PhysV3 ToPhys(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}

PhysM3 RotationOf(const D3DXMATRIX& m) {
    PhysM3 r;
    for (int i = 0; i < 3; ++i) r.axis[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
    return r;
}

bool Sane(float v, float limit) {
    return std::isfinite(v) && std::fabs(v) <= limit;
}

// The shape type decides how size is read; only the offset goes into the geometry's transform.
void ShapeGeometry(PhysGeometry* geometry, const PhysicsPrimitive& p) {
    switch (p.type) {
        case 0:
            geometry->SetBoxSize(p.size.x, p.size.y, p.size.z);
            break;
        case 1:
            geometry->SetSphereDiameter(p.size.x);
            break;
        case 2:
            geometry->SetCylinder(p.size.x, p.size.y);
            break;
        default:
            break;  // no shape: collides with nothing
    }
    PhysT3 t;
    t.pos = ToPhys(p.offset);
    geometry->SetTransform(t);
}

}  // namespace

TNode_GFX* TNode_GFX_Physics_Desc::Clone(const TNode_GFX& gfx) const {
    auto* copy = new TNode_GFX_Physics(static_cast<const TNode_GFX_Physics&>(gfx));
    // A clone never shares the original's simulated body.
    copy->body = nullptr;
    // Clearing bodyActive too keeps the clone's Render and Stop idle until the clone itself is
    // started.
    copy->bodyActive = false;
    return copy;
}

void TNode_GFX_Physics_Desc::Copy(const TNode_GFX& source, TNode_GFX* target) const {
    // Only acts between two companions of this descriptor, so the static casts below are of the
    // right type.
    if (!target || target->GetDesc() != this || source.GetDesc() != this) return;
    static_cast<TNode_GFX_Physics*>(target)->CopyFrom(
        static_cast<const TNode_GFX_Physics&>(source));
}

const TNode_GFX_Desc* TNode_GFX_Physics::GetDesc() const {
    return &kPhysicsDesc;
}

// The live body, its active flag and the saved pose stay with the target.
void TNode_GFX_Physics::CopyFrom(const TNode_GFX_Physics& other) {
    primitives = other.primitives;
    mass = other.mass;
    bodyKind = other.bodyKind;
    scaleRef = other.scaleRef;
}

// Resets to one box at the origin sized to the owner's scale, a fixed body of mass 1, and a
// reference scale for Update.
void TNode_GFX_Physics::Attach(IDirect3DDevice8* device, TNode* node) {
    TNode_GFX::Attach(device, node);
    const float scale = node ? node->scale.x : 1.0f;
    primitives.assign(1, PhysicsPrimitive{});
    if (node) primitives[0].size = node->scale;
    mass = 1.0f;
    bodyKind = 0;
    scaleRef = scale;
    body = nullptr;
    bodyActive = false;
    // The shapes' stand-in meshes, for the scene editor; the race never draws them.
    gMeshCache.Load("Cube.emd", "Meshes/");
    gMeshCache.Load("Sphere.emd", "Meshes/");
    gMeshCache.Load("cylinder.EMD", "Meshes/");
}

void TNode_GFX_Physics::Load(SceneReader& in) {
    // Every failure leaves primitives empty; a failed read returns without Reject, while the range
    // checks call it.
    primitives.clear();
    if (owner) scaleRef = owner->scale.x;
    int count = 0;
    if (!in.Int(&count)) return;
    if (count < 0 || count > kMaxPhysicsPrimitives) {
        in.Reject("a physics shape lists " + std::to_string(count) + " parts (0 to " +
                  std::to_string(kMaxPhysicsPrimitives) + " allowed)");
        return;
    }
    primitives.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        PhysicsPrimitive p;
        if (!in.Float(&p.offset.x) || !in.Float(&p.offset.y) || !in.Float(&p.offset.z) ||
            !in.Float(&p.size.x) || !in.Float(&p.size.y) || !in.Float(&p.size.z) ||
            !in.Int(&p.type)) {
            primitives.clear();
            return;
        }
        const float* values[] = {&p.offset.x, &p.offset.y, &p.offset.z};
        for (const float* v : values) {
            if (!Sane(*v, kMaxPhysicsExtent)) {
                in.Reject("a physics shape part lies out of reach");
                primitives.clear();
                return;
            }
        }
        const float sizes[] = {p.size.x, p.size.y, p.size.z};
        for (float v : sizes) {
            if (!Sane(v, kMaxPhysicsExtent) || v < 0) {
                in.Reject("a physics shape part has a negative or unusable size");
                primitives.clear();
                return;
            }
        }
        primitives.push_back(p);
    }
    // If mass or kind fails to read or is refused, mass and bodyKind keep their earlier values.
    float readMass = 1.0f;
    int kind = 0;
    if (!in.Float(&readMass) || !in.Int(&kind)) return;
    if (kind != 0 && kind != 1) {
        in.Reject("a physics body kind must be 0 (fixed) or 1 (loose), not " +
                  std::to_string(kind));
        return;
    }
    // A loose body needs a positive mass; a fixed one never reads it.
    if (!std::isfinite(readMass) || (kind == 1 && !(readMass > 0.0f && readMass <= 1e7f))) {
        in.Reject("a loose physics body needs a positive mass");
        return;
    }
    mass = readMass;
    bodyKind = kind;
}

void TNode_GFX_Physics::Update(float) {
    // Sizes follow the owner's x scale: with reference 2 and scale 3 the ratio is 1.5, so a box 4
    // wide becomes 6, and 3 becomes the new reference.
    if (!owner || owner->dirty <= 0) return;
    const float scale = owner->scale.x;
    // A zero reference cannot give a ratio; the sizes are then left as they are.
    if (scaleRef != 0.0f && std::isfinite(scale)) {
        const float ratio = scale / scaleRef;
        for (PhysicsPrimitive& p : primitives) p.size = p.size * ratio;
    }
    scaleRef = scale;
}

void TNode_GFX_Physics::Start() {
    StartOn(gRaceSimulator);
}

void TNode_GFX_Physics::StartOn(PhysSimulator* sim) {
    if (!sim || !owner) return;
    const PhysV3 pos = ToPhys(owner->position);
    const PhysM3 rot = RotationOf(owner->rotation);
    // A fixed body is not kept and bodyActive stays false, so the owner is drawn the usual way and
    // Stop leaves it alone.
    if (bodyKind == 0) {
        PhysAnimatedBody* fixed = sim->CreateAnimatedBody();
        for (const PhysicsPrimitive& p : primitives) ShapeGeometry(fixed->AddGeometry(), p);
        fixed->UpdateBoundingInfo();
        fixed->SetPos(pos);
        fixed->SetRotation(rot);
        fixed->SetCollisionID(kSceneryCollisionId);
        return;
    }
    body = sim->CreateRigidBody();
    for (const PhysicsPrimitive& p : primitives) ShapeGeometry(body->AddGeometry(), p);
    body->UpdateBoundingInfo();
    // The inertia is that of a cube whose side is the reference scale, whatever the parts are.
    body->SetInertiaTensor(PhysBoxInertiaTensor(scaleRef, scaleRef, scaleRef, mass));
    body->SetMass(mass > 0.0f ? mass : 1.0f);
    body->SetPos(pos);
    body->SetCollisionID(kSceneryCollisionId);
    body->SetRotation(rot);
    // Saved before the owner is hidden, so Stop can restore it.
    savedPos = owner->position;
    savedMatrix = owner->rotation;
    owner->visible = false;
    bodyActive = true;
}

void TNode_GFX_Physics::PlaceOwnerFromBody() {
    if (!bodyActive || !body || !owner) return;
    const PhysT3 t = body->GetTransform();
    // The owner sits at the body's position plus the first part's offset turned by the body's
    // rotation; with no parts, plus nothing.
    const PhysV3 offset = primitives.empty() ? PhysV3{} : ToPhys(primitives[0].offset);
    const PhysV3 p = t.pos + t.rot * offset;
    owner->position = D3DXVECTOR3(p.x, p.y, p.z);
    D3DXMatrixIdentity(&owner->rotation);
    for (int i = 0; i < 3; ++i) {
        owner->rotation.m[i][0] = t.rot.axis[i].x;
        owner->rotation.m[i][1] = t.rot.axis[i].y;
        owner->rotation.m[i][2] = t.rot.axis[i].z;
    }
    owner->dirty = 2;
}

void TNode_GFX_Physics::Render(IDirect3DDevice8* device) {
    if (!bodyActive || !owner) return;
    PlaceOwnerFromBody();
    owner->Render(device);
}

void TNode_GFX_Physics::Stop() {
    if (!bodyActive || !owner) return;
    owner->position = savedPos;
    owner->visible = true;
    owner->rotation = savedMatrix;
    owner->dirty = 2;
    owner->Update(0.0f);
    bodyActive = false;
    // The body itself goes with the simulator.
    body = nullptr;
}

void TNode_GFX_Physics::Release() {
    primitives.clear();
}

void RegisterPhysicsNodeTypes() {
    RegisterGfxDesc(&kPhysicsDesc);
}
