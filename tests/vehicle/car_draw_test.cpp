// Car drawing on Mesa: a red car over a white ground seen from straight
// above, checked pixel by pixel for its body and wheels, blinking, the
// environment reflections and the two kinds of shadow.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/bmp_tga.h"
#include "formats/dds.h"
#include "formats/emd.h"
#include "pictures/pictures.h"
#include "platform/system.h"
#include "render/buffer_pool.h"
#include "render/emd_mesh.h"
#include "render/mesh_cache.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_device.h"
#include "terrain/companions/terra_layer.h"
#include "vehicle/car_draw.h"
#include "vehicle/vehicle_fixture.h"

namespace {

// Width and height in pixels of the window, the device and every captured frame.
constexpr UINT kSize = 128;
constexpr float kEyeHeight = 20.0f;
// 30 degrees in radians; At uses the same field of view to map world points to pixels.
constexpr float kFov = 30.0f * 0.017453292f;
// Opaque white, the clear colour that stands for bare ground in every check.
constexpr DWORD kWhite = 0xFFFFFFFF;

// Copies a formats byte buffer into a string for ScopedGameDir::WriteFile.
std::string Bytes(const formats::Bytes& b) {
    return std::string(b.begin(), b.end());
}

// An 8 × 8 BMP of one colour, used as a flat texture.
std::string Solid(uint32_t argb) {
    return Bytes(formats::WriteBmp(formats::Image(8, 8, argb)));
}

// Horizontal squares (half-size `half`, facing up) at the given heights, one
// material: a box seen from above and from a light.
formats::EmdFile Slabs(float half, std::initializer_list<float> heights, const char* texture) {
    // Each height adds four corners, (−half, −half), (−half, half), (half, −half) and (half,
    // half), with upward normals. It also adds two triangles, (0, 1, 2) and (2, 1, 3), that cover
    // the square. k / 2 and 1 − k % 2 give the UVs (0, 1), (0, 0), (1, 1) and (1, 0).
    formats::EmdFile file;
    formats::EmdMaterial material;
    material.texture1 = texture;
    file.materials.push_back(material);
    formats::EmdObject object;
    object.name = "slabs";
    formats::EmdFaceGroup group;
    group.material = 0;
    for (float y : heights) {
        const int first = int(object.vertices.size());
        const float xs[4] = {-half, -half, half, half}, zs[4] = {-half, half, -half, half};
        for (int k = 0; k < 4; ++k) {
            formats::EmdVertex v;
            v.position = {xs[k], y, zs[k]};
            v.normals = {{0.0f, 1.0f, 0.0f}};
            v.channels = {{{float(k / 2), float(1 - k % 2)}}};
            object.vertices.push_back(v);
        }
        group.corners.push_back({first, first + 1, first + 2});
        group.corners.push_back({first + 2, first + 1, first + 3});
    }
    // Each corner's normal and UV index is 0, the single entry each vertex carries.
    group.normalCorners.assign(group.corners.size(), {0, 0, 0});
    group.uvCorners = {std::vector<formats::EmdTriangle>(group.corners.size(), {0, 0, 0})};
    object.groups.push_back(group);
    file.objects.push_back(object);
    return file;
}

// Fixture with one red car in slot 0 on flat white ground. SetUp writes the textures and meshes
// into a scoped game directory, opens a window and a D3D8 device that keeps presented frames, and
// binds the shared caches to that device. TearDown undoes this in reverse, so the next test starts
// from empty caches.
class CarDraw : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.WriteFile("Texture/red.bmp", Solid(0xFFFF0000));
        dir_.WriteFile("Texture/blue.bmp", Solid(0xFF0000FF));
        dir_.WriteFile("Texture/SimpleSh.jpg",
                       Bytes(formats::WriteBmp(formats::Image(8, 8, kWhite))));
        // The plain pictures make reflection colours easy to predict: red plus the green sphere
        // map reads yellow, and red plus the blue cube map reads magenta.
        if (contentEnvironment_) {
            dir_.WriteFile("Texture/spheremap2.bmp",
                           Bytes(formats::WriteBmp(content::PaintRaceSphereMap())));
            dir_.WriteFile("Texture/Env_cubemap.dds",
                           Bytes(formats::WriteDds(content::PaintEnvironmentCube(),
                                                   formats::DdsFormat::kDxt1, true, true)));
        } else {
            dir_.WriteFile("Texture/spheremap2.bmp", Solid(0xFF00FF00));
            const std::vector<formats::Image> faces(6, formats::Image(8, 8, 0xFF0000FF));
            dir_.WriteFile(
                "Texture/Env_cubemap.dds",
                Bytes(formats::WriteDds(faces, formats::DdsFormat::kRgba8, true, false)));
        }
        // A 2 x 2 body from the ground to 1.5 high, a 0.6 wide wheel.
        dir_.WriteFile("Meshes/Cars/body.emd",
                       Bytes(formats::WriteEmd(Slabs(1.0f, {0.0f, 1.5f}, "red.bmp"))));
        dir_.WriteFile("Meshes/Cars/wheel.emd",
                       Bytes(formats::WriteEmd(Slabs(0.3f, {0.0f}, "blue.bmp"))));

        window_ = CreateGameWindow("Dunmarrow test", int(kSize), int(kSize), DefWindowProcA);
        ASSERT_NE(window_, nullptr) << PlatformError();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        // The back buffer matches kSize, so At's pixel arithmetic holds.
        device_ = CreateWindowedTestDevice(d3d_, window_, kSize, kSize);
        ASSERT_NE(device_, nullptr);
        // Presented frames are kept so that DrawFrame can read pixels back after Present.
        device_->CapturePresentedFrames(true);
        // The caches and the scene manager share this device; TearDown unbinds them before the
        // device is released.
        gTextureCache.BindDevice(d3d_, device_, D3DFMT_X8R8G8B8, window_);
        gBufferPool.BindDevice(device_, window_);
        gMeshCache.BindDevice(device_, window_);
        gSceneManager.device = device_;

        // A 21 × 21 grid of one-unit cells at height 0 lies under the car; the projected-shadow
        // test swaps it for three-unit cells.
        MakeFlatTerrain(&terra_, 21, 21, 1.0f, 0.0f);
        // Only slot 0 holds a car (car 0); -1 marks the other slots, the value TearDown gives all
        // of them.
        for (int slot = 0; slot < kCarSlots; ++slot) gRaceCarIndex[slot] = slot == 0 ? 0 : -1;
        RaceCar& car = gRaceCars[0];
        // Resetting to defaults keeps fields set by an earlier test, such as blinking or speed
        // scale, from leaking in.
        car = RaceCar();
        car.bodyMesh = gMeshCache.Load("body.emd", "Meshes/Cars/");
        car.wheelMesh = gMeshCache.Load("wheel.emd", "Meshes/Cars/");
        car.position = D3DXVECTOR3(0, 0, 0);
        car.bodyMeshOffset = D3DXVECTOR3(0, 0.75f, 0);
        D3DXMatrixIdentity(&car.bodyMatrix);
        // The box matches the body slabs: 2 wide, 1.5 high and 2 deep.
        car.box1Size = D3DXVECTOR3(2, 1.5f, 2);
        // Wheels beyond the body's corners, where the camera sees them.
        const float corners[4][2] = {{2.2f, 2.2f}, {2.2f, -2.2f}, {-2.2f, 2.2f}, {-2.2f, -2.2f}};
        for (int w = 0; w < 4; ++w)
            D3DXMatrixTranslation(&car.wheelMatrix[w], corners[w][0], 0.3f, corners[w][1]);
        gBufferPool.CreateVertexBuffer(&car.shadowBuffer, 338, kCarShadowPatchVertices);
        LoadCarPictures();
        EmdMesh* body = gMeshCache.GetMesh(car.bodyMesh.index);
        // Failing here stops the test before any drawing if the body did not load.
        ASSERT_TRUE(body && !body->objects.empty()) << "the body mesh loads";
    }

    void TearDown() override {
        // Any message box raised during the test fails it here.
        boxes_.ExpectNone();
        ReleaseCarPictures();
        for (int slot = 0; slot < kCarSlots; ++slot) gRaceCarIndex[slot] = -1;
        gRaceCars[0] = RaceCar();
        gSceneManager.device = nullptr;
        gMeshCache.ReleaseAll();
        gMeshCache.Unbind();
        gTextureCache.ReleaseAll();
        gBufferPool.ReleaseAll();
        gBufferPool.BindDevice(nullptr, nullptr);
        // The device is released before the Direct3D object and the window, the reverse of their
        // creation.
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
    }

    // One frame over white ground from kEyeHeight straight above: +x to the
    // right, +z up the screen.
    void DrawFrame(const CarDrawSettings& settings) {
        // Looking straight down from above the origin, with +z as up, makes +x the screen's right
        // and +z its top, which is the mapping At assumes.
        const D3DXVECTOR3 eye(0, kEyeHeight, 0), at(0, 0, 0), up(0, 0, 1);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The aspect is 1:1 for the square frame, and near 1 with far 100 keeps the ground, 20
        // away, inside the depth range.
        D3DXMatrixPerspectiveFovLH(&projection, kFov, 1.0f, 1.0f, 100.0f);
        device_->SetTransform(D3DTS_VIEW, &view);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        // The frustum is taken from the transforms just set, before any car is drawn.
        UpdateFrustum(device_, ViewFrustum);
        device_->BeginScene();
        // Clears colour to white and depth to 1, the far plane, so every car pixel passes the
        // depth test.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWhite, 1.0f, 0);
        // Culling is off, so the slabs show whichever way their triangles wind.
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        // The ground lies behind the car: its shadow must not cover the car.
        device_->SetRenderState(D3DRS_ZENABLE, TRUE);
        DrawRaceCars(device_, settings);
        device_->EndScene();
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // frame_ then points at the captured pixels that At reads.
        ASSERT_TRUE(device_->GetPresentedFrame(&frame_, &frameWidth_, &frameHeight_));
    }

    // The pixel showing the world point (x, y, z).
    Rgb At(float x, float y, float z) const {
        // f is the cotangent of half the field of view (≈ 3.73), and depth is the point's distance
        // below the eye. The body point (1.8, 1.5, 0.8) has depth 18.5, so fx = 0.5 + 0.5 × 3.73 ×
        // 1.8 / 18.5 ≈ 0.68, which is pixel column 87. z is negated because rows grow downwards.
        const float f = 1.0f / std::tan(kFov / 2), depth = kEyeHeight - y;
        const float fx = 0.5f + 0.5f * f * x / depth, fy = 0.5f - 0.5f * f * z / depth;
        const UINT px = UINT(fx * float(kSize)), py = UINT(fy * float(kSize));
        const BYTE* p = frame_ + (size_t(py) * frameWidth_ + px) * 4;
        // Each pixel is four bytes, read as red, green and blue from the first three.
        return Rgb{p[0], p[1], p[2]};
    }

    // Shadow targets and terrain always come from the fixture; only the modes vary between tests.
    CarDrawSettings Settings(int reflection, int shadow) {
        CarDrawSettings s;
        s.reflectionMode = reflection;
        s.shadowMode = shadow;
        s.shadowTargets = targets_;
        s.terra = &terra_;
        return s;
    }

    // Set by the derived fixture before CarDraw::SetUp chooses the environment pictures.
    bool contentEnvironment_ = false;  // the content tool's environment pictures
    MessageBoxCapture boxes_;          // any box fails the test
    ScopedGameDir dir_;
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    const BYTE* frame_ = nullptr;
    UINT frameWidth_ = 0, frameHeight_ = 0;
    TNode_Terra terra_;
    // Empty until a test calls CreateCarShadowTargets; each such test releases them.
    TextureRef targets_[2] = {};
};

// Each channel may differ from the wanted value by up to 24.
void ExpectColour(const Rgb& seen, const Rgb& want, const char* what) {
    EXPECT_NEAR(seen.r, want.r, 24) << what;
    EXPECT_NEAR(seen.g, want.g, 24) << what;
    EXPECT_NEAR(seen.b, want.b, 24) << what;
}

TEST_F(CarDraw, PlacesTheBodyAtItsOffsetAndTheWheelsAtTheirMatrices) {
    // Moving the car one unit along +x and adding 1 to each wheel matrix's x translation shifts
    // everything together. The body now spans 0 to 2, so x = −0.3 is bare ground, and the wheels
    // sit at x = 3.2 and −1.2.
    gRaceCars[0].position = D3DXVECTOR3(1.0f, 0, 0);
    for (D3DXMATRIX& wheel : gRaceCars[0].wheelMatrix) wheel._41 += 1.0f;
    DrawFrame(Settings(0, 0));
    ExpectColour(At(1.0f, 1.5f, 0.0f), {255, 0, 0}, "body centre");
    ExpectColour(At(1.8f, 1.5f, 0.8f), {255, 0, 0}, "body near a corner");
    ExpectColour(At(-0.3f, 0.0f, 0.0f), {255, 255, 255}, "left of the moved body");
    ExpectColour(At(3.2f, 0.3f, 2.2f), {0, 0, 255}, "front right wheel");
    ExpectColour(At(-1.2f, 0.3f, -2.2f), {0, 0, 255}, "rear left wheel");
    ExpectColour(At(1.0f, 0.0f, 2.2f), {255, 255, 255}, "between the wheels");
}

TEST_F(CarDraw, BlinkingHidesBodyWheelsAndShadowInTheOffPhase) {
    RaceCar& car = gRaceCars[0];
    car.blinking = true;
    const struct {
        float phase;
        bool shown;
    } cases[] = {{-0.1f, false}, {-0.001f, false}, {0.0f, true}, {0.12f, true}};
    for (const auto& c : cases) {
        car.blinkPhase = c.phase;
        DrawFrame(Settings(0, 1));
        // With shadow mode 1 the blob darkens (1.6, 0, 0), just outside the body's 1-unit edge, so
        // a white pixel there shows that the shadow is hidden too.
        const Rgb body = At(0, 1.5f, 0), wheel = At(2.2f, 0.3f, 2.2f), shadow = At(1.6f, 0, 0);
        if (c.shown) {
            ExpectColour(body, {255, 0, 0}, "body in the on phase");
            ExpectColour(wheel, {0, 0, 255}, "wheel in the on phase");
            EXPECT_LT(shadow.r + shadow.g + shadow.b, 60) << "blob shadow in the on phase";
        } else {
            ExpectColour(body, {255, 255, 255}, "body in the off phase");
            ExpectColour(wheel, {255, 255, 255}, "wheel in the off phase");
            ExpectColour(shadow, {255, 255, 255}, "shadow in the off phase");
        }
    }
}

TEST_F(CarDraw, ReflectionModesAddTheirEnvironmentToTheBodyOnly) {
    const struct {
        int mode;
        Rgb body;
        const char* what;
    } cases[] = {
        {0, {255, 0, 0}, "no reflection"},
        {1, {255, 255, 0}, "green sphere map added"},
        {2, {255, 0, 255}, "blue cube map added"},
    };
    for (const auto& c : cases) {
        DrawFrame(Settings(c.mode, 0));
        // The body shows red with the environment colour added, and the wheel at (−2.2, 0.3, 2.2)
        // keeps its blue in every mode.
        ExpectColour(At(0, 1.5f, 0), c.body, c.what);
        // The wheels never reflect.
        ExpectColour(At(-2.2f, 0.3f, 2.2f), {0, 0, 255}, c.what);
    }
}

class CarDrawInTheContentsEnvironment : public CarDraw {
protected:
    // The flag must be set before the base SetUp, which chooses the environment pictures from it.
    void SetUp() override {
        contentEnvironment_ = true;
        CarDraw::SetUp();
    }
};

TEST_F(CarDrawInTheContentsEnvironment, TheRedPaintStaysRedUnderBothReflections) {
    // The reflection adds smoothly: a light environment turns every car pale.
    for (int mode : {1, 2}) {
        DrawFrame(Settings(mode, 0));
        // Three points across the body at z = 0.3; at each one, red must stay above 200 and green
        // and blue below 100.
        for (const float x : {-0.6f, 0.0f, 0.6f}) {
            const Rgb body = At(x, 1.5f, 0.3f);
            EXPECT_GT(body.r, 200) << "mode " << mode;
            EXPECT_LT(std::max(body.g, body.b), 100) << "mode " << mode << ": washed out at " << x;
        }
    }
}

TEST_F(CarDraw, ShadowModesDarkenTheGroundWhereTheirShadowFalls) {
    // Level 5 gives 256-pixel targets, as the detail-level test shows.
    ASSERT_NO_FATAL_FAILURE(CreateCarShadowTargets(targets_, 5));
    ASSERT_TRUE(gTextureCache.IsLoaded(targets_[0]));
    // The light stands at (-15, 30, -15) from the car: the silhouette falls
    // towards +x and +z, half a unit per unit of height.
    const struct {
        int mode;
        float x, z;
        bool dark;
        const char* what;
    } cases[] = {
        {0, 1.6f, 0.0f, false, "no shadow beside the body"},
        {1, 1.6f, 0.0f, true, "blob beside the body"},
        {1, -1.6f, 0.0f, true, "blob on the other side too"},
        {1, 3.2f, 0.0f, false, "beyond the blob's 2.5 half-length"},
        {2, 1.45f, 1.45f, true, "silhouette away from the light"},
        {2, -1.45f, -1.45f, false, "no silhouette towards the light"},
        {2, 1.6f, -1.6f, false, "no silhouette to the side"},
    };
    // A point at height h shifts by 15h / (30 − h). The body's top at 1.5 moves about 0.79, so
    // (1.45, 1.45), beyond the body's 1.0 edge, falls in the silhouette, while (−1.45, −1.45) and
    // (1.6, −1.6) do not. The blob reaches 1.6 on either side but not 3.2.
    for (const auto& c : cases) {
        DrawFrame(Settings(0, c.mode));
        const Rgb ground = At(c.x, 0.0f, c.z);
        // White ground sums to 765; dark means below 600 and bare means above 740.
        const int sum = ground.r + ground.g + ground.b;
        if (c.dark) {
            EXPECT_LT(sum, 600) << c.what;
        } else {
            EXPECT_GT(sum, 740) << c.what;
        }
    }
    // The body itself is untouched by its shadow.
    DrawFrame(Settings(0, 2));
    ExpectColour(At(0, 1.5f, 0), {255, 0, 0}, "body over its shadow");
    ReleaseCarShadowTargets(targets_);
}

TEST_F(CarDraw, AProjectedShadowDrawsOnlyTheGroundTrianglesItCanDarken) {
    // Cells 3 units wide, so the patch is five cells a side, 50 triangles. A
    // small square held 6 high casts its shadow through the light at
    // (-15, 30, -15) from the car onto (3.75, 3.75), away from the car.
    MakeFlatTerrain(&terra_, 21, 21, 3.0f, 0.0f);
    ASSERT_NO_FATAL_FAILURE(CreateCarShadowTargets(targets_, 5));
    RaceCar& car = gRaceCars[0];
    // The wheel's 0.6 square becomes the body, raised 6 above the ground, and index -1 removes the
    // wheels, so only that square casts a shadow: 15 × 6 / (30 − 6) = 3.75 puts it at (3.75,
    // 3.75).
    car.bodyMesh = gMeshCache.Load("wheel.emd", "Meshes/Cars/");
    car.bodyMeshOffset = D3DXVECTOR3(0, 6.0f, 0);
    car.wheelMesh.index = -1;
    DrawFrame(Settings(0, 2));
    // shadowTriangles is the number of ground triangles drawn for the shadow, expected to be
    // between 1 and 12.
    EXPECT_GT(car.shadowTriangles, 0);
    EXPECT_LE(car.shadowTriangles, 12) << "a few cells around the far shadow, not all 50";
    const Rgb shadow = At(3.75f, 0.0f, 3.75f), away = At(-3.75f, 0.0f, -3.75f);
    EXPECT_LT(shadow.r + shadow.g + shadow.b, 600) << "the shadow cast away from the car";
    EXPECT_GT(away.r + away.g + away.b, 740) << "the ground towards the light";
    ReleaseCarShadowTargets(targets_);
}

TEST_F(CarDraw, SlowMotionTrailsTheCarWithFadingCopiesBehindIt) {
    // Full drive along +x at the lowest speed scale: four copies reaching
    // 0.35 k, 0.7 k, 1.05 k and 1.4 k behind, k = 0.45 / 0.55.
    RaceCar& car = gRaceCars[0];
    // driveForce equal to MAX_SPEED is full drive along heading 0, the +x axis.
    car.MAX_SPEED = 12.0f;
    car.driveForce = 12.0f;
    car.heading = 0.0f;
    const struct {
        int trailMode;
        bool trails;
        float speedScale;
        bool behind;  // translucent red beyond the body's rear edge
        const char* what;
    } cases[] = {
        {4, true, 0.45f, true, "Slow Motion trails the player"},
        {4, false, 0.45f, false, "trails switched off by the detail level"},
        {4, true, 1.0f, false, "no trail at full speed scale"},
        {2, true, 0.45f, false, "Slow Down trails the opponents, not the player"},
    };
    for (const auto& c : cases) {
        gTrailMode = c.trailMode;
        car.speedScale = c.speedScale;
        CarDrawSettings settings = Settings(0, 0);
        settings.motionTrails = c.trails;
        DrawFrame(settings);
        // The point (−1.6, 1.5, 0) lies behind the body's rear edge at −1. A trail copy there is
        // red blended with the white ground, so green stays between 60 and 230.
        const Rgb behind = At(-1.6f, 1.5f, 0.0f);
        if (c.behind) {
            EXPECT_GT(behind.r, 235) << c.what;
            EXPECT_LT(behind.g, 230) << c.what;
            EXPECT_GT(behind.g, 60) << c.what << ": the copies are translucent";
        } else {
            ExpectColour(behind, {255, 255, 255}, c.what);
        }
        // Nothing ahead of the car.
        ExpectColour(At(1.6f, 1.5f, 0.0f), {255, 255, 255}, c.what);
        ExpectColour(At(0, 1.5f, 0), {255, 0, 0}, c.what);
    }
    // gTrailMode is global, so it is set back to 0 for later tests.
    gTrailMode = 0;
}

TEST_F(CarDraw, LayerLightingMultipliesTheCarByTheLayerPictureUnderIt) {
    // The picture's left half is grey, its right half white.
    formats::Image picture(8, 8, kWhite);
    for (int y = 0; y < 8; ++y) {
        // Columns 0 to 3 of the 8-pixel picture are grey 0x80, which multiplies red 255 down to
        // 128.
        for (int x = 0; x < 4; ++x) picture.Set(x, y, 0xFF808080);
    }
    dir_.WriteFile("Texture/halves.bmp", Bytes(formats::WriteBmp(picture)));
    TNode_GFX_TerraLayer layer;
    layer.quads.resize(1);
    LayerQuad& quad = layer.quads[0];
    quad.layer = gTextureCache.Load("halves.bmp", "Texture/", true);
    quad.z0 = 10.0f;
    quad.halfD = 10.0f;
    terra_.companions.push_back(&layer);
    // The car stands at x = 0; the quad spans x0 .. x0 + 2 halfW.
    const struct {
        bool lighting;
        float x0, halfW;
        int red;
        const char* what;
    } cases[] = {
        {true, -2.0f, 10.0f, 128, "over the grey half of the picture"},
        {true, -18.0f, 10.0f, 255, "over the white half of the picture"},
        {false, -2.0f, 10.0f, 255, "layer lighting off"},
        {true, -20.0f, 8.05f, 128, "3.9 units beyond the quad's edge"},
        {true, -20.0f, 8.0f, 255, "on the quad's edge enlarged by 4"},
    };
    // With x0 = −2 and halfW = 10 the quad spans −2 to 18, so the car at 0 sits a tenth of the way
    // across, over grey; x0 = −18 puts it nine tenths across, over white. With x0 = −20 the quad
    // ends at −3.9 for halfW 8.05 and at −4 for halfW 8. The car still reads grey 3.9 beyond the
    // edge but reads white at exactly 4.
    for (const auto& c : cases) {
        quad.x0 = c.x0;
        quad.halfW = c.halfW;
        CarDrawSettings settings = Settings(0, 0);
        settings.layerLighting = c.lighting;
        DrawFrame(settings);
        ExpectColour(At(0, 1.5f, 0), {c.red, 0, 0}, c.what);
        // The ground beside the car stays white, so the layer picture tints only the car.
        ExpectColour(At(3.5f, 0.0f, 0.0f), {255, 255, 255}, c.what);
    }
    // The layer is a local object, so its pointer is removed before the test returns.
    terra_.companions.clear();
}

TEST_F(CarDraw, ShadowTargetsFollowTheDetailLevel) {
    const struct {
        int level;
        UINT size;  // 0: none
    } cases[] = {{0, 0}, {4, 0}, {5, 256}, {6, 256}, {7, 512}};
    for (const auto& c : cases) {
        CreateCarShadowTargets(targets_, c.level);
        for (const TextureRef& target : targets_) {
            IDirect3DSurface8* surface = gTextureCache.GetSurface(target, 0);
            ASSERT_EQ(surface != nullptr, c.size > 0) << "level " << c.level;
            if (!surface) continue;
            D3DSURFACE_DESC desc{};
            surface->GetDesc(&desc);
            // The surface from GetSurface is released once its description has been read.
            surface->Release();
            EXPECT_EQ(desc.Width, c.size) << "level " << c.level;
            EXPECT_EQ(desc.Height, c.size) << "level " << c.level;
        }
    }
    ReleaseCarShadowTargets(targets_);
    // Releasing leaves the reference with index -1.
    EXPECT_EQ(targets_[0].index, -1);
}

}  // namespace
