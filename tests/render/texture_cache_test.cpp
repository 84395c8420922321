/*
 * Checks the global texture cache's record table against a device from the GL test fixture. The
 * tests cover sharing records by name, folder and share flag; records and warning boxes for
 * missing or broken files; the texture format chosen with and without DXT3; and fallbacks when
 * creation fails. They also cover SetTexture's binding rules, textures created for depth and
 * render targets and how they are shared, the release and rebuild of targets around a device
 * reset, and the limits on names and record count. SetUp writes three small pictures into a
 * temporary game directory and binds a fresh cache to the device. BindFaulty wraps the device in a
 * FaultyDevice that fails the creations a rule picks, then rebinds the cache to the wrapper.
 */
#include "render/texture_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gl_test_device.h"
#include "platform/texture_fixtures.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"

namespace {

// The sentence that ends every warning about a texture that did not load.
const char* const kWhiteText = ". There why some objects will be white color.";

std::string Missing(const std::string& name) {
    return "Warning!: Texture " + name + " not loaded" + kWhiteText;
}

class TextureCacheTest : public GlDeviceTest {
public:
    void SetUp() override {
        GlDeviceTest::SetUp();
        Bind(device_);
        // The same picture in two folders, for the test of folder keys, plus a TGA, which keeps
        // its own alpha.
        dir_.WriteFile("Texture/red.bmp",
                       AsString(formats::WriteBmp(formats::Image(8, 8, 0xFFFF0000))));
        dir_.WriteFile("Texture/Cars/red.bmp",
                       AsString(formats::WriteBmp(formats::Image(8, 8, 0xFFFF0000))));
        dir_.WriteFile("Texture/blue.tga",
                       AsString(formats::WriteTga(formats::Image(8, 8, 0xFF0000FF))));
    }
    void TearDown() override {
        // Records are released first, while the faulty wrapper they may have been created through
        // still exists.
        cache_->ReleaseAll();
        if (faulty_) faulty_->Release();
        GlDeviceTest::TearDown();
    }

    void Bind(IDirect3DDevice8* device) {
        cache_->BindDevice(d3d_, device, D3DFMT_X8R8G8B8, window_);
    }
    // Binds the cache to a device that fails the creations `rule` picks.
    void BindFaulty(FaultyDevice::Rule rule) {
        // The rule gets width, height, format and usage, and returns the creation's result. The
        // wrapper is released in TearDown.
        faulty_ = new FaultyDevice(device_, std::move(rule));
        Bind(faulty_);
    }

    // Reads as all zeros when the record has no texture, so a failed load reports width 0.
    D3DSURFACE_DESC Desc(const TextureRef& ref) {
        D3DSURFACE_DESC desc{};
        IDirect3DTexture8* texture = cache_->Texture(ref);
        if (texture) texture->GetLevelDesc(0, &desc);
        return desc;
    }

    // Draws a white quad over the window with whatever stage 0 holds.
    Rgba DrawWithStage0() {
        // With lighting off, the quad's white vertex colour reaches stage 0, which tints it with
        // the bound texture; with no texture the quad stays white. Depth testing is off, so the
        // quad always covers the centre.
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_ZENABLE, FALSE);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Quad(0, 0, float(kSize), float(kSize), 0xFFFFFFFF);
        Show();
        return At(kSize / 2, kSize / 2);
    }

    MessageBoxCapture boxes_;
    ScopedGameDir dir_;
    std::unique_ptr<TextureCache> cache_ = std::make_unique<TextureCache>();
    FaultyDevice* faulty_ = nullptr;
};

TEST_F(TextureCacheTest, SharesOneRecordPerFileAndFolder) {
    // A shared load of the same name and folder returns index 0 again. An unshared load always
    // takes a new record, and another folder is another record.
    const TextureRef first = cache_->Load("red.bmp", "Texture/", true);
    const TextureRef again = cache_->Load("red.bmp", "Texture/", true);
    const TextureRef unshared = cache_->Load("red.bmp", "Texture/", false);
    const TextureRef otherFolder = cache_->Load("red.bmp", "Texture/Cars/", true);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(again.index, 0);
    EXPECT_EQ(unshared.index, 1);
    EXPECT_EQ(otherFolder.index, 2);
    EXPECT_STREQ(otherFolder.name, "red.bmp");
    EXPECT_STREQ(otherFolder.folder, "Texture/Cars/");
    for (const TextureRef& ref : {first, unshared, otherFolder}) EXPECT_TRUE(cache_->IsLoaded(ref));
    EXPECT_EQ(cache_->Texture(first), cache_->Texture(again));
    EXPECT_NE(cache_->Texture(first), cache_->Texture(unshared));
    // Names compare exactly: another case is another record, though the file is the same.
    EXPECT_EQ(cache_->Load("RED.bmp", "Texture/", true).index, 3);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(TextureCacheTest, NoneAndEmptyNamesGiveNoTextureAndNoWarning) {
    // Both names give index -1 with the folder still filled in, and they add no record.
    for (const char* name : {"none", ""}) {
        const TextureRef ref = cache_->Load(name, "Texture/", true);
        EXPECT_EQ(ref.index, -1);
        EXPECT_STREQ(ref.folder, "Texture/");
        EXPECT_FALSE(cache_->IsLoaded(ref));
    }
    EXPECT_EQ(cache_->RecordCount(), 0);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(TextureCacheTest, MissingAndHostileFilesWarnEachTimeAndReuseTheirRecord) {
    // An empty file and a DDS cut to 300 bytes, next to a file that does not exist at all.
    dir_.WriteFile("Texture/empty.dds", "");
    dir_.WriteFile("Texture/cut.dds",
                   AsString(formats::WriteDds({formats::Image(64, 64)}, formats::DdsFormat::kDxt1,
                                              false, true))
                       .substr(0, 300));
    for (const char* name : {"gone.bmp", "empty.dds", "cut.dds"}) {
        boxes_.Clear();
        // Each failed load raises its own box, and the second load reuses the first load's record.
        const TextureRef first = cache_->Load(name, "Texture/", true);
        const TextureRef second = cache_->Load(name, "Texture/", true);
        EXPECT_GE(first.index, 0);
        EXPECT_EQ(second.index, first.index);
        EXPECT_FALSE(cache_->IsLoaded(first));
        EXPECT_EQ(cache_->GetSurface(first, 0), nullptr);
        EXPECT_EQ(boxes_.Lines(), std::vector<std::string>(2, Missing(name)));
    }
    EXPECT_EQ(cache_->RecordCount(), 3);
    // The file arrives later: the same record loads.
    dir_.WriteFile("Texture/gone.bmp", AsString(formats::WriteBmp(formats::Image(4, 4))));
    const TextureRef found = cache_->Load("gone.bmp", "Texture/", true);
    EXPECT_EQ(found.index, 0);
    EXPECT_TRUE(cache_->IsLoaded(found));
}

TEST_F(TextureCacheTest, OutOfVideoMemoryHasItsOwnWarning) {
    // red.bmp is 8 wide, so every creation wider than 4 fails for lack of video memory, and the
    // warning uses its own text.
    BindFaulty(
        [](UINT w, UINT, D3DFORMAT, DWORD) { return w > 4 ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK; });
    const TextureRef ref = cache_->Load("red.bmp", "Texture/", true);
    EXPECT_FALSE(cache_->IsLoaded(ref));
    EXPECT_EQ(boxes_.Lines(),
              std::vector<std::string>{"Warning!: Not enought video memory to load red.bmp" +
                                       std::string(kWhiteText)});
}

// The real Direct3D object, but offering DXT3 pictures whatever the driver
// says: the software rasteriser of the tests offers none.
class Dxt3Direct3D final : public IDirect3D8 {
public:
    explicit Dxt3Direct3D(IDirect3D8* real) : real_(real) {}
    UINT GetAdapterCount() override { return real_->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER8* id) override {
        return real_->GetAdapterIdentifier(a, f, id);
    }
    UINT GetAdapterModeCount(UINT a) override { return real_->GetAdapterModeCount(a); }
    HRESULT EnumAdapterModes(UINT a, UINT m, D3DDISPLAYMODE* mode) override {
        return real_->EnumAdapterModes(a, m, mode);
    }
    HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override {
        return real_->GetAdapterDisplayMode(a, mode);
    }
    HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, BOOL w) override {
        return real_->CheckDeviceType(a, t, d, b, w);
    }
    HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT d, DWORD u, D3DRESOURCETYPE r,
                              D3DFORMAT check) override {
        if (check == D3DFMT_DXT3) return D3D_OK;
        return real_->CheckDeviceFormat(a, t, d, u, r, check);
    }
    HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w,
                                       D3DMULTISAMPLE_TYPE m) override {
        return real_->CheckDeviceMultiSampleType(a, t, f, w, m);
    }
    HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT r,
                                   D3DFORMAT z) override {
        return real_->CheckDepthStencilMatch(a, t, d, r, z);
    }
    HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS8* caps) override {
        return real_->GetDeviceCaps(a, t, caps);
    }
    HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, DWORD f, D3DPRESENT_PARAMETERS* p,
                         IDirect3DDevice8** device) override {
        return real_->CreateDevice(a, t, w, f, p, device);
    }

private:
    IDirect3D8* real_;
};

// Mesa's software rasteriser offers no compression: pictures that would be
// DXT there are held in 16 bits, and those with their own alpha (TGA) whole.
TEST_F(TextureCacheTest, FilesLoadInSixteenBitsOrPlainWhereTheDeviceOffersNoCompression) {
    // The BMP lands in R5G6B5 and the TGA in A8R8G8B8. An 8 x 8 picture has 4 levels (8, 4, 2, 1),
    // and the centre pixel of level 0 keeps the colour.
    const struct {
        const char* name;
        D3DFORMAT format;
        DWORD colour;
    } cases[] = {{"red.bmp", D3DFMT_R5G6B5, 0xFFFF0000}, {"blue.tga", D3DFMT_A8R8G8B8, 0xFF0000FF}};
    for (const auto& c : cases) {
        const TextureRef ref = cache_->Load(c.name, "Texture/", true);
        ASSERT_TRUE(cache_->IsLoaded(ref)) << c.name;
        EXPECT_EQ(Desc(ref).Format, c.format) << c.name;
        EXPECT_EQ(cache_->Texture(ref)->GetLevelCount(), 4u) << c.name;
        EXPECT_EQ(Argb(ReadLevel(cache_->Texture(ref), 0), 4, 4), c.colour) << c.name;
    }
}

TEST_F(TextureCacheTest, FilesLoadCompressedWhenTheDeviceTakesDxt3) {
    Dxt3Direct3D offersDxt3(d3d_);
    // Only the Direct3D object is replaced; the device stays the same.
    cache_->BindDevice(&offersDxt3, device_, D3DFMT_X8R8G8B8, window_);
    // BMP and TGA alike: with DXT3 usable, names ending in a or s convert too.
    for (const char* name : {"red.bmp", "blue.tga"}) {
        const TextureRef ref = cache_->Load(name, "Texture/", true);
        ASSERT_TRUE(cache_->IsLoaded(ref)) << name;
        EXPECT_EQ(Desc(ref).Format, D3DFMT_DXT3) << name;
        EXPECT_EQ(cache_->Texture(ref)->GetLevelCount(), 4u) << name;
    }
}

TEST_F(TextureCacheTest, AFailedLoadFallsBackTo256InTheFilesFormat) {
    // 512 wide, twice the 256 the cache falls back to.
    dir_.WriteFile("Texture/big.bmp",
                   AsString(formats::WriteBmp(formats::Image(512, 512, 0xFF00FF00))));
    // Every creation wider than 256 fails, and so does DXT3 wider than 4. The load ends at 256 x
    // 256 in X8R8G8B8, still green at (100, 100), with no warning.
    BindFaulty([](UINT w, UINT, D3DFORMAT format, DWORD) {
        return (format == D3DFMT_DXT3 && w > 4) || w > 256 ? D3DERR_INVALIDCALL : D3D_OK;
    });
    const TextureRef ref = cache_->Load("big.bmp", "Texture/", true);
    ASSERT_TRUE(cache_->IsLoaded(ref));
    const D3DSURFACE_DESC desc = Desc(ref);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Argb(ReadLevel(cache_->Texture(ref), 0), 100, 100), 0xFF00FF00u);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(TextureCacheTest, SetTextureBindsUnbindsOrIgnores) {
    const TextureRef red = cache_->Load("red.bmp", "Texture/", true);
    // A default ref has no texture. Index 5000 names no record, and gone.bmp gets a record that is
    // not loaded.
    TextureRef none;
    TextureRef outOfRange;
    outOfRange.index = 5000;
    const TextureRef missing = cache_->Load("gone.bmp", "Texture/", true);

    cache_->SetTexture(0, red);
    EXPECT_TRUE(Near(DrawWithStage0(), {255, 0, 0, 255}, 4));
    // An index past the records and a stage past the device's stages are both ignored, and the
    // texture bound before stays.
    cache_->SetTexture(0, outOfRange);  // does nothing: red stays
    cache_->SetTexture(8, none);        // no such stage: red stays
    EXPECT_TRUE(Near(DrawWithStage0(), {255, 0, 0, 255}, 4));
    // A ref with no texture unbinds stage 0, and so does a record that did not load.
    cache_->SetTexture(0, none);  // unbinds: white
    EXPECT_TRUE(Near(DrawWithStage0(), {255, 255, 255, 255}, 0));
    cache_->SetTexture(0, red);
    cache_->SetTexture(0, missing);  // not loaded: no texture
    EXPECT_TRUE(Near(DrawWithStage0(), {255, 255, 255, 255}, 0));
}

TEST_F(TextureCacheTest, CreatedTexturesShareBySizeAndKind) {
    // Depth surfaces with share set are shared whatever their size: the 64 request gets the 128
    // record, whose name is empty.
    const TextureRef depth128 = cache_->CreateTexture(128, 128, TextureCache::kDepthSurface, true);
    const TextureRef depth64 = cache_->CreateTexture(64, 64, TextureCache::kDepthSurface, true);
    EXPECT_TRUE(cache_->IsLoaded(depth128));
    EXPECT_EQ(depth64.index, depth128.index);
    EXPECT_STREQ(depth64.name, "");

    const TextureRef target = cache_->CreateTexture(64, 64, TextureCache::kRenderTarget, true);
    EXPECT_EQ(cache_->CreateTexture(64, 64, TextureCache::kRenderTarget, true).index, target.index);
    // Render targets share only at the same size; without share a new record.
    EXPECT_NE(cache_->CreateTexture(32, 32, TextureCache::kRenderTarget, true).index, target.index);
    EXPECT_NE(cache_->CreateTexture(64, 64, TextureCache::kRenderTarget, false).index,
              target.index);

    // An unloaded record of the same size and kind is taken first.
    const TextureRef plain = cache_->CreateTexture(16, 16, TextureCache::kPlain, false);
    EXPECT_EQ(Desc(plain).Format, D3DFMT_X8R8G8B8);
    cache_->Unload(plain);
    EXPECT_EQ(cache_->CreateTexture(16, 16, TextureCache::kPlain, false).index, plain.index);

    // Depth surfaces come as the cache holds them, texture levels with a reference.
    EXPECT_NE(cache_->GetSurface(depth128, 0), nullptr);
    // A texture level comes back with a reference that the caller must release.
    IDirect3DSurface8* level = cache_->GetSurface(target, 0);
    ASSERT_NE(level, nullptr);
    level->Release();
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(TextureCacheTest, CreationsThatDoNotFitRetryAt128AndKeepTheRequestedSize) {
    // Every creation wider than 128 fails. The 1024 request ends at 128 wide, with no warning.
    BindFaulty(
        [](UINT w, UINT, D3DFORMAT, DWORD) { return w > 128 ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK; });
    const TextureRef target = cache_->CreateTexture(1024, 1024, TextureCache::kRenderTarget, false);
    ASSERT_TRUE(cache_->IsLoaded(target));
    EXPECT_EQ(Desc(target).Width, 128u);
    // The record remembers 1024: a second request of that size shares it.
    EXPECT_EQ(cache_->CreateTexture(1024, 1024, TextureCache::kRenderTarget, true).index,
              target.index);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(TextureCacheTest, TargetsAreReleasedAndRecreatedAroundAReset) {
    // A file texture, a render target, a depth surface, and a render target that is already
    // unloaded.
    const TextureRef file = cache_->Load("red.bmp", "Texture/", true);
    const TextureRef target = cache_->CreateTexture(32, 32, TextureCache::kRenderTarget, false);
    const TextureRef depth = cache_->CreateTexture(32, 32, TextureCache::kDepthSurface, false);
    const TextureRef unloaded = cache_->CreateTexture(16, 16, TextureCache::kRenderTarget, false);
    cache_->Unload(unloaded);

    // Releases render targets and depth surfaces but leaves file textures loaded. The device is
    // reset only after that, and RecreateTargets runs after the reset. The target that was
    // unloaded before comes back too.
    cache_->ReleaseTargets();
    EXPECT_FALSE(cache_->IsLoaded(target));
    EXPECT_FALSE(cache_->IsLoaded(depth));
    EXPECT_TRUE(cache_->IsLoaded(file));
    ASSERT_EQ(device_->Reset(&params_), D3D_OK);
    cache_->RecreateTargets();
    for (const TextureRef& ref : {file, target, depth, unloaded})
        EXPECT_TRUE(cache_->IsLoaded(ref));

    // The new target and depth surface draw.
    IDirect3DSurface8* colour = cache_->GetSurface(target, 0);
    // Renders into the recreated target and depth surface by clearing them green, then puts the
    // saved render target back and drops the references taken.
    IDirect3DSurface8* saved = nullptr;
    device_->GetRenderTarget(&saved);
    ASSERT_EQ(device_->SetRenderTarget(colour, cache_->GetSurface(depth, 0)), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0);
    device_->SetRenderTarget(saved, nullptr);
    saved->Release();
    colour->Release();
    EXPECT_EQ(Argb(ReadLevel(cache_->Texture(target), 0), 5, 5), 0xFF00FF00u);
}

TEST_F(TextureCacheTest, OverlongNamesAndAFullCacheAreRefusedWithAWarning) {
    // A 128-character name and a 130-character folder are both refused, each with the usual
    // missing-texture warning, and neither adds a record.
    const std::string longName(128, 'n');
    EXPECT_EQ(cache_->Load(longName.c_str(), "Texture/", true).index, -1);
    EXPECT_EQ(cache_->Load("red.bmp", std::string(130, 'f').c_str(), true).index, -1);
    EXPECT_EQ(boxes_.Lines(), (std::vector<std::string>{Missing(longName), Missing("red.bmp")}));
    EXPECT_EQ(cache_->RecordCount(), 0);

    // Records of an unknown kind are appended without creating anything.
    for (int width = 1; cache_->RecordCount() < TextureCache::kMaxRecords; ++width) {
        cache_->CreateTexture(width, 1, 9, false);
    }
    boxes_.Clear();
    // With the table full, a file load gets the warning and index -1, and a creation gets -1 with
    // no warning.
    EXPECT_EQ(cache_->Load("red.bmp", "Texture/", true).index, -1);
    EXPECT_EQ(boxes_.Lines(), std::vector<std::string>{Missing("red.bmp")});
    EXPECT_EQ(cache_->CreateTexture(8, 8, TextureCache::kPlain, false).index, -1);
}

}  // namespace
