// The dust pool: slots, motion, the alpha and size over a life, nothing
// allocated while racing, and the particles drawn as camera-facing puffs in
// one draw, read back from Mesa's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/dust.h"
#include "effects/particle_system.h"
#include "formats/bmp_tga.h"
#include "formats/image.h"
#include "platform/system.h"
#include "render/buffer_pool.h"
#include "support/captured_frame.h"
#include "support/forwarding_device.h"
#include "support/temp_dir.h"
#include "support/test_device.h"
#include "terrain/terra.h"
#include "vehicle/alloc_counter.h"
#include "vehicle/race_car.h"

namespace {

const D3DXVECTOR3 kStill(0, 0, 0);

}  // namespace

TEST(ParticleSystem, HoldsAtMostTwoHundredFiftyAndDropsTheRest) {
    ParticleSystem particles;
    particles.InitParticles(nullptr, false);
    int taken = 0;
    for (int i = 0; i < 300; ++i)
        taken += particles.Emit(kStill, kStill, 1, 1, 1, 10, 255, -1, 255, 255, 255) ? 1 : 0;
    EXPECT_EQ(taken, ParticleSystem::kMaxParticles);
    EXPECT_EQ(particles.AliveCount(), 250);
    particles.ReleaseParticles();
    EXPECT_EQ(particles.AliveCount(), 0);
}

TEST(ParticleSystem, ANewParticleTakesTheFirstFreeSlot) {
    ParticleSystem particles;
    particles.InitParticles(nullptr, false);
    for (const float life : {5.0f, 1.0f, 5.0f})
        particles.Emit(kStill, kStill, 1, 1, 1, life, 255, -1, 255, 255, 255);
    particles.UpdateParticles(2.0f);  // the second outlives its 1 tick
    EXPECT_EQ(particles.AliveCount(), 2);
    EXPECT_EQ(particles.Particle(1).alive, 0);
    particles.Emit(kStill, kStill, 1, 1, 1, 7.0f, 255, -1, 255, 255, 255);
    EXPECT_EQ(particles.Particle(1).alive, 1);
    EXPECT_FLOAT_EQ(particles.Particle(1).lifetime, 7.0f);
    EXPECT_EQ(particles.Particle(3).alive, 0);
    particles.ReleaseParticles();
}

TEST(ParticleSystem, MovesBySpeedTimesVelocityAndFallsOnlyWithGravity) {
    for (const bool gravity : {false, true}) {
        SCOPED_TRACE(gravity);
        ParticleSystem particles;
        particles.InitParticles(nullptr, gravity);
        particles.Emit({1, 2, 3}, {0.5f, 1.0f, -0.25f}, 0.2f, 2, 6, 12, 255, -1, 255, 255, 255);
        particles.UpdateParticles(2.0f);
        const DustParticle& p = particles.Particle(0);
        EXPECT_FLOAT_EQ(p.position.x, 1.2f);
        EXPECT_FLOAT_EQ(p.position.y, 2.4f);
        EXPECT_FLOAT_EQ(p.position.z, 2.9f);
        EXPECT_FLOAT_EQ(p.velocity.y, gravity ? 1.0f - 1.3f : 1.0f);
        EXPECT_FLOAT_EQ(p.age, 2.0f);
        // Alive until its age passes the lifetime.
        particles.UpdateParticles(10.0f);
        EXPECT_EQ(p.alive, 1);
        particles.UpdateParticles(0.01f);
        EXPECT_EQ(p.alive, 0);
        particles.ReleaseParticles();
    }
}

TEST(ParticleSystem, IsInvisibleAtBirthAndDeathAndOpaqueAtHalfItsLife) {
    const struct {
        float age, fadeInPoint, alpha;
    } cases[] = {
        {0.0f, -1.0f, 0.0f},   {2.5f, -1.0f, 127.5f},
        {5.0f, -1.0f, 255.0f}, {7.5f, -1.0f, 127.5f},
        {10.0f, -1.0f, 0.0f},  {1.0f, 0.2f, 255.0f},
        {2.0f, 0.2f, 255.0f},  {6.0f, 0.2f, 4.0f * 255.0f / 9.8f},
        {10.0f, 0.2f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age << " fade-in " << c.fadeInPoint);
        DustParticle p = {};
        p.alive = 1;
        p.lifetime = 10.0f;
        p.peakAlpha = 255.0f;
        p.age = c.age;
        p.fadeInPoint = c.fadeInPoint;
        EXPECT_FLOAT_EQ(ParticleSystem::ParticleAlpha(p), c.alpha);
    }
}

namespace {

// Counts the draws of non-indexed primitives on a real device.
class CountingDevice final : public ForwardingDevice {
public:
    explicit CountingDevice(IDirect3DDevice8* real) : ForwardingDevice(real) {}
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT s, UINT n) override {
        ++draws;
        primitives += n;
        return ForwardingDevice::DrawPrimitive(t, s, n);
    }
    int draws = 0;
    UINT primitives = 0;
};

class ParticleDrawTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override {
        SetDialogsEnabled(false);
        // A soft-edged puff would blur the probes: solid white, opaque.
        const formats::Bytes tga = formats::WriteTga(formats::Image(16, 16, 0xFFFFFFFFu));
        dir.WriteFile("Texture/roller.tga", std::string(tga.begin(), tga.end()));
        window_ = CreateGameWindow("Dunmarrow test", int(kSize), int(kSize), DefWindowProcA);
        ASSERT_NE(window_, nullptr) << PlatformError();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        IDirect3DDevice8* real = CreateWindowedTestDevice(d3d_, window_, kSize, kSize);
        ASSERT_NE(real, nullptr);
        device_ = new CountingDevice(real);
        real->Release();
        device_->CapturePresentedFrames(true);
        gTextureCache.BindDevice(d3d_, device_, D3DFMT_X8R8G8B8, window_);
        gBufferPool.BindDevice(device_, window_);
        // The camera 10 units before the origin; 2.5 units either side fill the view.
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 2.0f * std::atan(0.25f), 1.0f, 1.0f, 100.0f);
        device_->SetTransform(D3DTS_VIEW, &view);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        particles.InitParticles(device_, false);
    }
    void TearDown() override {
        particles.ReleaseParticles();
        gTextureCache.ReleaseAll();
        gBufferPool.ReleaseAll();
        gBufferPool.Unbind();
        gTextureCache.Unbind();
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
    }
    void Frame() {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        particles.DrawParticles(device_);
        device_->EndScene();
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_TRUE(frame.Grab(device_));
    }

    ScopedGameDir dir;
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    CountingDevice* device_ = nullptr;
    ParticleSystem particles;
    CapturedFrame frame;
};

}  // namespace

TEST_F(ParticleDrawTest, LivingParticlesAreDrawnAsPuffsWithTheirAlphaInOneDraw) {
    // Left: half its life, opaque. Right: a quarter, half faded. Top: just born.
    particles.Emit({-1.5f, -1.0f, 0}, kStill, 1, 0.5f, 0.5f, 10, 255, -1, 255, 255, 255);
    particles.Emit({1.5f, -1.0f, 0}, kStill, 1, 0.5f, 0.5f, 20, 255, -1, 255, 255, 255);
    particles.Emit({0, 1.5f, 0}, kStill, 1, 0.5f, 0.5f, 2000, 255, -1, 255, 255, 255);
    particles.UpdateParticles(5.0f);
    Frame();
    EXPECT_EQ(device_->draws, 1);
    EXPECT_EQ(device_->primitives, 6u);
    EXPECT_EQ(particles.DrawnLastFrame(), 3);
    // World x -1.5 and 1.5, y -1 are pixels (12.8, 44.8) and (51.2, 44.8).
    const Rgb left = frame.Pixel(13, 44), right = frame.Pixel(51, 44), top = frame.Pixel(32, 12);
    EXPECT_NEAR(left.r, 255, 3);
    // Colour 127 with alpha 127, blended by that alpha once more.
    EXPECT_NEAR(right.g, 63, 3);
    EXPECT_LE(top.b, 2);
    // Between them the frame is untouched.
    EXPECT_EQ(frame.Pixel(32, 44).r, 0);
    EXPECT_EQ(frame.Pixel(13, 32).r, 0);
}

TEST_F(ParticleDrawTest, SizeGrowsFromStartToEndOverTheLife) {
    // Half-size 0.5 at birth, 1.5 at death: 1.0 at half its life.
    particles.Emit({0, 0, 0}, kStill, 1, 0.5f, 1.5f, 10, 255, -1, 255, 255, 255);
    particles.UpdateParticles(5.0f);
    Frame();
    EXPECT_FLOAT_EQ(particles.Particle(0).size, 1.0f);
    // 1.0 unit is 12.8 pixels from the centre: inside at 11, outside at 15.
    EXPECT_GT(frame.Pixel(32 + 11, 32).r, 200);
    EXPECT_EQ(frame.Pixel(32 + 15, 32).r, 0);
    EXPECT_GT(frame.Pixel(32, 32 - 11).r, 200);
    EXPECT_EQ(frame.Pixel(32, 32 - 15).r, 0);
}

TEST_F(ParticleDrawTest, APuffOnTheGroundEndsInItsSoftRimInsteadOfAStraightCut) {
    // A soft round puff, opaque in the middle and clear at its rim.
    formats::Image puff(32, 32, 0x00FFFFFFu);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float r = std::hypot(float(x) - 15.5f, float(y) - 15.5f) / 15.5f;
            const int a = int(255.0f * std::clamp(1.2f - 1.2f * r, 0.0f, 1.0f));
            puff.Set(x, y, (uint32_t(a) << 24) | 0x00FFFFFFu);
        }
    const formats::Bytes tga = formats::WriteTga(puff);
    dir.WriteFile("Texture/roller.tga", std::string(tga.begin(), tga.end()));
    particles.ReleaseParticles();
    particles.InitParticles(device_, false);
    // Flat ground at height 0, the camera 1.5 above it looking at the origin.
    TNode_Terra terra;
    terra.cols = terra.rows = 11;
    terra.cellX = terra.cellZ = 10.0f;
    terra.width = terra.depth = 100.0f;
    terra.vertices.assign(121, TerraGridVertex{});
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c) {
            TerraGridVertex& v = terra.vertices[size_t(c + r * 11)];
            v.x = float(c) * 10.0f - 50.0f;
            v.z = 50.0f - float(r) * 10.0f;
        }
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(0, 1.5f, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device_->SetTransform(D3DTS_VIEW, &view);
    int ground = -1;
    ASSERT_TRUE(gBufferPool.CreateVertexBuffer(&ground, kFvfWorld, 6));
    auto* g = reinterpret_cast<BillboardVertex*>(gBufferPool.LockVertices(ground));
    const float corners[6][2] = {{-50, -9}, {-50, 50}, {50, -9}, {50, -9}, {-50, 50}, {50, 50}};
    for (int i = 0; i < 6; ++i)
        g[i] = BillboardVertex{corners[i][0], 0, corners[i][1], 0, 1, 0, 0xFF282828u, 0, 0};
    gBufferPool.UnlockVertices(ground);
    // The puff's middle sits on the ground, at full strength half-way through its life.
    particles.Emit({0, 0, 0}, kStill, 1, 1.5f, 1.5f, 10, 255, -1, 255, 255, 255);
    particles.UpdateParticles(5.0f);

    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device_->SetTexture(0, nullptr);
    gBufferPool.UseVertices(0, ground);
    device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    particles.DrawParticles(device_, &terra);
    device_->EndScene();
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(frame.Grab(device_));
    gBufferPool.ReleaseVertexBuffer(ground);

    // The ground's horizon line under the puff is where the origin projects.
    D3DXMATRIX projection;
    device_->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    D3DXVECTOR3 screen;
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVec3TransformCoord(&screen, &origin, &viewProjection);
    const int groundRow = int((0.5f - 0.5f * screen.y) * float(kSize));
    // Down the puff's middle to the ground, it fades out over several rows
    // instead of stopping at a straight cut: no big step from one row to the next.
    int biggestStep = 0;
    for (int row = groundRow - 12; row < groundRow + 6 && row + 1 < int(kSize); ++row) {
        const int step = frame.Pixel(32, UINT(row)).r - frame.Pixel(32, UINT(row + 1)).r;
        biggestStep = std::max(biggestStep, step);
    }
    EXPECT_LT(biggestStep, 80);
    // The puff itself is there above it.
    EXPECT_GT(frame.Pixel(32, UINT(groundRow - 10)).r, 150);
}

TEST_F(ParticleDrawTest, NothingAliveDrawsNothing) {
    Frame();
    EXPECT_EQ(device_->draws, 0);
    EXPECT_EQ(frame.Pixel(32, 32).r, 0);
}

TEST_F(ParticleDrawTest, RacingWithAFullPoolAllocatesNothing) {
    TNode_Terra terra;
    terra.cols = terra.rows = 11;
    terra.cellX = terra.cellZ = 10.0f;
    terra.width = terra.depth = 100.0f;
    for (RaceCar& car : gRaceCars) car = RaceCar{};
    for (int slot = 0; slot < kCarSlots; ++slot) {
        gRaceCarIndex[slot] = slot;
        gRaceCars[slot].position = D3DXVECTOR3(-1.0f + float(slot), 0, 0);
        gRaceCars[slot].driveForce = 8.0f;
    }
    const std::vector<int> dusty = {5, 5, 4, 4};
    float dustTimer = 0.0f;
    std::srand(1);
    // The first frame builds the device's shader and is not counted.
    UpdateDust(2, &dustTimer, 16.0f, &terra, dusty, particles);
    Frame();
    // Long-lived puffs fill all but ten slots; the cars fill the rest and more.
    while (particles.AliveCount() < ParticleSystem::kMaxParticles - 10)
        particles.Emit({0, 0, 0}, kStill, 0.0f, 1, 1, 1e6f, 255, -1, 255, 255, 255);
    ResetAllocationCount();
    CountAllocations(true);
    int most = 0;
    for (int frame = 0; frame < 300; ++frame) {
        UpdateDust(2, &dustTimer, 16.0f, &terra, dusty, particles);
        most = std::max(most, particles.AliveCount());
        device_->BeginScene();
        particles.DrawParticles(device_);
        device_->EndScene();
    }
    CountAllocations(false);
    EXPECT_EQ(AllocationCount(), 0);
    EXPECT_EQ(most, ParticleSystem::kMaxParticles);
    EXPECT_EQ(particles.DrawnLastFrame(), particles.AliveCount());
    for (RaceCar& car : gRaceCars) car = RaceCar{};
    for (int& index : gRaceCarIndex) index = -1;
}
