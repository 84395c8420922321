// The physics companion of scenery objects: its scene record, its bodies on
// the race's simulator and the owner it moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/app.h"
#include "physics/physics_node.h"
#include "platform/system.h"
#include "scene/node_registry.h"
#include "scene/scene_reader.h"
#include "support/physics_fixture.h"

namespace {

// An owner node with a physics companion attached, its scale uniform and its rotation the
// identity; the default scale 2 lets scaleRef checks tell it apart from 1.
struct Companion {
    TNode owner;
    TNode_GFX_Physics gfx;

    explicit Companion(float scale = 2.0f, D3DXVECTOR3 pos = {0, 0, 0}) {
        // Dialogs are switched off so load failures open no message boxes.
        SetDialogsEnabled(false);
        owner.scale = D3DXVECTOR3(scale, scale, scale);
        owner.position = pos;
        D3DXMatrixIdentity(&owner.rotation);
        gfx.Attach(nullptr, &owner);
    }
    bool Load(const std::string& text) {
        SceneReader in(text.data(), text.size());
        gfx.Load(in);
        // A load is good only if the reader recorded no failure; the companion's own fields are
        // checked separately.
        return !in.Failed();
    }
};

// A record is a part count, then per part an offset, a size and a shape type, then the mass and
// the body kind. "0 0.5 0 1 2 3 0" gives a part at offset y 0.5, of size 1 x 2 x 3 and type 0. A
// negative count, a count of 65 or more, a non-number, or an out-of-range offset or size fails and
// leaves no parts. A bad mass or kind fails after the parts, which stay, while mass and kind keep
// 1 and 0. A zero mass passes with kind 0, an unknown shape type is kept, and scaleRef stays at
// the owner's 2 throughout.
TEST(PhysicsCompanion, ReadsItsRecordAndRefusesHostileOnes) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        size_t primitives;
        float mass;
        int kind;
    };
    const Case cases[] = {
        {"two parts, loose", "2\n0 0.5 0 1 2 3 0\n1 0 0 2 0 0 1\n5.5\n1\n", true, 2, 5.5f, 1},
        {"one cylinder, fixed", "1\n0 0 0 2 4 0 2\n1\n0\n", true, 1, 1, 0},
        {"no parts", "0\n1\n0\n", true, 0, 1, 0},
        {"fixed body ignores a zero mass", "1\n0 0 0 1 1 1 0\n0\n0\n", true, 1, 0, 0},
        {"unknown shape type kept shapeless", "1\n0 0 0 1 1 1 7\n1\n0\n", true, 1, 1, 0},
        {"negative count", "-1\n1\n0\n", false, 0, 1, 0},
        {"absurd count", "100000000\n", false, 0, 1, 0},
        {"count past the limit", "65\n", false, 0, 1, 0},
        {"not a number", "1\n0 zero 0 1 1 1 0\n1\n0\n", false, 0, 1, 0},
        {"overflowing size", "1\n0 0 0 1e39 1 1 0\n1\n0\n", false, 0, 1, 0},
        {"size out of reach", "1\n0 0 0 1e6 1 1 0\n1\n0\n", false, 0, 1, 0},
        {"negative size", "1\n0 0 0 -1 1 1 0\n1\n0\n", false, 0, 1, 0},
        {"offset out of reach", "1\n2e5 0 0 1 1 1 0\n1\n0\n", false, 0, 1, 0},
        {"unknown body kind", "1\n0 0 0 1 1 1 0\n1\n2\n", false, 1, 1, 0},
        {"loose body without mass", "1\n0 0 0 1 1 1 0\n0\n1\n", false, 1, 1, 0},
        {"loose body with negative mass", "1\n0 0 0 1 1 1 0\n-3\n1\n", false, 1, 1, 0},
        {"truncated part", "2\n0 0 0 1 1 1 0\n0 0\n", false, 0, 1, 0},
        {"truncated before the kind", "1\n0 0 0 1 1 1 0\n1\n", false, 1, 1, 0},
        {"empty", "", false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Companion node;
        EXPECT_EQ(node.Load(c.text), c.ok);
        EXPECT_EQ(node.gfx.primitives.size(), c.primitives);
        EXPECT_FLOAT_EQ(node.gfx.mass, c.mass);
        EXPECT_EQ(node.gfx.bodyKind, c.kind);
        EXPECT_FLOAT_EQ(node.gfx.scaleRef, 2.0f);
    }
    Companion node;
    ASSERT_TRUE(node.Load("2\n0 0.5 0 1 2 3 0\n1 0 0 2 0 0 1\n5.5\n1\n"));
    EXPECT_FLOAT_EQ(node.gfx.primitives[0].offset.y, 0.5f);
    EXPECT_FLOAT_EQ(node.gfx.primitives[0].size.z, 3.0f);
    EXPECT_EQ(node.gfx.primitives[1].type, 1);
}

// Attach alone gives one type-0 box of the owner's size, 3 here, at zero offset. It has mass 1,
// kind 0, no active body and scaleRef set to the owner's scale.
TEST(PhysicsCompanion, AttachesWithOneBoxTheOwnersSize) {
    Companion node(3.0f);
    ASSERT_EQ(node.gfx.primitives.size(), 1u);
    EXPECT_FLOAT_EQ(node.gfx.primitives[0].size.x, 3.0f);
    EXPECT_FLOAT_EQ(node.gfx.primitives[0].size.y, 3.0f);
    EXPECT_FLOAT_EQ(node.gfx.primitives[0].offset.x, 0.0f);
    EXPECT_EQ(node.gfx.primitives[0].type, 0);
    EXPECT_FLOAT_EQ(node.gfx.mass, 1.0f);
    EXPECT_EQ(node.gfx.bodyKind, 0);
    EXPECT_FLOAT_EQ(node.gfx.scaleRef, 3.0f);
    EXPECT_FALSE(node.gfx.bodyActive);
    // Registered for EMD owners under the scene files' name.
    RegisterNodeTypes();
    // After registration the scene files' name resolves to kPhysicsDesc, whose owner type is EMD.
    const TNode_GFX_Desc* desc = FindGfxDesc("TokamakPhysics");
    ASSERT_EQ(desc, &kPhysicsDesc);
    EXPECT_STREQ(desc->OwnerTypeName(), "EMD");
}

// Sizes follow the owner's scale in proportion, but only when the owner is marked dirty, and
// offsets never change. Size y 2 loaded at scale 2 becomes 4 at scale 4. It stays 4 when scale 8
// arrives with dirty 0, and becomes 1 at scale 1.
TEST(PhysicsCompanion, FollowsTheOwnersScaleButNotItsOffsets) {
    Companion node(2.0f);
    ASSERT_TRUE(node.Load("1\n0 0.5 0 1 2 3 0\n1\n0\n"));
    struct Step {
        float scale;
        int dirty;
        float sizeY;
    };
    const Step steps[] = {{4.0f, 2, 4.0f}, {8.0f, 0, 4.0f}, {1.0f, 1, 1.0f}};
    for (const Step& s : steps) {
        node.owner.scale = D3DXVECTOR3(s.scale, s.scale, s.scale);
        node.owner.dirty = s.dirty;
        node.gfx.Update(16.0f);
        EXPECT_FLOAT_EQ(node.gfx.primitives[0].size.y, s.sizeY);
        EXPECT_FLOAT_EQ(node.gfx.primitives[0].offset.y, 0.5f);
    }
}

// The block is 1.5 high around the owner's y 0.75, so its top is at 1.5. A unit box dropped from y
// 4 rests there with its centre at 2.0 under either impulse response. With the pair ignored, it
// falls through to the ground and rests at 0.5. Only the callback response reports, naming the
// obstacle's id 1.
TEST(PhysicsCompanion, FixedObstacleStopsBodiesByTheCollisionTable) {
    // A 4 x 1 x 4 block on the ground; a box with a car's collision id drops on it.
    struct Case {
        PhysResponse response;
        float restY;  // of the falling box's centre
        bool reported;
    };
    const Case cases[] = {
        {PHYS_RESPONSE_IMPULSE_CALLBACK, 2.0f, true},
        {PHYS_RESPONSE_IMPULSE, 2.0f, false},
        {PHYS_RESPONSE_IGNORE, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        auto sim = MakeSimulator();
        TestTerrain terrain(9, 9, 2.0f, 2.0f, 0.0f, false);
        ASSERT_TRUE(terrain.Install(*sim, true));
        Companion node(1.0f, {0, 0.75f, 0});
        ASSERT_TRUE(node.Load("1\n0 0 0 4 1.5 4 0\n1\n0\n"));
        // StartOn with kind 0 leaves bodyActive false and the owner drawn where it was placed.
        node.gfx.StartOn(sim.get());
        EXPECT_FALSE(node.gfx.bodyActive);
        EXPECT_TRUE(node.owner.visible);

        int reports = 0;
        int otherId = -1;
        struct Log {
            int* reports;
            int* otherId;
        } log{&reports, &otherId};
        // The callback counts reports and keeps the id of whichever side is not the box's 15.
        sim->SetCollisionCallback(
            [](const PhysCollisionInfo& info, void* user) {
                auto* l = static_cast<Log*>(user);
                ++*l->reports;
                *l->otherId = info.collisionIdA == 15 ? info.collisionIdB : info.collisionIdA;
            },
            &log);
        // The table entry for ids 15 and 1 decides whether the box is stopped and whether contacts
        // are reported.
        sim->SetCollisionResponse(15, 1, c.response);
        PhysRigidBody* box = AddBox(*sim, {1, 1, 1}, 1, {0.3f, 4, -0.2f});
        box->SetCollisionID(15);
        sim->Advance(3.0f);
        EXPECT_NEAR(box->GetPos().y, c.restY, 0.03f);
        EXPECT_EQ(reports > 0, c.reported);
        if (c.reported) {
            EXPECT_EQ(otherId, 1);
        }
        // The obstacle never moves and the scene keeps drawing its owner.
        EXPECT_FLOAT_EQ(node.owner.position.y, 0.75f);
        EXPECT_TRUE(node.owner.visible);
    }
}

// A loose body takes the owner's position and rotation and hides the owner. PlaceOwnerFromBody
// puts the owner at the body's position plus the part offset turned by the body's rotation. Stop
// restores the placement from before the start.
TEST(PhysicsCompanion, LooseObjectIsDrawnWhereItsBodyIsAndReturnsAtStop) {
    auto sim = MakeSimulator();
    TestTerrain terrain(9, 9, 2.0f, 2.0f, 0.0f, false);
    ASSERT_TRUE(terrain.Install(*sim, true));
    Companion node(1.0f, {1, 3, -1});
    D3DXMatrixRotationY(&node.owner.rotation, 0.5f);
    const D3DXMATRIX placed = node.owner.rotation;
    // A crate whose box sits half a unit above the body's centre.
    ASSERT_TRUE(node.Load("1\n0 0.5 0 1 1 1 0\n2\n1\n"));
    node.gfx.StartOn(sim.get());
    ASSERT_TRUE(node.gfx.bodyActive);
    ASSERT_NE(node.gfx.body, nullptr);
    EXPECT_FALSE(node.owner.visible);
    EXPECT_FLOAT_EQ(node.gfx.body->GetMass(), 2.0f);
    EXPECT_EQ(node.gfx.body->GetCollisionID(), 1);
    const PhysV3 start = node.gfx.body->GetPos();
    EXPECT_FLOAT_EQ(start.x, 1.0f);
    EXPECT_FLOAT_EQ(start.y, 3.0f);
    // The body's rotation axes are the rows of the owner's D3DX matrix, so axis 0's z equals
    // m[0][2].
    EXPECT_NEAR(node.gfx.body->GetRotation().axis[0].z, placed.m[0][2], 1e-6f);

    // Before any step the owner lands at 3 + 0.5 along the body's unturned y axis, and dirty is
    // set to 2.
    node.gfx.PlaceOwnerFromBody();
    EXPECT_NEAR(node.owner.position.y, 3.5f, 1e-5f);  // offset along the body's y axis
    EXPECT_EQ(node.owner.dirty, 2);

    // It falls and rests: the box's centre sits 0.5 above the body's, which
    // ends on the ground, and the mesh is drawn on the box.
    sim->Advance(2.0f);
    // After 2 s the body rests near y 0 with its box's bottom on the ground. The owner stays 0.5
    // along the body's current y axis, its rotation copied from the body's axes with m[3][3] kept
    // at 1.
    node.gfx.PlaceOwnerFromBody();
    const PhysT3 t = node.gfx.body->GetTransform();
    EXPECT_NEAR(t.pos.y, 0.0f, 0.03f);
    EXPECT_NEAR(node.owner.position.y, 0.5f, 0.03f);
    EXPECT_NEAR(node.owner.position.x, t.pos.x + 0.5f * t.rot.axis[1].x, 1e-5f);
    EXPECT_NEAR(node.owner.position.y, t.pos.y + 0.5f * t.rot.axis[1].y, 1e-5f);
    EXPECT_FLOAT_EQ(node.owner.rotation.m[0][0], t.rot.axis[0].x);
    EXPECT_FLOAT_EQ(node.owner.rotation.m[3][3], 1.0f);

    // Stop shows the owner again and puts back the position (1, 3, −1) and rotation it had before
    // StartOn.
    node.gfx.Stop();
    EXPECT_FALSE(node.gfx.bodyActive);
    EXPECT_TRUE(node.owner.visible);
    EXPECT_FLOAT_EQ(node.owner.position.x, 1.0f);
    EXPECT_FLOAT_EQ(node.owner.position.y, 3.0f);
    EXPECT_FLOAT_EQ(node.owner.position.z, -1.0f);
    EXPECT_TRUE(node.owner.rotation == placed);
    // A second stop changes nothing.
    node.owner.position.y = 9.0f;
    // A second Stop on a stopped companion leaves the owner untouched, so the 9 set here survives.
    node.gfx.Stop();
    EXPECT_FLOAT_EQ(node.owner.position.y, 9.0f);
}

// With no race running, Start makes no body, and StartOn with a null simulator does the same; the
// owner stays visible where it was.
TEST(PhysicsCompanion, WithoutASimulatorStartLeavesTheOwnerAlone) {
    Companion node(1.0f, {2, 2, 2});
    ASSERT_TRUE(node.Load("1\n0 0 0 1 1 1 0\n1\n1\n"));
    node.gfx.Start();  // no race is running
    node.gfx.StartOn(nullptr);
    EXPECT_FALSE(node.gfx.bodyActive);
    EXPECT_TRUE(node.owner.visible);
    EXPECT_FLOAT_EQ(node.owner.position.x, 2.0f);
}

// Copy and Clone take parts, mass and kind from a running companion but never its body. Copy keeps
// the target's own owner and does not rescale the parts to that owner's scale 4, so part 1 stays 2
// wide.
TEST(PhysicsCompanion, CopyHookAndCloneTakeTheShapeButNoBody) {
    auto sim = MakeSimulator();
    Companion source(1.0f);
    ASSERT_TRUE(source.Load("2\n0 0.5 0 1 2 3 0\n1 0 0 2 0 0 1\n5.5\n1\n"));
    source.gfx.StartOn(sim.get());
    ASSERT_TRUE(source.gfx.bodyActive);

    Companion target(4.0f);
    kPhysicsDesc.Copy(source.gfx, &target.gfx);
    ASSERT_EQ(target.gfx.primitives.size(), 2u);
    EXPECT_FLOAT_EQ(target.gfx.primitives[1].size.x, 2.0f);
    EXPECT_FLOAT_EQ(target.gfx.mass, 5.5f);
    EXPECT_EQ(target.gfx.bodyKind, 1);
    EXPECT_FALSE(target.gfx.bodyActive);
    EXPECT_EQ(target.gfx.owner, &target.owner);

    // Clone returns a new companion that the caller owns, held here by unique_ptr.
    std::unique_ptr<TNode_GFX> clone(kPhysicsDesc.Clone(source.gfx));
    auto* copy = static_cast<TNode_GFX_Physics*>(clone.get());
    EXPECT_EQ(copy->primitives.size(), 2u);
    EXPECT_EQ(copy->body, nullptr);
    EXPECT_FALSE(copy->bodyActive);

    // Release empties the parts list.
    source.gfx.Release();
    EXPECT_TRUE(source.gfx.primitives.empty());
}

}  // namespace
