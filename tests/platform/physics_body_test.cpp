/*
 * Tests the rigid-body simulator through the physics fixture: each test builds its own simulator
 * with MakeSimulator, adds boxes with AddBox and, where needed, installs a TestTerrain, then
 * advances time and checks positions, velocities and recorded callbacks. Advance runs whole fixed
 * steps of kPhysStep and carries any remainder into the next call, unless it is given a step
 * count. Controller callbacks run once per internal step, and the collision callback gets a user
 * pointer that ContactLog uses to collect what the simulator reports. A table keyed by pairs of
 * collision IDs decides whether bodies pass through, push apart, report contacts, or both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "support/physics_fixture.h"

namespace {

// Each case is dropped 0.5 above rest onto ground at 1.5: the unit cube starts with its centre at
// 1.5 + 1.0 = 2.5 and should settle at 1.5 + 0.5 = 2.0.
TEST(PhysRigidBody, BoxFallsOntoTheGroundAndRests) {
    struct Case {
        const char* name;
        PhysV3 size;
        float mass;
        PhysV3 start;  // x, z over the ground; y the drop height of the centre
        float turn;    // radians about y
    };
    // Dropped from 0.5 above their resting height; landing on a seam between
    // triangles may shift them a little sideways.
    const Case cases[] = {
        {"unit cube in a cell", {1, 1, 1}, 1, {0.5f, 1.0f, -0.7f}, 0},
        {"flat slab over a grid vertex", {3, 0.4f, 2}, 5, {0, 0.7f, 0}, 0},
        {"1.2-tonne car-sized box, turned", {2, 1, 4}, 1200, {1, 1.0f, 1}, 0.6f},
    };
    // The same terrain is installed both as a grid and as a mesh, and both must give the same
    // rest.
    for (const bool withGrid : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withGrid ? " (grid)" : " (mesh)"));
            auto sim = MakeSimulator();
            TestTerrain terrain(17, 17, 2.0f, 2.0f, 1.5f, false);
            // Sets antiDiagonal for the 16 × 16 cells as a checkerboard, 1 where col + r is odd,
            // so neighbouring cells differ.
            for (int r = 0; r < 16; ++r)
                for (int col = 0; col < 16; ++col)
                    terrain.antiDiagonal[size_t(col + r * 16)] = uint8_t((col + r) % 2);
            ASSERT_TRUE(terrain.Install(*sim, withGrid));
            PhysRigidBody* box =
                AddBox(*sim, c.size, c.mass, {c.start.x, 1.5f + c.start.y, c.start.z});
            box->SetRotation(RotationY(c.turn));
            sim->Advance(3.0f);
            const PhysT3 t = box->GetTransform();
            EXPECT_NEAR(t.pos.y, 1.5f + c.size.y / 2, 0.02f);
            EXPECT_NEAR(t.pos.x, c.start.x, 0.1f);
            EXPECT_NEAR(t.pos.z, c.start.z, 0.1f);
            // Row 1 of the rotation is the body's up axis; its y staying near 1 means the box did
            // not tip.
            EXPECT_NEAR(t.rot.axis[1].y, 1.0f, 1e-3f);  // still upright
            EXPECT_LT(Length(box->GetVelocity()), 0.02f);
            EXPECT_LT(Length(box->GetAngularVelocity()), 0.02f);
        }
    }
}

// A solid box has I_x = m(y² + z²)/12 and so on for each axis; for size 2, 4, 6 and mass 3, I_x =
// 3 × 52 / 12 = 13.
TEST(PhysRigidBody, BoxInertiaTensorIsTheSolidBoxTensor) {
    const PhysV3 inertia = PhysBoxInertiaTensor(2, 4, 6, 3);
    EXPECT_FLOAT_EQ(inertia.x, 3 * (16 + 36) / 12.0f);
    EXPECT_FLOAT_EQ(inertia.y, 3 * (4 + 36) / 12.0f);
    EXPECT_FLOAT_EQ(inertia.z, 3 * (4 + 16) / 12.0f);

    // The tensor decides how fast a torque spins the body about each axis.
    const PhysV3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float moments[] = {inertia.x, inertia.y, inertia.z};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Gravity is zero, so only the torque changes the spin.
        auto sim = MakeSimulator({0, 0, 0});
        PhysRigidBody* body = AddBox(*sim, {2, 4, 6}, 3, {0, 0, 0});
        body->SetTorque(axes[i] * 0.5f);
        sim->Advance(0.1f);
        // From rest, ω = τt/I: about x, 0.5 × 0.1 / 13 ≈ 0.00385, checked to within 1%.
        const float expected = 0.5f * 0.1f / moments[i];
        EXPECT_NEAR(Dot(body->GetAngularVelocity(), axes[i]), expected, expected * 0.01f);
    }
}

// Records each call and applies the stored force; the sensor depth is read before the force is
// set, and the velocity is logged before that step's force acts.
struct CountingController : PhysControllerCallback {
    void RigidBodyControllerCallback(PhysController* controller, float timeStep) override {
        ++calls;
        steps.push_back(timeStep);
        PhysRigidBody* body = controller->GetRigidBody();
        if (body->GetSensorCount() > 0) depths.push_back(body->GetSensor(0)->GetDetectDepth());
        controller->SetControllerForce(force);
        velocityBefore.push_back(body->GetVelocity().x);
    }
    PhysV3 force;
    int calls = 0;
    std::vector<float> steps, depths, velocityBefore;
};

TEST(PhysController, RunsOncePerInternalStep) {
    auto sim = MakeSimulator({0, 0, 0});
    PhysRigidBody* body = AddBox(*sim, {1, 1, 1}, 1, {0, 5, 0});
    CountingController controller;
    body->AddController(&controller, 0);

    sim->Advance(0.0125f);  // 4 x 3.125 ms
    EXPECT_EQ(controller.calls, 4);
    EXPECT_EQ(sim->StepCount(), 4);
    for (float step : controller.steps) EXPECT_FLOAT_EQ(step, kPhysStep);

    // What is left over carries into the next call.
    sim->Advance(2.5f * kPhysStep);
    // 2.5 steps run two more calls, to 6, leaving half a step; the next half step completes it,
    // making 7.
    EXPECT_EQ(controller.calls, 6);
    sim->Advance(0.5f * kPhysStep);
    EXPECT_EQ(controller.calls, 7);

    // The race's own loop: one step of the given length per call.
    controller.steps.clear();
    // With a count, the time is split into that many equal steps: 0.0025 in one step, then 0.01 as
    // two steps of 0.005.
    sim->Advance(0.0025f, 1);
    sim->Advance(0.01f, 2);
    ASSERT_EQ(controller.steps.size(), 3u);
    EXPECT_FLOAT_EQ(controller.steps[0], 0.0025f);
    EXPECT_FLOAT_EQ(controller.steps[2], 0.005f);

    // Zero, negative and NaN times run no steps, so the total stays at 7 + 3 = 10.
    sim->Advance(0.0f);
    sim->Advance(-1.0f);
    sim->Advance(std::nanf(""));
    EXPECT_EQ(controller.calls, 10);
}

TEST(PhysController, ForceActsForEveryStepAndOnlyThatStep) {
    struct Case {
        const char* name;
        int period;
        float expectedVelocity;  // after 1 s of a 2-unit force on a unit mass
    };
    // A force of 2 on mass 1 gives acceleration 2, so a speed of 2 after 1 s when applied every
    // step, and 1 when applied on half of them.
    const Case cases[] = {{"every step", 0, 2.0f}, {"every second step", 2, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = MakeSimulator({0, 0, 0});
        PhysRigidBody* body = AddBox(*sim, {1, 1, 1}, 1, {0, 0, 0});
        CountingController controller;
        controller.force = {2, 0, 0};
        body->AddController(&controller, c.period);
        sim->Advance(1.0f);
        EXPECT_NEAR(body->GetVelocity().x, c.expectedVelocity, 0.01f);
        // The controller sees the velocity its own force built up, step by step.
        ASSERT_GE(controller.velocityBefore.size(), 3u);
        // Entries 1 and 2 are read before later steps, so a rise between them shows each step's
        // force already moved the body.
        EXPECT_GT(controller.velocityBefore[2], controller.velocityBefore[1]);
    }
}

TEST(PhysController, SeesThisStepsSensorReadings) {
    auto sim = MakeSimulator();
    TestTerrain terrain(5, 5, 2, 2, 0, false);
    ASSERT_TRUE(terrain.Install(*sim, true));
    PhysRigidBody* body = AddBox(*sim, {1, 0.2f, 1}, 1, {0, 0.6f, 0});
    body->AddSensor()->SetLineSensor({0, 0, 0}, {0, -1, 0});
    CountingController controller;
    body->AddController(&controller, 0);
    sim->Advance(kPhysStep, 1);
    ASSERT_EQ(controller.depths.size(), 1u);
    EXPECT_NEAR(controller.depths[0], 0.4f, 1e-4f);
}

struct ContactLog {
    // Static so it can be passed as a plain function pointer, with the log itself arriving through
    // user.
    static void Record(const PhysCollisionInfo& info, void* user) {
        auto* log = static_cast<ContactLog*>(user);
        // Pairs are stored with the smaller ID first so A/B order does not matter; normalLength
        // keeps only the last contact's value.
        log->ids.insert({std::min(info.collisionIdA, info.collisionIdB),
                         std::max(info.collisionIdA, info.collisionIdB)});
        log->bodies.insert(info.bodyA);
        log->bodies.insert(info.bodyB);
        log->impulse += info.impulse;
        log->normalLength = Length(info.collisionNormal);
        ++log->calls;
    }
    std::set<std::pair<int, int>> ids;
    std::set<PhysBody*> bodies;
    float impulse = 0, normalLength = 0;
    int calls = 0;
};

TEST(PhysSimulator, CollisionTableDecidesContactsAndCallbacks) {
    struct Case {
        PhysResponse response;
        bool passThrough, callback;
    };
    const Case cases[] = {
        {PHYS_RESPONSE_IGNORE, true, false},
        {PHYS_RESPONSE_IMPULSE, false, false},
        {PHYS_RESPONSE_CALLBACK, true, true},
        {PHYS_RESPONSE_IMPULSE_CALLBACK, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.response));
        auto sim = MakeSimulator({0, 0, 0});
        ContactLog log;
        sim->SetCollisionCallback(&ContactLog::Record, &log);
        // Two cars head-on, as the race numbers them.
        PhysRigidBody* a = AddBox(*sim, {1, 1, 1}, 1, {-2, 0, 0});
        PhysRigidBody* b = AddBox(*sim, {1, 1, 1}, 1, {2, 0, 0});
        a->SetCollisionID(15);
        b->SetCollisionID(16);
        a->SetVelocity({4, 0, 0});
        b->SetVelocity({-4, 0, 0});
        // Set with the IDs in one order and read in the other, so the table must be symmetric.
        sim->SetCollisionResponse(16, 15, c.response);
        EXPECT_EQ(sim->GetCollisionResponse(15, 16), c.response);
        sim->Advance(1.0f);

        // Passing through at speed 4 for 1 s carries a from −2 to 2 and b from 2 to −2; when
        // blocked, unit boxes touch with centres 1 apart, so each stops about half a unit short of
        // the origin.
        if (c.passThrough) {
            EXPECT_NEAR(a->GetPos().x, 2, 0.01f);
            EXPECT_NEAR(b->GetPos().x, -2, 0.01f);
        } else {
            // Stopped at the contact (no restitution), never overlapping.
            EXPECT_LT(a->GetPos().x, -0.45f);
            EXPECT_GT(b->GetPos().x, 0.45f);
            EXPECT_LE(a->GetVelocity().x, 0.01f);
        }
        if (c.callback) {
            EXPECT_GT(log.calls, 0);
            EXPECT_EQ(log.ids, (std::set<std::pair<int, int>>{{15, 16}}));
            EXPECT_EQ(log.bodies, (std::set<PhysBody*>{a, b}));
            EXPECT_NEAR(log.normalLength, 1.0f, 1e-3f);
            // Only responses with the impulse bit must report a positive impulse.
            if (c.response & PHYS_RESPONSE_IMPULSE) {
                EXPECT_GT(log.impulse, 0.0f);
            }
        } else {
            EXPECT_EQ(log.calls, 0);
        }
    }
}

// Only the 15–16 pair is changed; 15 against 1 keeps the default impulse response.
TEST(PhysSimulator, OtherPairsKeepTheDefaultImpulse) {
    auto sim = MakeSimulator({0, 0, 0});
    sim->SetCollisionResponse(15, 16, PHYS_RESPONSE_IGNORE);
    EXPECT_EQ(sim->GetCollisionResponse(15, 1), PHYS_RESPONSE_IMPULSE);
    sim->SetCollisionResponse(-1, 99, PHYS_RESPONSE_IGNORE);  // ignored, no crash
    PhysRigidBody* a = AddBox(*sim, {1, 1, 1}, 1, {-2, 0, 0});
    PhysRigidBody* b = AddBox(*sim, {1, 1, 1}, 1, {2, 0, 0});
    a->SetCollisionID(15);
    b->SetCollisionID(1);
    a->SetVelocity({4, 0, 0});
    sim->Advance(1.0f);
    // The unit boxes must stay more than 0.95 apart, and b must pick up speed from the hit.
    EXPECT_GT(b->GetPos().x - a->GetPos().x, 0.95f);
    EXPECT_GT(b->GetVelocity().x, 0.5f);
}

TEST(PhysAnimatedBody, StaysPutButStopsWhatHitsIt) {
    struct Case {
        const char* name;
        int type;   // 0 box, 1 sphere, 2 cylinder
        float top;  // height of its top above its centre
    };
    // Each shape's top lies 0.5 above its centre.
    const Case cases[] = {{"box", 0, 0.5f}, {"sphere", 1, 0.5f}, {"cylinder", 2, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = MakeSimulator();
        PhysAnimatedBody* post = sim->CreateAnimatedBody();
        PhysGeometry* g = post->AddGeometry();
        if (c.type == 0) g->SetBoxSize(2, 1, 2);
        if (c.type == 1) g->SetSphereDiameter(1);
        if (c.type == 2) g->SetCylinder(2, 1);
        PhysT3 offset;
        offset.pos = {0, 1, 0};  // shape 1 above the body's origin
        g->SetTransform(offset);
        // Bounding info is updated after the shape and its offset are set.
        post->UpdateBoundingInfo();
        post->SetPos({3, 0, 0});
        post->SetCollisionID(1);

        PhysRigidBody* box = AddBox(*sim, {0.4f, 0.4f, 0.4f}, 2, {3, 4, 0});
        sim->Advance(2.0f);
        // Exact comparisons: the hit must not move the animated body at all.
        EXPECT_EQ(post->GetPos().x, 3.0f);
        EXPECT_EQ(post->GetPos().y, 0.0f);
        // The 0.4 box rests on the shape's top: 1 offset + 0.5 + 0.2 half height = 1.7.
        EXPECT_NEAR(box->GetPos().y, 1 + c.top + 0.2f, 0.03f);
    }
}

TEST(PhysRigidBody, RestingBodyFallsAsleepAndWakesWhenHit) {
    auto sim = MakeSimulator();
    TestTerrain terrain(17, 17, 2.0f, 2.0f, 0, false);
    ASSERT_TRUE(terrain.Install(*sim, true));
    ContactLog log;
    sim->SetCollisionCallback(&ContactLog::Record, &log);
    // ID 5 paired with 0 and with 5 both push and report, so contacts of the ID-5 boxes reach the
    // log.
    sim->SetCollisionResponse(5, 0, PHYS_RESPONSE_IMPULSE_CALLBACK);
    sim->SetCollisionResponse(5, 5, PHYS_RESPONSE_IMPULSE_CALLBACK);
    PhysRigidBody* sleeper = AddBox(*sim, {1, 1, 1}, 1, {0, 0.5f, 0});
    sleeper->SetCollisionID(5);
    sim->Advance(3.0f);
    // Asleep: no solver jitter is left, the body is held exactly where it
    // lay, and its resting contact is not reported again and again.
    EXPECT_GT(log.calls, 0);
    const int callsAwake = log.calls;
    const PhysV3 rest = sleeper->GetPos();
    sim->Advance(1.0f);
    // Exact comparisons: once asleep the body must not drift by any amount.
    EXPECT_EQ(Length(sleeper->GetVelocity()), 0.0f);
    EXPECT_EQ(sleeper->GetPos().x, rest.x);
    EXPECT_EQ(sleeper->GetPos().y, rest.y);
    EXPECT_EQ(log.calls, callsAwake);

    // A box thrown at it wakes it and pushes it along the ground.
    PhysRigidBody* thrown = AddBox(*sim, {1, 1, 1}, 1, {-2.5f, 0.6f, 0});
    thrown->SetCollisionID(5);
    // Thrown from −2.5 at speed 8 into the box resting at 0.
    thrown->SetVelocity({8, 0, 0});
    sim->Advance(0.5f);
    EXPECT_GT(sleeper->GetPos().x, rest.x + 0.2f);
    EXPECT_NEAR(sleeper->GetPos().y, rest.y, 0.05f);
    EXPECT_GT(log.calls, callsAwake);
}

TEST(PhysRigidBody, SleepersTouchingEachOtherWakeTogether) {
    for (const bool freeOne : {false, true}) {
        SCOPED_TRACE(freeOne ? "a sleeper freed first" : "all kept");
        auto sim = MakeSimulator();
        TestTerrain terrain(17, 17, 2.0f, 2.0f, 0, false);
        ASSERT_TRUE(terrain.Install(*sim, true));
        // A row of boxes side by side, each touching the next.
        std::vector<PhysRigidBody*> row;
        // Unit boxes with centres 1.01 apart, at 0.5, 1.51, 2.52 and 3.53.
        for (int i = 0; i < 4; ++i)
            row.push_back(AddBox(*sim, {1, 1, 1}, 1, {0.5f + 1.01f * float(i), 0.5f, 0}));
        sim->Advance(3.0f);
        // Freeing a body that sleeps against another must not stop the remaining three from
        // waking.
        if (freeOne) {
            // The last one leaves while it sleeps against its neighbour.
            sim->FreeRigidBody(row.back());
            row.pop_back();
            sim->Advance(0.5f);
        }
        std::vector<float> rest;
        for (PhysRigidBody* box : row) rest.push_back(box->GetPos().x);

        // A box thrown at the first pushes the whole row: every sleeper it
        // meets through its neighbours wakes and moves.
        PhysRigidBody* thrown = AddBox(*sim, {1, 1, 1}, 5, {-2.0f, 0.6f, 0});
        // A box of mass 5 thrown at speed 10 from −2.
        thrown->SetVelocity({10, 0, 0});
        sim->Advance(0.5f);
        for (size_t i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(row[i]->GetPos().x, rest[i] + 0.1f);
        }
    }
}

TEST(PhysRigidBody, AForceABodySleepsUnderDoesNotPileUp) {
    auto sim = MakeSimulator();
    TestTerrain terrain(17, 17, 2.0f, 2.0f, 0, false);
    ASSERT_TRUE(terrain.Install(*sim, true));
    // Friction holds the box against a small push of its own until it sleeps.
    PhysRigidBody* box = AddBox(*sim, {1, 1, 1}, 1, {0, 0.5f, 0});
    // A push of 1 that friction holds, so the box stays put until it sleeps.
    box->SetForce({1, 0, 0});
    sim->Advance(6.0f);
    const PhysV3 rest = box->GetPos();
    EXPECT_LT(Length(box->GetVelocity()), 0.01f);

    // Woken with the same push, it is not flung by the steps it slept through.
    box->SetForce({1, 0, 0});
    // The force is set again on waking; a speed under 0.1 after 0.1 s shows nothing built up while
    // asleep.
    sim->Advance(0.1f);
    EXPECT_LT(Length(box->GetVelocity()), 0.1f);
    EXPECT_NEAR(box->GetPos().x, rest.x, 0.01f);
}

// Once b is freed, a meets nothing: speed 4 for 1 s takes it from −2 to 2, through where b was.
TEST(PhysSimulator, FreedBodiesLeaveTheWorld) {
    auto sim = MakeSimulator({0, 0, 0});
    PhysRigidBody* a = AddBox(*sim, {1, 1, 1}, 1, {-2, 0, 0});
    PhysRigidBody* b = AddBox(*sim, {1, 1, 1}, 1, {2, 0, 0});
    a->SetVelocity({4, 0, 0});
    sim->FreeRigidBody(b);
    sim->Advance(1.0f);
    EXPECT_NEAR(a->GetPos().x, 2, 0.01f);
}

}  // namespace
