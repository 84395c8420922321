/*
 * Checks how EmdMesh turns a parsed EMD file into indexed draws, watched through the recording
 * device from the shared fixture. Each test builds a file in memory with the fixture helpers, runs
 * it through the parser with Parsed, and hands the result to Create. The results are then read
 * from the DrawRecords the device took at each draw, and from the mesh's own matrices and extents.
 * The cases cover the opaque and alpha passes, texture clamping per material, restoring the world
 * transform, frustum culling, and the placement methods that build the world matrix from the
 * mesh's bounds. TearDown releases the mesh and empties the global ViewFrustum, so a camera set by
 * one test never culls in the next.
 */
#include "render/emd_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mesh_fixtures.h"
#include "mesh_test_device.h"
#include "render/view_frustum.h"

namespace {

class EmdMeshTest : public MeshDeviceTest {
public:
    // Releases the mesh while the device and the shared caches bound in the base SetUp still
    // exist; the base TearDown then releases those.
    void TearDown() override {
        mesh.Release();
        // ViewFrustum is global and the culling in Render reads it; zeroing every plane keeps
        // planes left by LookDownZ from reaching later tests.
        for (FrustumPlane& p : ViewFrustum) p = {};
        MeshDeviceTest::TearDown();
    }

    // Camera at the origin looking down +z, 90 degrees, as the frustum sees it.
    void LookDownZ(const D3DXVECTOR3& eye = {0, 0, 0}) {
        // UpdateFrustum derives the planes from the view and projection set on the device, so both
        // transforms must be set first. With a 90 degree field, aspect 1, near 1 and far 100, a
        // point is inside when z is between 1 and 100 and |x| and |y| are at most z.
        D3DXMATRIX view, projection;
        SetViewMatrix(&view, eye, eye + D3DXVECTOR3(0, 0, 1), {0, 1, 0});
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1.0f, 1.0f, 100.0f);
        device_->SetTransform(D3DTS_VIEW, &view);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        UpdateFrustum(device_, ViewFrustum);
    }

    EmdMesh mesh;
};

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// One expected render of a single square. `groups` holds one material index per face group, and -1
// means a group with no material. Each entry of `draws` is {material, blend enabled, test
// enabled}, listed in the order the draws must come.
struct PassCase {
    const char* name;
    std::vector<formats::EmdMaterial> materials;
    std::vector<int> groups;  // material per group, in file order
    bool blendOpaque;
    // Per draw: material drawn (by group order), blending, alpha test.
    std::vector<std::vector<int>> draws;
};

TEST_F(EmdMeshTest, DrawsAlphaGroupsInASecondBlendedAndTestedPass) {
    // First case: groups 1, 0, -1 in file order come out as the bark group, then the untextured
    // one, then the tga group last with blending and testing on. Second case: a tga only in the
    // second texture slot stays in the single pass. Third case: blendOpaque turns blending on for
    // the opaque pass but not testing.
    const PassCase cases[] = {
        {"opaque, alpha and untextured groups",
         {Material("bark.bmp"), Material("leaves.tga")},
         {1, 0, -1},
         false,
         {{0, FALSE, FALSE}, {-1, FALSE, FALSE}, {1, TRUE, TRUE}}},
        {"alpha only on the second texture is one pass",
         {Material("glass.bmp", "glass.tga")},
         {0, -1},
         false,
         {{0, FALSE, FALSE}, {-1, FALSE, FALSE}}},
        {"blended opaque pass", {Material("bark.bmp")}, {0}, true, {{0, TRUE, FALSE}}},
    };
    for (const PassCase& c : cases) {
        formats::EmdFile file;
        file.materials = c.materials;
        file.objects = {Square("s", 0, 0, 10, 1, c.groups)};
        mesh.Create(Parsed(file));
        // 100 differs from the resting reference 48 set below, so an alpha-tested draw shows that
        // the alpha pass sets its own reference.
        mesh.alphaRef = 100;
        mesh.blendOpaque = c.blendOpaque;
        // A known resting state: blend and test off, SRCALPHA/ONE blending. The destination blend
        // differs from the INVSRCALPHA that the alpha pass uses, so both the switch and the
        // restore are visible.
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device_->SetRenderState(D3DRS_ALPHAREF, 48);
        device_->draws.clear();
        mesh.Render(device_);

        ASSERT_EQ(device_->draws.size(), c.draws.size()) << c.name;
        for (size_t i = 0; i < c.draws.size(); ++i) {
            const DrawRecord& d = device_->draws[i];
            EXPECT_EQ(d.alphaBlend, DWORD(c.draws[i][1])) << c.name << " draw " << i;
            EXPECT_EQ(d.alphaTest, DWORD(c.draws[i][2])) << c.name << " draw " << i;
            // Each group is the fixture square: four vertices and two triangles.
            EXPECT_EQ(d.primitives, 2u);
            EXPECT_EQ(d.vertices, 4u);
            if (d.alphaTest) {
                EXPECT_EQ(d.destBlend, DWORD(D3DBLEND_INVSRCALPHA)) << c.name;
                EXPECT_EQ(d.alphaRef, 100u) << c.name;
            }
        }
        // Two triangles per group, untextured ones included; for example three groups give 6.
        EXPECT_EQ(mesh.trianglesDrawn, 2 * c.groups.size()) << c.name;
        // The resting blend is back, whatever the passes did.
        EXPECT_EQ(device_->State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE)) << c.name;
        EXPECT_EQ(device_->State(D3DRS_ALPHATESTENABLE), DWORD(FALSE)) << c.name;
        EXPECT_EQ(device_->State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA)) << c.name;
        EXPECT_EQ(device_->State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE)) << c.name;
        mesh.Release();
    }
}

// Material a has clampU 1 and material b has clampV 1. Groups {0, 0, 1, -1} give two draws clamped
// in U, one wrapped in U but clamped in V, and one with no texture. The stage must read wrap again
// once Render is done.
TEST_F(EmdMeshTest, ClampsPerMaterialAndWrapsAgainAfterwards) {
    formats::EmdFile file;
    file.materials = {Material("a.bmp", "", 1, 0), Material("b.bmp", "", 0, 1)};
    // The clamping material is not the last bound one: the stage must still wrap after.
    file.objects = {Square("s", 0, 0, 10, 1, {0, 0, 1, -1})};
    mesh.Create(Parsed(file));
    // Both addresses start at wrap, so every clamp seen in a draw comes from the mesh.
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    mesh.Render(device_);
    ASSERT_EQ(device_->draws.size(), 4u);
    EXPECT_EQ(device_->draws[0].addressU, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(device_->draws[1].addressU, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(device_->draws[2].addressU, DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(device_->draws[2].addressV, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(device_->draws[3].texture, nullptr);
    EXPECT_EQ(device_->StageState(D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(device_->StageState(D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
}

// Render must draw with mesh.world as the device's world and put the caller's world back
// afterwards. The translation 7, 8, 9 differs from the mesh's 3, 4, 5, so a missed restore shows.
TEST_F(EmdMeshTest, DrawsInItsWorldAndGivesTheDeviceItsTransformBack) {
    formats::EmdFile file;
    file.objects = {Square("s", 0, 0, 0, 1)};
    mesh.Create(Parsed(file));
    mesh.SetPosition(3, 4, 5);
    const D3DXMATRIX before = Translation(7, 8, 9);
    device_->SetTransform(D3DTS_WORLD, &before);
    mesh.Render(device_);
    ASSERT_EQ(device_->draws.size(), 1u);
    EXPECT_TRUE(D3DXMATRIX(device_->draws[0].world) == mesh.world);
    D3DXMATRIX after;
    device_->GetTransform(D3DTS_WORLD, &after);
    EXPECT_TRUE(after == before);
}

TEST_F(EmdMeshTest, SkipsObjectsOutsideTheViewFrustum) {
    formats::EmdFile file;
    file.objects = {Square("s", 0, 0, 0, 1)};
    mesh.Create(Parsed(file));
    LookDownZ();
    // Only the first two corners are given, and they lie between z 9 and 11 in front of the
    // camera; the rest are zero.
    const EmdBox visible = {{{1, 1, 11}, {-1, -1, 9}}};
    // `recompute` false makes Render use the boxes in `objectBoxes` as given instead of working
    // them out from the world matrix, so a box can disagree with where the mesh really is.
    struct Case {
        const char* name;
        float z;
        bool cull, recompute;
        const EmdBox* boxes;
        size_t draws;
    } cases[] = {
        {"in front", 10, true, true, nullptr, 1},
        {"behind", -10, true, true, nullptr, 0},
        {"behind, culling off", -10, false, true, nullptr, 1},
        {"behind, but the node's box is in view", -10, true, false, &visible, 1},
        {"in front, but the node's box is behind", 10, true, false, nullptr, 1},
    };
    // The last case needs a box with every corner at z -10, behind the camera, so its pointer and
    // its expected count of 0 are filled in here.
    EmdBox behind = {};
    for (D3DXVECTOR3& corner : behind.corners) corner = {0, 0, -10};
    cases[4].boxes = &behind;
    cases[4].draws = 0;
    for (const Case& c : cases) {
        // SetPosition puts the centre of the square's box at (0, 0, z), so z 10 is in view and z
        // -10 is behind the eye.
        mesh.SetPosition(0, 0, c.z);
        mesh.cull = c.cull;
        mesh.recomputeBoxes = c.recompute;
        mesh.objectBoxes = c.boxes;
        device_->draws.clear();
        mesh.Render(device_);
        EXPECT_EQ(device_->draws.size(), c.draws) << c.name;
        EXPECT_EQ(mesh.trianglesDrawn, 2 * c.draws) << c.name;
    }
}

TEST_F(EmdMeshTest, ScalesMovesAndCentresOnItsBox) {
    formats::EmdFile file;
    file.objects = {Square("a", 0, 1, 0, 1), Square("b", 1, 1, 4, 1)};
    mesh.Create(Parsed(file));
    // Square a spans x -1..1, y 0..2 at z 0, and square b spans x 0..2, y 0..2 at z 4, so the
    // bounds join both.
    EXPECT_EQ(mesh.boundsMin, D3DXVECTOR3(-1, 0, 0));
    EXPECT_EQ(mesh.boundsMax, D3DXVECTOR3(2, 2, 4));

    mesh.SetHeight(5);  // 2 units tall
    // The bounds are 2 tall, so height 5 gives a uniform scale of 5 / 2 = 2.5.
    EXPECT_EQ(mesh.scale, D3DXVECTOR3(2.5f, 2.5f, 2.5f));
    // The order is +x, +y, +z, then -x, -y, -z: half sizes 1.5, 1 and 2, each times 2.5.
    const float half[6] = {3.75f, 2.5f, 5.0f, -3.75f, -2.5f, -5.0f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mesh.halfExtents[i], half[i]);
    EXPECT_FLOAT_EQ(mesh.radiusRatio, 2.5f);

    mesh.SetPosition(10, 20, 30);
    // The box centre lands on the position; a corner lands scaled around it.
    D3DXVECTOR3 centre(0.5f, 1, 2), corner(2, 2, 4), p;
    D3DXVec3TransformCoord(&p, &centre, &mesh.world);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 20, 1e-5);
    EXPECT_NEAR(p.z, 30, 1e-5);
    D3DXVec3TransformCoord(&p, &corner, &mesh.world);
    EXPECT_NEAR(p.x, 13.75f, 1e-4);
    EXPECT_NEAR(p.z, 35, 1e-4);

    // One box per object, in world space, with eight corners each.
    EmdBox boxes[2];
    mesh.ComputeObjectBoxes(boxes);
    // Object b spans x 0..2, y 0..2, z 4 in file space.
    EXPECT_NEAR(boxes[1].corners[0].x, 13.75f, 1e-4);  // max
    EXPECT_NEAR(boxes[1].corners[1].x, 8.75f, 1e-4);   // min
    EXPECT_NEAR(boxes[1].corners[0].z, 35, 1e-4);
    EXPECT_NEAR(boxes[1].corners[1].z, 35, 1e-4);
    EXPECT_EQ(boxes[1].corners[2].x, boxes[1].corners[0].x);
    EXPECT_EQ(boxes[1].corners[7].x, boxes[1].corners[1].x);

    // A scale per axis: half z becomes 2 * 3 = 6, and the negative half x becomes -1.5 * 1.
    mesh.SetScale(1, 2, 3);
    EXPECT_FLOAT_EQ(mesh.halfExtents[2], 6.0f);
    EXPECT_FLOAT_EQ(mesh.halfExtents[3], -1.5f);
}

TEST_F(EmdMeshTest, RotatesInTheChosenAxisOrder) {
    const float ax = 30, ay = -50, az = 70;
    // Degrees to radians.
    const float k = 0.017453292f;
    // The game's Rx, Ry and Rz turn the other way from D3DX's RotationX/Y/Z.
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, -ax * k);
    D3DXMatrixRotationY(&ry, -ay * k);
    D3DXMatrixRotationZ(&rz, -az * k);
    // D3DX multiplies row vectors, so rx * ry * rz turns about X first. Orders 0 to 5 go through
    // the six permutations in this sequence.
    const D3DXMATRIX expected[6] = {rx * ry * rz, rx * rz * ry, ry * rx * rz,
                                    ry * rz * rx, rz * rx * ry, rz * ry * rx};
    for (uint8_t order = 0; order < 6; ++order) {
        mesh.rotationOrder = order;
        // SetAngles rebuilds the rotation from the angles using the order currently set.
        mesh.SetAngles(ax, ay, az);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(mesh.rotation(r, c), expected[order](r, c), 1e-5) << int(order);
    }
    // An unknown order keeps the rotation it had.
    const D3DXMATRIX last = mesh.rotation;
    mesh.rotationOrder = 6;
    mesh.SetAngles(1, 2, 3);
    EXPECT_TRUE(mesh.rotation == last);
    EXPECT_EQ(mesh.angles, D3DXVECTOR3(1, 2, 3));
}

}  // namespace
