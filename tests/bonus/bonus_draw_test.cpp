// The bonuses as the race draws them, read back from Mesa's frame: the
// picture on a billboard that faces the camera, then the bubble added around
// it with the bonus's alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bonus/race_bonuses.h"
#include "formats/bmp_tga.h"
#include "formats/image.h"
#include "meshes/mesh_builder.h"
#include "render/mesh_cache.h"
#include "render/mesh_test_device.h"
#include "render/view_frustum.h"
#include "support/captured_frame.h"
#include "support/temp_dir.h"

namespace {

// The four picture columns of "Bonuses.tga" by kind.
const Rgb kColumns[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
constexpr int kSphereGrey = 0x40;

std::string Bytes(const formats::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string BonusPicture() {
    formats::Image image(64, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Rgb c = kColumns[x / 16];
            image.Set(x, y, 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
        }
    }
    return Bytes(formats::WriteTga(image));
}

std::string SphereMap() {
    return Bytes(formats::WriteBmp(formats::Image(32, 32, 0xFF000000u | kSphereGrey * 0x010101u)));
}

// A bubble as the content tool makes it: a sphere of diameter 1 without a picture.
std::string SphereMesh() {
    content::MeshBuilder b;
    b.UseMaterial(b.AddMaterial(formats::EmdMaterial()));
    b.BeginObject("sphere");
    b.Sphere({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 24, 16, content::UvRect());
    return Bytes(formats::WriteEmd(b.Build()));
}

class BonusDrawTest : public MeshDeviceTest {
protected:
    void SetUp() override {
        dir.WriteFile("Texture/Bonuses.tga", BonusPicture());
        dir.WriteFile("Texture/spheremap2.bmp", SphereMap());
        MeshDeviceTest::SetUp();
        gMeshCache.BindDevice(device_, window_);
        // Lighting that leaves a surface its full colour, as the race's ambient light does.
        device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        D3DMATERIAL8 material = {};
        material.Ambient = {1, 1, 1, 1};
        material.Diffuse = {1, 1, 1, 1};
        device_->SetMaterial(&material);
        device_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    }
    void TearDown() override {
        bonuses.Release();
        gMeshCache.ReleaseAll();
        gMeshCache.Unbind();
        MeshDeviceTest::TearDown();
    }

    // The camera 10 units from the origin; 2.5 units either side fill the view.
    void LookAtOrigin(const D3DXVECTOR3& eye) {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 2.0f * std::atan(0.25f), 1.0f, 1.0f, 100.0f);
        device_->SetTransform(D3DTS_VIEW, &view);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // One frame: black, the bonus at the origin, presented and captured.
    void Draw(int kind, float timer) {
        bonuses.slots[0] = BonusSlot{kind, 0, 0, 0, timer};
        ASSERT_EQ(
            device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
            D3D_OK);
        device_->BeginScene();
        bonuses.Render(device_);
        device_->EndScene();
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_TRUE(frame.Grab(device_));
    }

    ScopedGameDir dir;
    RaceBonuses bonuses;
    CapturedFrame frame;
};

void ExpectNear(const Rgb& got, const Rgb& want, int tolerance = 3) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

Rgb Scaled(const Rgb& c, int alpha) {
    return Rgb{c.r * alpha / 255, c.g * alpha / 255, c.b * alpha / 255};
}

}  // namespace

TEST_F(BonusDrawTest, BillboardShowsItsKindsPictureFacingTheCameraWithTheTimersAlpha) {
    bonuses.Init();  // no "Sphere.emd": the billboards alone
    const struct {
        int kind;
        float timer;
        D3DXVECTOR3 eye;
    } cases[] = {
        {kBonusAcceleration, 50.0f, {0, 0, -10}},  {kBonusSlowDown, 50.0f, {0, 0, -10}},
        {kBonusGhostCar, 50.0f, {0, 0, -10}},      {kBonusSlowMotion, 50.0f, {0, 0, -10}},
        {kBonusSlowDown, 87.5f, {0, 0, -10}},      {kBonusGhostCar, 7.5f, {0, 0, -10}},
        {kBonusAcceleration, 94.0f, {0, 0, -10}},  {kBonusSlowMotion, 50.0f, {10, 0, 0}},
        {kBonusSlowDown, 50.0f, {-6, 6, 5.2915f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " timer " << c.timer << " eye "
                                        << c.eye.x << " " << c.eye.y << " " << c.eye.z);
        LookAtOrigin(c.eye);
        Draw(c.kind, c.timer);
        const Rgb want = Scaled(kColumns[c.kind - 1], BonusAlpha(c.timer));
        ExpectNear(frame.Pixel(32, 32), want);
        // 1.75 units of the 2.5 either side: the billboard's edges sit at 0.15 and 0.85.
        ExpectNear(frame.At(0.2f, 0.2f), want);
        ExpectNear(frame.At(0.8f, 0.8f), want);
        ExpectNear(frame.At(0.1f, 0.5f), Rgb{0, 0, 0});
        ExpectNear(frame.At(0.5f, 0.9f), Rgb{0, 0, 0});
    }
}

TEST_F(BonusDrawTest, AnEmptyPlaceDrawsNothing) {
    bonuses.Init();
    LookAtOrigin({0, 0, -10});
    Draw(kBonusNone, 50.0f);
    ExpectNear(frame.Pixel(32, 32), Rgb{0, 0, 0});
}

TEST_F(BonusDrawTest, BubbleAddsTheSphereMapAroundThePictureWithTheBonusAlpha) {
    dir.WriteFile("Meshes/Sphere.emd", SphereMesh());
    bonuses.Init();
    LookAtOrigin({0, 0, -10});
    for (const float timer : {50.0f, 87.5f}) {
        SCOPED_TRACE(timer);
        Draw(kBonusAcceleration, timer);
        const int alpha = BonusAlpha(timer);
        const int added = kSphereGrey * alpha / 255;
        // The picture under the bubble, then the bubble added on top of it.
        const Rgb red = Scaled(kColumns[0], alpha);
        ExpectNear(frame.Pixel(32, 32), Rgb{std::min(red.r + added, 255), added, added});
        // Between the picture's edge (1.75) and the bubble's (2.0): the bubble alone.
        ExpectNear(frame.At(0.5f, 0.88f), Rgb{added, added, added});
        ExpectNear(frame.At(0.5f, 0.97f), Rgb{0, 0, 0});
    }
    // The drawing left the stage as the rest of the frame expects it.
    DWORD index = 1, flags = 1, alphaOp = 0, alphaBlend = 1, destBlend = 0;
    device_->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &index);
    device_->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    device_->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &alphaBlend);
    device_->GetRenderState(D3DRS_DESTBLEND, &destBlend);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(flags, DWORD(D3DTTFF_DISABLE));
    EXPECT_EQ(alphaOp, DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(alphaBlend, DWORD(FALSE));
    EXPECT_EQ(destBlend, DWORD(D3DBLEND_ONE));
}

// The first bonus on the road must not wait for its programs in its own frame:
// a frame with every place empty builds them, and shows nothing of them.
TEST_F(BonusDrawTest, AFrameWithoutBonusesReadiesTheProgramsOfTheFirstBonus) {
    dir.WriteFile("Meshes/Sphere.emd", SphereMesh());
    bonuses.Init();
    LookAtOrigin({0, 0, -10});
    // The race's view frustum, against which meshes cull themselves.
    FrustumPlane kept[6];
    std::copy(ViewFrustum, ViewFrustum + 6, kept);
    UpdateFrustum(device_, ViewFrustum);
    const size_t before = device_->ProgramsBuilt();
    Draw(kBonusNone, 50.0f);
    EXPECT_GT(device_->ProgramsBuilt(), before);
    ExpectNear(frame.Pixel(32, 32), Rgb{0, 0, 0});
    ExpectNear(frame.At(0.5f, 0.88f), Rgb{0, 0, 0});
    const size_t ready = device_->ProgramsBuilt();
    Draw(kBonusGhostCar, 50.0f);
    EXPECT_EQ(device_->ProgramsBuilt(), ready);
    EXPECT_GT(frame.Pixel(32, 32).b, 128) << "the bonus shows";
    std::copy(kept, kept + 6, ViewFrustum);
}
