/*
 * Loads picture files through D3DXCreateTextureFromFileExA onto the GL test device and checks
 * their sizes, formats, mip chains and pixels, read either from the locked levels or drawn on
 * screen and probed. D3DXTextureTest writes each file's bytes under Texture/ in a scoped game
 * folder, and LoadFile then asks for it by a backslash path. Table-driven cases cover each file
 * format, requested sizes and mip counts, conversion into and out of DXT, single DXT blocks, cube
 * maps, and malformed files that must fail as bad data. The last tests save a render target as a
 * BMP and check that converted pictures go into the picture cache and are served again only for
 * identical file bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/d3dx8_texture.h"
#include "platform/gl_test_device.h"
#include "platform/image_file.h"
#include "platform/picture_cache.h"
#include "platform/texture_fixtures.h"
#include "support/temp_dir.h"

namespace {

// ARGB words, with alpha in the top byte.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class D3DXTextureTest : public GlDeviceTest {
public:
    // size sets both width and height, and 0 keeps the file's own size; mipLevels 0 builds a full
    // chain. Returns the texture, or null on failure, and writes hr to result when a pointer is
    // given.
    IDirect3DTexture8* LoadFile(const std::string& name, const std::string& bytes,
                                D3DFORMAT format = D3DFMT_UNKNOWN, UINT size = 0,
                                UINT mipLevels = 0, D3DXIMAGE_INFO* info = nullptr,
                                HRESULT* result = nullptr) {
        // The dir_ path and the relative "Texture\\" path name the same file.
        dir_.WriteFile("Texture/" + name, bytes);
        IDirect3DTexture8* texture = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileExA(
            device_, ("Texture\\" + name).c_str(), size, size, mipLevels, 0, format,
            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, info, nullptr, &texture);
        if (result) *result = hr;
        return texture;
    }

    // Draws the texture over the whole window and reads the four quadrant centres.
    void DrawAndProbe(IDirect3DTexture8* texture, Rgba expected[4], int tolerance) {
        // Lighting, depth and blending are off, so each pixel is just the texel times the white
        // vertex colour.
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_ZENABLE, FALSE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device_->SetTexture(0, texture);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // The quad covers the whole kSize by kSize window.
        Quad(0, 0, float(kSize), float(kSize), 0xFFFFFFFF);
        device_->SetTexture(0, nullptr);
        Show();
        const UINT q = kSize / 4;
        // Quadrant centres in the order top-left, top-right, bottom-left, bottom-right, the same
        // order as expected.
        const Rgba seen[4] = {At(q, q), At(3 * q, q), At(q, 3 * q), At(3 * q, 3 * q)};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(seen[i], expected[i], tolerance)) << i;
    }

    ScopedGameDir dir_;
};

struct FormatCase {
    const char* name;
    std::string (*bytes)();
    D3DFORMAT textureFormat;  // kept for D3DFMT_UNKNOWN
    D3DFORMAT fileFormat;     // as D3DXIMAGE_INFO tells
    // Number of mip levels stored in the file, as info reports it.
    UINT fileLevels;
    // Largest per-channel difference allowed on screen: lossy JPEG needs 40, and the DXT and 565
    // cases need 4.
    int tolerance;
};

// 5:6:5 pixels of the quadrant picture, written by hand: no writer makes them.
std::string Dds565() {
    // 16x8 pixels at two bytes each, low byte first. The top four rows and the bottom four each
    // split into two colours at x = 8.
    std::string pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint16_t c = y < 4 ? (x < 8 ? 0xF800 : 0x07E0) : (x < 8 ? 0x001F : 0xFFFF);
            pixels += char(c & 0xFF);
            pixels += char(c >> 8);
        }
    }
    return UncompressedDds(16, 8, 16, 0xF800, 0x7E0, 0x1F, 0, pixels);
}

std::string Dds24() {
    std::string pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Quadrants() gives ARGB words and the bytes go out lowest first, so each pixel is
            // stored as blue, green, red.
            const uint32_t c = Quadrants().Get(x, y);
            pixels += char(c & 0xFF);
            pixels += char((c >> 8) & 0xFF);
            pixels += char((c >> 16) & 0xFF);
        }
    }
    // 24 bits per pixel, with masks for red, green and blue and none for alpha.
    return UncompressedDds(16, 8, 24, 0xFF0000, 0xFF00, 0xFF, 0, pixels);
}

std::string Dds(formats::DdsFormat format) {
    // A single image rather than a cube; kFormats expects these files to carry five mip levels.
    return AsString(formats::WriteDds({Quadrants()}, format, false, true));
}

// Every case loads with D3DFMT_UNKNOWN. The 24-bit BMP and DDS files come back as X8R8G8B8 while
// info still reports R8G8B8; every other texture keeps the file's format.
const FormatCase kFormats[] = {
    {"bmp24.bmp", [] { return AsString(formats::WriteBmp(Quadrants())); }, D3DFMT_X8R8G8B8,
     D3DFMT_R8G8B8, 1, 0},
    {"tga32.tga", [] { return AsString(formats::WriteTga(Quadrants())); }, D3DFMT_A8R8G8B8,
     D3DFMT_A8R8G8B8, 1, 0},
    {"photo.jpg", [] { return AsString(formats::WriteJpg(Quadrants(), 95)); }, D3DFMT_X8R8G8B8,
     D3DFMT_X8R8G8B8, 1, 40},
    {"pic.png", [] { return AsString(formats::WritePng(Quadrants())); }, D3DFMT_A8R8G8B8,
     D3DFMT_A8R8G8B8, 1, 0},
    {"argb.dds", [] { return Dds(formats::DdsFormat::kRgba8); }, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
     5, 0},
    {"dxt1.dds", [] { return Dds(formats::DdsFormat::kDxt1); }, D3DFMT_DXT1, D3DFMT_DXT1, 5, 4},
    {"dxt3.dds", [] { return Dds(formats::DdsFormat::kDxt3); }, D3DFMT_DXT3, D3DFMT_DXT3, 5, 4},
    {"dxt5.dds", [] { return Dds(formats::DdsFormat::kDxt5); }, D3DFMT_DXT5, D3DFMT_DXT5, 5, 4},
    {"rgb565.dds", Dds565, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 1, 4},
    {"rgb24.dds", Dds24, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, 1, 0},
};

TEST_F(D3DXTextureTest, EachFileFormatLoadsWithItsSizeFormatAndPixels) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        D3DXIMAGE_INFO info{};
        HRESULT result = E_FAIL;
        IDirect3DTexture8* texture =
            LoadFile(c.name, c.bytes(), D3DFMT_UNKNOWN, 0, 0, &info, &result);
        ASSERT_EQ(result, D3D_OK);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(info.Width, 16u);
        EXPECT_EQ(info.Height, 8u);
        EXPECT_EQ(info.Format, c.fileFormat);
        EXPECT_EQ(info.MipLevels, c.fileLevels);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.textureFormat);
        EXPECT_EQ(desc.Width, 16u);
        EXPECT_EQ(desc.Height, 8u);
        EXPECT_EQ(texture->GetLevelCount(), 5u);  // 16x8, 8x4, 4x2, 2x1, 1x1
        Rgba expected[4] = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        // expected follows the probe order set in DrawAndProbe.
        DrawAndProbe(texture, expected, c.tolerance);
        texture->Release();
    }
}

// Each case gives the requested size and mip count, then the texture's expected width, height and
// level count.
struct ChainCase {
    UINT size, mipLevels;
    UINT width, height, levels;
};

TEST_F(D3DXTextureTest, MipChainsAreBoxFilteredAndSizesFollowTheRequest) {
    const std::string file = AsString(formats::WriteTga(Quadrants()));
    // Size 0 and D3DX_DEFAULT both keep 16x8 with a full chain. A given size makes the texture
    // square: 256 runs from 256 down to 1, which is 9 levels, and 4 gives 4, 2, 1, which is 3.
    const ChainCase cases[] = {
        {0, 0, 16, 8, 5},      {D3DX_DEFAULT, D3DX_DEFAULT, 16, 8, 5},
        {0, 2, 16, 8, 2},      {0, 1, 16, 8, 1},
        {256, 0, 256, 256, 9},  // the cache's fallback size
        {4, 0, 4, 4, 3},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.mipLevels);
        IDirect3DTexture8* texture = LoadFile("q.tga", file, D3DFMT_UNKNOWN, c.size, c.mipLevels);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        const RgbaImage top = ReadLevel(texture, 0);
        // The corners keep their quadrant colours at every size.
        EXPECT_EQ(Argb(top, 0, 0), kRed);
        EXPECT_EQ(Argb(top, c.width - 1, c.height - 1), kWhite);
        // The last level averages the four quadrants.
        const RgbaImage last = ReadLevel(texture, c.levels - 1);
        // With two levels, the last one is 8x4 and still shows the quadrants, so only longer
        // chains reach the 1x1 average: (255 + 0 + 0 + 255) / 4 = 127.5 per channel, checked as
        // 128 give or take 1.
        if (c.levels > 2) {
            const BYTE* p = last.At(0, 0);
            EXPECT_NEAR(p[0], 128, 1);
            EXPECT_NEAR(p[1], 128, 1);
            EXPECT_NEAR(p[2], 128, 1);
        }
        texture->Release();
    }
}

struct ConversionCase {
    const char* name;
    std::string (*bytes)();
    // The format the file is loaded into.
    D3DFORMAT asked;
};

TEST_F(D3DXTextureTest, AskedDxtFormatsCompressEveryFileKindAndKeepAlpha) {
    // DXT1 to DXT3 recompresses the file, and DXT5 to A8R8G8B8 decompresses it. The files made
    // from Quadrants(true) carry partial alpha in their bottom-right quadrant, as the last check
    // shows.
    const ConversionCase cases[] = {
        {"a.tga", [] { return AsString(formats::WriteTga(Quadrants(true))); }, D3DFMT_DXT3},
        {"a.dds", [] { return Dds(formats::DdsFormat::kDxt1); }, D3DFMT_DXT3},
        {"a.bmp", [] { return AsString(formats::WriteBmp(Quadrants())); }, D3DFMT_DXT1},
        {"a.png", [] { return AsString(formats::WritePng(Quadrants(true))); }, D3DFMT_DXT5},
        {"b.dds", [] { return Dds(formats::DdsFormat::kDxt5); }, D3DFMT_A8R8G8B8},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture8* texture = LoadFile(c.name, c.bytes(), c.asked);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.asked);
        const RgbaImage top = ReadLevel(texture, 0);
        EXPECT_EQ(Argb(top, 0, 0), kRed);
        // Green is compared without its alpha.
        EXPECT_EQ(Argb(top, 15, 0) & 0xFFFFFF, kGreen & 0xFFFFFF);
        EXPECT_EQ(Argb(top, 0, 7), kBlue);
        // Only the Quadrants(true) files expect alpha near 0x80 at the bottom-right; the rest stay
        // opaque. The slack of 9 allows for compression.
        const bool translucent = std::string(c.name) == "a.tga" || std::string(c.name) == "a.png";
        EXPECT_NEAR(top.At(15, 7)[3], translucent ? 0x80 : 0xFF, 9);
        texture->Release();
    }
}

// One 4x4 block, with the expected ARGB of its first and last pixel.
struct BlockCase {
    const char* name;
    D3DFORMAT format;
    BYTE block[16];
    uint32_t first, last;  // ARGB of pixel 0 and pixel 15
};

// Colours 0xF800 (red) and 0x001F (blue); pixel 0 uses index 0, pixel 15 index 3.
const BlockCase kBlocks[] = {
    {"dxt1 four colours",
     D3DFMT_DXT1,
     {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0xC0},
     0xFFFF0000,
     0xFF5500AA},
    {"dxt1 transparent",
     D3DFMT_DXT1,
     {0x1F, 0x00, 0x00, 0xF8, 0, 0, 0, 0xC0},
     0xFF0000FF,
     0x00000000},
    {"dxt3 nibbles",
     D3DFMT_DXT3,
     {0x05, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0},
     0x55FF0000,
     0xAAFF0000},
    {"dxt5 ramp",
     D3DFMT_DXT5,
     {0xFF, 0x00, 0, 0, 0, 0, 0, 0xE0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0},
     0xFFFF0000,
     0x24FF0000},
};

TEST(DxtBlocks, DecodeColourModesAndBothAlphaKinds) {
    for (const BlockCase& c : kBlocks) {
        RgbaImage image;
        // 16 is the byte count handed in; the DXT1 blocks fill only their first 8 bytes and leave
        // the rest zero.
        ASSERT_TRUE(DecodePixels(c.block, 16, c.format, 4, 4, &image));
        EXPECT_EQ(Argb(image, 0, 0), c.first) << c.name;
        // In row order, pixel 15 is (3, 3).
        EXPECT_EQ(Argb(image, 3, 3), c.last) << c.name;
    }
}

TEST_F(D3DXTextureTest, DxtFilesOfTheAskedFormatAreCopiedAsStored) {
    const std::string file = Dds(formats::DdsFormat::kDxt5);
    IDirect3DTexture8* texture = LoadFile("c.dds", file, D3DFMT_DXT5);
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Level 0 of 16x8 is 4x2 blocks of 16 bytes right after the 128-byte header.
    for (int row = 0; row < 2; ++row) {
        // Each block row is compared at the lock's Pitch, which may be wider than the 64 bytes
        // stored in the file.
        EXPECT_EQ(std::memcmp(static_cast<BYTE*>(locked.pBits) + row * locked.Pitch,
                              file.data() + 128 + row * 64, 64),
                  0);
    }
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(D3DXTextureTest, CubeMapsKeepTheirSixFaces) {
    // One colour per face, in face order.
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    std::vector<formats::Image> faces;
    for (uint32_t colour : colours) faces.emplace_back(8, 8, colour);
    for (auto format : {formats::DdsFormat::kRgba8, formats::DdsFormat::kDxt1}) {
        // The true flag writes all six faces as a cube map.
        dir_.WriteFile("Texture/Env_cubemap.dds",
                       AsString(formats::WriteDds(faces, format, true, true)));
        IDirect3DCubeTexture8* cube = nullptr;
        D3DXIMAGE_INFO info{};
        // Asking for X8R8G8B8 means the DXT1 faces are decompressed as well. D3DX_DEFAULT keeps
        // 8x8, and 0 mips gives 8, 4, 2, 1, which is four levels.
        ASSERT_EQ(D3DXCreateCubeTextureFromFileExA(
                      device_, "Texture\\Env_cubemap.dds", D3DX_DEFAULT, 0, 0, D3DFMT_X8R8G8B8,
                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &cube),
                  D3D_OK);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
        EXPECT_EQ(cube->GetLevelCount(), 4u);
        for (UINT face = 0; face < 6; ++face) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 3, &locked, nullptr, D3DLOCK_READONLY),
                      D3D_OK);
            // Level 3 is 1x1, so its first texel is the face's only one; the test ignores alpha.
            const DWORD texel = *static_cast<DWORD*>(locked.pBits);
            EXPECT_EQ(texel & 0xFFFFFF, colours[face] & 0xFFFFFF) << face;
            cube->UnlockRect(D3DCUBEMAP_FACES(face), 3);
        }
        cube->Release();
    }
}

// Each file must fail as bad data, never crash, read out of bounds or allocate wildly.
struct HostileCase {
    const char* name;
    std::string (*bytes)();
};

// Keeps the 128-byte header of a DXT1 file and overwrites the height at 12, the width at 16 and
// the mip count at 28 with the integers' bytes in host order.
std::string DdsHeader(uint32_t width, uint32_t height, uint32_t mipCount) {
    return Dds(formats::DdsFormat::kDxt1)
        .substr(0, 128)
        .replace(12, 4, std::string(reinterpret_cast<const char*>(&height), 4))
        .replace(16, 4, std::string(reinterpret_cast<const char*>(&width), 4))
        .replace(28, 4, std::string(reinterpret_cast<const char*>(&mipCount), 4));
}

// Writes value lowest byte first over width bytes starting at at, so at + width must lie inside
// bytes.
std::string Patched(std::string bytes, size_t at, uint32_t value, int width = 4) {
    for (int i = 0; i < width; ++i) bytes[at + i] = char(value >> (8 * i));
    return bytes;
}

// cut.dds stops 42 bytes past the header, short of the 128 bytes level 0 needs. lyingmips claims
// 20 levels where 16x8 has 5. shortmips keeps level 0's 64 bytes (4x2 blocks of 8) plus 8, which
// is one of the two blocks level 1 needs. The masks case has 16-bit pixels whose only mask lies
// wholly above bit 15, and its 32 bytes are 4x4 pixels at two bytes each.
const HostileCase kHostile[] = {
    {"empty.bmp", [] { return std::string(); }},
    {"short.dds", [] { return Dds(formats::DdsFormat::kDxt5).substr(0, 60); }},
    {"nodata.dds", [] { return Dds(formats::DdsFormat::kDxt5).substr(0, 128); }},
    {"cut.dds", [] { return Dds(formats::DdsFormat::kDxt5).substr(0, 170); }},
    {"huge.dds", [] { return DdsHeader(100000, 100000, 1) + std::string(64, '\0'); }},
    {"wide.dds", [] { return DdsHeader(0x80000000u, 4, 1) + std::string(64, '\0'); }},
    {"lyingmips.dds", [] { return DdsHeader(16, 8, 20) + std::string(4096, '\0'); }},
    {"shortmips.dds", [] { return Dds(formats::DdsFormat::kDxt1).substr(0, 128 + 64 + 8); }},
    {"fourcc.dds", [] { return Patched(Dds(formats::DdsFormat::kDxt1), 84, 0x41414141); }},
    {"masks.dds",
     [] { return UncompressedDds(4, 4, 16, 0xFF0000, 0, 0, 0, std::string(32, 'x')); }},
    {"short.bmp", [] { return AsString(formats::WriteBmp(Quadrants())).substr(0, 20); }},
    {"cut.bmp", [] { return AsString(formats::WriteBmp(Quadrants())).substr(0, 200); }},
    {"huge.bmp",
     [] {
         // Two header fields, at 18 and 22, both set to 30000.
         return Patched(Patched(AsString(formats::WriteBmp(Quadrants())), 18, 30000), 22, 30000);
     }},
    {"negative.bmp",
     [] { return Patched(AsString(formats::WriteBmp(Quadrants())), 18, 0x80000000u); }},
    {"short.tga", [] { return AsString(formats::WriteTga(Quadrants())).substr(0, 10); }},
    {"cut.tga", [] { return AsString(formats::WriteTga(Quadrants())).substr(0, 100); }},
    {"huge.tga",
     [] {
         // Two 2-byte header fields, at 12 and 14, both set to 65535.
         return Patched(Patched(AsString(formats::WriteTga(Quadrants())), 12, 65535, 2), 14, 65535,
                        2);
     }},
    {"huge.png",
     [] {
         // Two header fields, at 16 and 20, both set to the same large value.
         return Patched(Patched(AsString(formats::WritePng(Quadrants())), 16, 0x00200000u), 20,
                        0x00200000u);
     }},
    {"cut.png", [] { return AsString(formats::WritePng(Quadrants())).substr(0, 40); }},
    {"garbage.jpg", [] { return std::string("\xFF\xD8\xFF\xE0garbage", 11); }},
};

TEST_F(D3DXTextureTest, HostileFilesFailAsBadDataWithoutATexture) {
    for (const HostileCase& c : kHostile) {
        SCOPED_TRACE(c.name);
        HRESULT result = D3D_OK;
        IDirect3DTexture8* texture =
            LoadFile(c.name, c.bytes(), D3DFMT_UNKNOWN, 0, 0, nullptr, &result);
        EXPECT_EQ(result, D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        // The cache's fallback request must fail the same way.
        texture = LoadFile(c.name, c.bytes(), D3DFMT_UNKNOWN, 256, 0, nullptr, &result);
        EXPECT_EQ(result, D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
    IDirect3DTexture8* texture = nullptr;
    // A file that does not exist fails as not available rather than as bad data, and the texture
    // stays null.
    EXPECT_EQ(D3DXCreateTextureFromFileExA(device_, "Texture/missing.bmp", 0, 0, 0, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                           D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(D3DXTextureTest, SavesARenderTargetAsABottomUpBmp) {
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                     D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DSurface8* saved = nullptr;
    // The window's target is saved and restored around the drawing; the Release returns the
    // reference that GetRenderTarget added.
    device_->GetRenderTarget(&saved);
    ASSERT_EQ(device_->SetRenderTarget(surface, nullptr), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0);
    Quad(0, 0, 8, 4, 0xFFFF8000);  // top-left corner
    device_->SetRenderTarget(saved, nullptr);
    saved->Release();

    // Relative paths resolve in the folder dir_ reads from, as reading the saved file back through
    // dir_ shows.
    std::filesystem::create_directories("Texture/TerraLayers");
    ASSERT_EQ(D3DXSaveSurfaceToFileA("Texture/TerraLayers/ShQuad0.bmp", D3DXIFF_BMP, surface,
                                     nullptr, nullptr),
              D3D_OK);
    // Saving is accepted only for BMP; PNG is refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DXSaveSurfaceToFileA("Texture/TerraLayers/ShQuad0.png", D3DXIFF_PNG, surface,
                                     nullptr, nullptr),
              D3DERR_INVALIDCALL);
    surface->Release();
    target->Release();

    const std::string file = dir_.ReadFile("Texture/TerraLayers/ShQuad0.bmp");
    formats::Image image;
    // ReadBmp indexes rows from the top, so an orange (0, 0) shows that the bottom-up rows were
    // stored in the right order.
    ASSERT_TRUE(formats::ReadBmp(formats::Bytes(file.begin(), file.end()), &image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 16);
    EXPECT_EQ(image.Get(0, 0) & 0xFFFFFF, 0xFF8000u);
    // (7, 3) is the quad's last pixel, and (8, 3) is the first one beyond it.
    EXPECT_EQ(image.Get(7, 3) & 0xFFFFFF, 0xFF8000u);
    EXPECT_EQ(image.Get(8, 3) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(image.Get(31, 15) & 0xFFFFFF, 0x204060u);
    // And the game reads it back as a texture.
    IDirect3DTexture8* texture = nullptr;
    // Mip count 1 loads just the top level. The X8 file reads back with alpha FF.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, "Texture/TerraLayers/ShQuad0.bmp", 0, 0, 1, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                           D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(Argb(ReadLevel(texture, 0), 0, 0), 0xFFFF8000u);
    texture->Release();
}

}  // namespace

namespace {

// Every level's stored bytes, as a lock hands them out.
std::vector<std::string> StoredLevels(IDirect3DTexture8* texture) {
    std::vector<std::string> levels;
    for (UINT l = 0; l < texture->GetLevelCount(); ++l) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(l, &desc);
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(l, &locked, nullptr, D3DLOCK_READONLY))) break;
        levels.emplace_back(static_cast<const char*>(locked.pBits), desc.Size);
        texture->UnlockRect(l);
    }
    return levels;
}

// The error_code overload makes a missing folder give an empty list instead of throwing.
std::vector<std::filesystem::path> CachedFiles(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        files.push_back(entry.path());
    }
    return files;
}

}  // namespace

// Converted pictures, compressed or in the 16 bits a device without compression
// takes, are kept with their mip chains.
TEST_F(D3DXTextureTest, ConvertedPicturesAreKeptAndServedAgainOnlyForTheSameFile) {
    // A BMP has to be converted into both DXT1 and R5G6B5, so both reach the cache. Each format
    // gets its own folder, and the previous folder is put back at the end of the pass.
    for (const D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_R5G6B5}) {
        SCOPED_TRACE(format);
        const std::string folder = dir_.Path() + "/cache" + std::to_string(format);
        const std::string previous = SetPictureCacheFolderForTesting(folder);
        D3DXIMAGE_INFO first{}, again{};
        IDirect3DTexture8* converted =
            LoadFile("c.bmp", AsString(formats::WriteBmp(Quadrants())), format, 0, 0, &first);
        ASSERT_NE(converted, nullptr);
        const std::vector<std::string> levels = StoredLevels(converted);
        converted->Release();
        ASSERT_EQ(levels.size(), 5u);  // 16 x 8 down to 1 x 1
        std::vector<std::filesystem::path> files = CachedFiles(folder);
        // One converted picture makes one cache entry.
        ASSERT_EQ(files.size(), 1u);

        // The second load takes the stored levels as they are, and tells of the source file.
        IDirect3DTexture8* cached =
            LoadFile("c.bmp", AsString(formats::WriteBmp(Quadrants())), format, 0, 0, &again);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(StoredLevels(cached), levels);
        cached->Release();
        EXPECT_EQ(again.Width, 16u);
        EXPECT_EQ(again.Height, 8u);
        EXPECT_EQ(again.Format, first.Format);
        EXPECT_EQ(again.ImageFileFormat, D3DXIFF_BMP);

        // Proof that it came from the cache: a block changed there shows up.
        std::string entry;
        {
            std::ifstream in(files[0], std::ios::binary);
            entry.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Byte 128 has to exist before it can be flipped.
        ASSERT_GT(entry.size(), 136u);
        std::string marked = entry;
        // The test expects byte 128 of the entry to be the first stored byte of level 0.
        marked[128] = char(~marked[128]);
        std::ofstream(files[0], std::ios::binary) << marked;
        IDirect3DTexture8* served =
            LoadFile("c.bmp", AsString(formats::WriteBmp(Quadrants())), format);
        ASSERT_NE(served, nullptr);
        // The flipped byte shows up in level 0, so this load was served from the entry instead of
        // converting the file.
        EXPECT_EQ(StoredLevels(served)[0][0], marked[128]);
        served->Release();

        // A cut entry is converted again and replaced.
        std::ofstream(files[0], std::ios::binary) << entry.substr(0, 140);
        // The entry cut to 140 bytes is not served: the levels match the first conversion, and the
        // file is back to its full size.
        IDirect3DTexture8* redone =
            LoadFile("c.bmp", AsString(formats::WriteBmp(Quadrants())), format);
        ASSERT_NE(redone, nullptr);
        EXPECT_EQ(StoredLevels(redone), levels);
        redone->Release();
        EXPECT_EQ(std::filesystem::file_size(files[0]), entry.size());

        // A changed file under the same name is converted anew, never served the old picture.
        formats::Image green(16, 8, kGreen);
        // Same name but other bytes: a new entry appears beside the old one, so the folder holds
        // two.
        IDirect3DTexture8* changed = LoadFile("c.bmp", AsString(formats::WriteBmp(green)), format);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(Argb(ReadLevel(changed, 0), 0, 0), kGreen);
        changed->Release();
        EXPECT_EQ(CachedFiles(folder).size(), 2u);

        // Pictures kept in their own format are not cached: nothing is converted.
        IDirect3DTexture8* plain = LoadFile("d.bmp", AsString(formats::WriteBmp(Quadrants())));
        ASSERT_NE(plain, nullptr);
        plain->Release();
        EXPECT_EQ(CachedFiles(folder).size(), 2u);
        // Puts the earlier cache folder back for the tests that follow.
        SetPictureCacheFolderForTesting(previous);
    }
}
