/*
 * Checks MeshCache, which loads EMD files from a temporary game directory into numbered records
 * and hands out MeshRefs carrying index, name and folder. The tests cover sharing a record by name
 * and folder, unload and reload into the same index, and the record and warning box left for a
 * file that cannot be used. They also cover images passed in memory, the need for a bound device,
 * and a full render checked pixel by pixel. SetUp binds the cache to the recording device only
 * after the base fixture has created it. TearDown releases every mesh before the base fixture
 * releases the texture cache, the buffer pool and the device.
 */
#include "render/mesh_cache.h"

#include <gtest/gtest.h>

#include "formats/bmp_tga.h"
#include "mesh_fixtures.h"
#include "mesh_test_device.h"
#include "render/view_frustum.h"
#include "support/temp_dir.h"

namespace {

// The exact text of the warning box shown for a mesh that did not load.
std::string WarningFor(const std::string& name) {
    return "Warning!: EMD file " + name + " not loaded. There why some objects will be missed.";
}

// A 4 x 4 BMP of one colour, as bytes ready for WriteFile.
std::string Picture(uint32_t colour) {
    const formats::Bytes bytes = formats::WriteBmp(formats::Image(4, 4, colour));
    return std::string(bytes.begin(), bytes.end());
}

class MeshCacheTest : public MeshDeviceTest {
public:
    void SetUp() override {
        MeshDeviceTest::SetUp();
        cache.BindDevice(device_, window_);
    }
    void TearDown() override {
        cache.ReleaseAll();
        for (FrustumPlane& p : ViewFrustum) p = {};
        MeshDeviceTest::TearDown();
    }

    // Both squares are 3 wide at z 10. The left one, at x -5, has one group using red.bmp; the
    // right one, at x 5, keeps the fixture's single group with no material.
    formats::EmdFile TwoSquares() {
        formats::EmdFile file;
        file.materials = {Material("red.bmp")};
        file.objects = {Square("left", -5, 0, 10, 1.5f, {0}), Square("right", 5, 0, 10, 1.5f)};
        return file;
    }

    ScopedGameDir dir;
    MeshCache cache;
};

TEST_F(MeshCacheTest, SharesOneRecordForTheSameFile) {
    dir.WriteFile("Meshes/rock.emd", EmdBytes(TwoSquares()));
    dir.WriteFile("Texture/red.bmp", Picture(0xFFFF0000));
    // The first load parses the file; the second, with the same name and folder, finds the record,
    // so ParseCount stays 1.
    const MeshRef first = cache.Load("rock.emd", "Meshes/");
    const MeshRef second = cache.Load("rock.emd", "Meshes/");
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(second.index, first.index);
    EXPECT_STREQ(second.name, "rock.emd");
    EXPECT_STREQ(second.folder, "Meshes/");
    EXPECT_EQ(cache.ParseCount(), 1);
    EXPECT_TRUE(boxes_.Boxes().empty());

    // Same name from another folder (even one that resolves to the same file) is another record.
    const MeshRef other = cache.Load("rock.emd", "Meshes\\");
    EXPECT_EQ(other.index, 1);
    EXPECT_EQ(cache.ParseCount(), 2);

    // Their material textures are shared through the texture cache.
    const EmdMesh* a = cache.GetMesh(first.index);
    const EmdMesh* b = cache.GetMesh(other.index);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->objects.size(), 2u);
    EXPECT_STREQ(a->objects[1].name, "right");
    EXPECT_TRUE(gTextureCache.IsLoaded(a->materials[0].texture1));
    EXPECT_STREQ(a->materials[0].texture1.folder, "Texture\\");
    EXPECT_EQ(a->materials[0].texture1.index, b->materials[0].texture1.index);
    EXPECT_EQ(a->materials[0].texture2.index, -1);  // no second texture

    // Unloading one mesh keeps the texture the other still draws with.
    const TextureRef red = a->materials[0].texture1;
    // Unload empties the record but keeps it, so the pointer `a` stays valid. The texture stays
    // loaded until the last mesh using it is unloaded.
    cache.Unload(first);
    EXPECT_FALSE(cache.IsLoaded(first));
    EXPECT_TRUE(a->objects.empty());
    EXPECT_TRUE(gTextureCache.IsLoaded(red));
    cache.Unload(other);
    EXPECT_FALSE(gTextureCache.IsLoaded(red));

    // An unloaded record loads again into the same index.
    EXPECT_EQ(cache.Load("rock.emd", "Meshes/").index, first.index);
    EXPECT_TRUE(cache.IsLoaded(first));
    EXPECT_EQ(cache.ParseCount(), 3);
    EXPECT_EQ(cache.Count(), 2);
}

TEST_F(MeshCacheTest, WarnsAndKeepsANotLoadedRecordForAFileItCannotUse) {
    // Four ways to fail: no file, a changed version byte, the last 5 bytes cut off, and a face
    // corner that names vertex 9 in a square with 4 vertices.
    formats::Bytes old = formats::WriteEmd(TwoSquares());
    old[5] = 0x02;  // version 0x0200
    formats::Bytes truncated = formats::WriteEmd(TwoSquares());
    truncated.resize(truncated.size() - 5);
    formats::EmdFile outOfRange = TwoSquares();
    outOfRange.objects[1].groups[0].corners[1] = {2, 1, 9};  // a corner past the vertices
    const formats::Bytes hostile = formats::WriteEmd(outOfRange);
    struct Case {
        const char* name;
        const formats::Bytes* bytes;  // null: no file at all
        bool stdoutLine;
    } cases[] = {
        {"missing.emd", nullptr, true},
        {"old.emd", &old, false},
        {"truncated.emd", &truncated, false},
        {"hostile.emd", &hostile, false},
    };
    for (const Case& c : cases) {
        if (c.bytes)
            dir.WriteFile(std::string("Meshes/") + c.name,
                          std::string(c.bytes->begin(), c.bytes->end()));
        // Cleared for each case, so each case must raise exactly one box.
        boxes_.Clear();
        // Only the missing file also prints a line to stdout, so stdout is captured to tell the
        // cases apart.
        testing::internal::CaptureStdout();
        const MeshRef ref = cache.Load(c.name, "Meshes/");
        const std::string out = testing::internal::GetCapturedStdout();
        // Every failure still takes a record index, which stays not loaded and holds no objects.
        EXPECT_GE(ref.index, 0) << c.name;
        EXPECT_FALSE(cache.IsLoaded(ref)) << c.name;
        ASSERT_NE(cache.GetMesh(ref.index), nullptr) << c.name;
        EXPECT_TRUE(cache.GetMesh(ref.index)->objects.empty()) << c.name;
        ASSERT_EQ(boxes_.Boxes().size(), 1u) << c.name;
        EXPECT_EQ(boxes_.Lines()[0], WarningFor(c.name));
        EXPECT_EQ(out, c.stdoutLine ? "Couldn't open the model file.\n" : "") << c.name;
    }
    // Asking again warns again and reuses the record.
    boxes_.Clear();
    const int count = cache.Count();
    cache.Load("old.emd", "Meshes/");
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(cache.Count(), count);
}

TEST_F(MeshCacheTest, ParsesAGivenImageAndNeedsADevice) {
    dir.WriteFile("Texture/red.bmp", Picture(0xFFFF0000));
    const std::string image = EmdBytes(TwoSquares());
    // The third argument supplies the file's bytes, so no Meshes/inline.emd is read. red.bmp is
    // written first so that the material's texture loads.
    const MeshRef ref = cache.Load("inline.emd", "Meshes/", &image);
    EXPECT_TRUE(cache.IsLoaded(ref));
    EXPECT_EQ(cache.GetMesh(ref.index)->objects.size(), 2u);

    // A cache never bound to a device refuses the load with index -1, though the name is still
    // copied into the ref, and it makes no record.
    MeshCache unbound;
    const MeshRef none = unbound.Load("inline.emd", "Meshes/", &image);
    EXPECT_EQ(none.index, -1);
    EXPECT_STREQ(none.name, "inline.emd");
    EXPECT_EQ(unbound.GetMesh(0), nullptr);

    // A name that does not fit its field is refused, not cut to another name.
    const std::string longName(200, 'n');
    EXPECT_EQ(cache.Load(longName.c_str(), "Meshes/", &image).index, -1);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Lines()[0], WarningFor(longName));
}

// The whole road: file, cache, texture, camera and frustum, then pixels.
TEST_F(MeshCacheTest, DrawsAMeshWhereTheCameraPutsIt) {
    // From the eye the left square spans x -6.5..-3.5 at depth 10. The screen column is about 32 +
    // 32 * x / z, so it covers pixels 11 to 21 and column 16 is red. The right square covers 43 to
    // 53. The centre column 32 falls in the gap, and row 8 lies at y 7.5, above both squares.
    dir.WriteFile("Meshes/pair.emd", EmdBytes(TwoSquares()));
    dir.WriteFile("Texture/red.bmp", Picture(0xFFFF0000));
    const MeshRef ref = cache.Load("pair.emd", "Meshes/");
    EmdMesh* mesh = cache.GetMesh(ref.index);
    ASSERT_TRUE(mesh && cache.IsLoaded(ref));
    // The mesh is centred on its box (0, 0, 10): put it back where the file had it.
    mesh->SetPosition(0, 0, 10);

    // With lighting off the textured square shows the picture's red, and the untextured one shows
    // white.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    device_->SetTransform(D3DTS_PROJECTION, &projection);

    struct Case {
        D3DXVECTOR3 eye;
        UINT redX, whiteX, emptyX;
    } cases[] = {
        {{0, 0, 0}, 16, 48, 32},  // left square red (textured), right one white
        {{5, 0, 0}, 2, 32, 50},   // the camera moved right by the right square's offset
    };
    for (const Case& c : cases) {
        D3DXMATRIX view;
        ASSERT_EQ(SetViewMatrix(&view, c.eye, c.eye + D3DXVECTOR3(0, 0, 1), {0, 1, 0}), S_OK);
        device_->SetTransform(D3DTS_VIEW, &view);
        UpdateFrustum(device_, ViewFrustum);
        // Cleared to black, so any pixel no square covers reads 0, 0, 0.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        mesh->Render(device_);
        device_->EndScene();
        // Presents and keeps the frame that At reads.
        Show();
        EXPECT_EQ(At(c.redX, 32), (std::vector<int>{255, 0, 0})) << c.eye.x;
        EXPECT_EQ(At(c.whiteX, 32), (std::vector<int>{255, 255, 255})) << c.eye.x;
        EXPECT_EQ(At(c.emptyX, 32), (std::vector<int>{0, 0, 0})) << c.eye.x;
        EXPECT_EQ(At(c.whiteX, 8), (std::vector<int>{0, 0, 0})) << c.eye.x;
    }
}

}  // namespace
