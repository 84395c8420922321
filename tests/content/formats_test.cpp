/*
 * Round-trips pictures, sounds and meshes through the format library's writers and readers: exact
 * pixels for lossless images, bounded error for JPEG and block-compressed DDS, 16-bit precision
 * for WAV, length and pitch for OGG, every field and byte for EMD. Each reader is also fed
 * truncated files and, for EMD, a wrong version and out-of-range indices, and must refuse them.
 * Gradient and SmallMesh build the inputs the cases share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "formats/audio.h"
#include "formats/bmp_tga.h"
#include "formats/codecs.h"
#include "formats/dds.h"
#include "formats/emd.h"

using namespace formats;

namespace {

// Red rises with x from 0 to 255, green with y, blue is (x+y)*3 wrapping in a byte, alpha falls
// with x or stays 255; at x 18 of 37, red is 18*255/36 = 127. Width and height must be at least 2,
// since each is divided by itself less one.
Image Gradient(int w, int h, bool alpha) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.At(x, y);
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t((x + y) * 3);
            p[3] = alpha ? uint8_t(255 - x * 255 / (w - 1)) : 255;
        }
    return img;
}

// Largest difference of any byte, skipping every fourth (alpha) unless withAlpha; b must hold at
// least as many bytes as a.
int MaxDifference(const Image& a, const Image& b, bool withAlpha) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (!withAlpha && i % 4 == 3) continue;
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    }
    return worst;
}

// Two materials, the first with both textures and clampU set; one tag; one object of four vertices
// on a unit square, each with two normals and two UV channels. Group 0 uses material 0 and group 1
// material -1; every index is in range, so the rejection test can break one at a time.
EmdFile SmallMesh() {
    EmdFile m;
    EmdMaterial painted;
    painted.texture1 = "paint.tga";
    painted.texture2 = "dirt.jpg";
    painted.clampU = 1;
    m.materials = {painted, EmdMaterial()};
    m.tags = {{"lod", 2}};
    EmdObject o;
    o.name = "body";
    for (int i = 0; i < 4; ++i) {
        EmdVertex v;
        v.position = {float(i & 1), 0.0f, float(i >> 1)};
        v.normals = {{0, 1, 0}, {0, 0, 1}};
        v.channels = {{{float(i & 1), float(i >> 1)}}, {{0.5f, 0.25f}, {1.0f, 1.0f}}};
        o.vertices.push_back(v);
    }
    EmdFaceGroup g;
    g.material = 0;
    g.corners = {{0, 2, 1}, {1, 2, 3}};
    g.normalCorners = {{0, 0, 1}, {0, 0, 0}};
    g.uvCorners = {{{0, 0, 0}, {0, 0, 0}}, {{1, 0, 1}, {0, 1, 0}}};
    o.groups.push_back(g);
    EmdFaceGroup bare;
    bare.material = -1;
    bare.corners = {{0, 1, 3}};
    bare.normalCorners = {{1, 1, 1}};
    o.groups.push_back(bare);
    m.objects.push_back(o);
    return m;
}

}  // namespace

TEST(ImageFiles, LosslessFormatsRoundTripExactly) {
    const Image src = Gradient(37, 19, true);
    struct Case {
        const char* name;
        std::function<Bytes(const Image&)> write;
        std::function<bool(const Bytes&, Image*)> read;
        bool keepsAlpha;
    };
    // bmp24 drops alpha, so its reader must report opaque pixels; the last two cases read these
    // writers' files through the general DecodeImage path.
    const Case cases[] = {
        {"tga", WriteTga, [](const Bytes& b, Image* i) { return ReadTga(b, i); }, true},
        {"bmp24", [](const Image& i) { return WriteBmp(i, false); },
         [](const Bytes& b, Image* i) { return ReadBmp(b, i); }, false},
        {"bmp32", [](const Image& i) { return WriteBmp(i, true); },
         [](const Bytes& b, Image* i) { return ReadBmp(b, i); }, true},
        {"png", WritePng, [](const Bytes& b, Image* i) { return DecodeImage(b, i); }, true},
        {"tga via stb", WriteTga, [](const Bytes& b, Image* i) { return DecodeImage(b, i); }, true},
        {"bmp via stb", [](const Image& i) { return WriteBmp(i, false); },
         [](const Bytes& b, Image* i) { return DecodeImage(b, i); }, false},
    };
    for (const Case& c : cases) {
        Image back;
        ASSERT_TRUE(c.read(c.write(src), &back)) << c.name;
        ASSERT_EQ(back.width, src.width) << c.name;
        ASSERT_EQ(back.height, src.height) << c.name;
        EXPECT_EQ(MaxDifference(src, back, c.keepsAlpha), 0) << c.name;
        if (!c.keepsAlpha) {
            // The top byte of the packed pixel is alpha; with none in the file it must come back
            // 255.
            EXPECT_EQ(back.Get(0, 0) >> 24, 255u) << c.name;
        }
    }
}

TEST(ImageFiles, JpegKeepsThePictureClose) {
    const Image src = Gradient(64, 48, false);
    Image back;
    ASSERT_TRUE(DecodeImage(WriteJpg(src, 95), &back));
    ASSERT_EQ(back.width, 64);
    EXPECT_LT(MaxDifference(src, back, false), 24);
}

TEST(ImageFiles, ReadersRejectEveryTruncation) {
    const Image src = Gradient(8, 8, true);
    const Bytes tga = WriteTga(src), bmp = WriteBmp(src, true);
    // Every seventh prefix length from 0, the empty file included, must be refused, and a refused
    // TGA read must leave the image empty.
    for (size_t n = 0; n < tga.size(); n += 7) {
        Image out;
        EXPECT_FALSE(ReadTga(Bytes(tga.begin(), tga.begin() + long(n)), &out)) << n;
        EXPECT_TRUE(out.Empty());
    }
    for (size_t n = 0; n < bmp.size(); n += 7) {
        Image out;
        EXPECT_FALSE(ReadBmp(Bytes(bmp.begin(), bmp.begin() + long(n)), &out)) << n;
    }
}

TEST(DdsFiles, EveryFormatDecodesBackToThePicture) {
    const Image src = Gradient(32, 32, true);
    struct Case {
        DdsFormat format;
        int colourTolerance;
        int alphaTolerance;
    };
    // DXT1 holds at most one bit of alpha, so 255 leaves its alpha unchecked; DXT3 stores 4-bit
    // alpha in steps of 17; DXT5 interpolates alpha and is allowed 20.
    const Case cases[] = {{DdsFormat::kRgba8, 0, 0},
                          {DdsFormat::kDxt1, 40, 255},
                          {DdsFormat::kDxt3, 40, 17},
                          {DdsFormat::kDxt5, 40, 20}};
    for (const Case& c : cases) {
        DdsInfo info;
        std::vector<Image> faces;
        ASSERT_TRUE(ReadDds(WriteDds({src}, c.format, false, true), &info, &faces));
        EXPECT_EQ(info.format, c.format);
        // A 32x32 picture has six mip levels: 32, 16, 8, 4, 2, 1.
        EXPECT_EQ(info.mipCount, 6);
        EXPECT_FALSE(info.cube);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_LE(MaxDifference(src, faces[0], false), c.colourTolerance);
        int alphaWorst = 0;
        for (size_t i = 3; i < src.rgba.size(); i += 4)
            alphaWorst = std::max(alphaWorst, std::abs(src.rgba[i] - faces[0].rgba[i]));
        EXPECT_LE(alphaWorst, c.alphaTolerance);
    }
}

TEST(DdsFiles, CubeMapKeepsSixDistinctFaces) {
    std::vector<Image> faces;
    for (int f = 0; f < 6; ++f)
        faces.push_back(Image(16, 16, 0xFF000000u | (uint32_t(f * 40) << 16)));
    const Bytes file = WriteDds(faces, DdsFormat::kDxt1, true, true);
    DdsInfo info;
    std::vector<Image> back;
    ASSERT_TRUE(ReadDds(file, &info, &back));
    EXPECT_TRUE(info.cube);
    ASSERT_EQ(back.size(), 6u);
    for (int f = 0; f < 6; ++f) EXPECT_NEAR(back[size_t(f)].At(3, 3)[0], f * 40, 8) << f;
    for (size_t n = 0; n < file.size(); n += 97) {
        std::vector<Image> partial;
        EXPECT_FALSE(ReadDds(Bytes(file.begin(), file.begin() + long(n)), &info, &partial));
    }
}

TEST(SoundFiles, WavRoundTripsToSixteenBits) {
    Sound s;
    s.channels = 2;
    s.rate = 22050;
    // Even samples are scaled by 1.2, so peaks exceed 1 and must come back clamped to ±1; 1/30000
    // is just over one 16-bit step.
    for (int i = 0; i < 1000; ++i) s.samples.push_back(std::sin(i * 0.05f) * (i % 2 ? 0.5f : 1.2f));
    Sound back;
    ASSERT_TRUE(ReadWav(WriteWav(s), &back));
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.rate, 22050);
    ASSERT_EQ(back.samples.size(), s.samples.size());
    for (size_t i = 0; i < s.samples.size(); ++i)
        EXPECT_NEAR(back.samples[i], std::clamp(s.samples[i], -1.0f, 1.0f), 1.0 / 30000) << i;
    const Bytes file = WriteWav(s);
    for (size_t n = 0; n < 60; ++n)
        EXPECT_FALSE(ReadWav(Bytes(file.begin(), file.begin() + long(n)), &back));
}

TEST(SoundFiles, OggKeepsLengthAndPitch) {
    Sound s;
    s.rate = 22050;
    // One second of a 441 Hz tone: 22050/441 = 50 samples per cycle.
    for (int i = 0; i < 22050; ++i)
        s.samples.push_back(0.6f * std::sin(2 * 3.14159265f * 441.0f * i / 22050));
    const Bytes file = WriteOgg(s, 0.3f, 7);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file, WriteOgg(s, 0.3f, 7)) << "encoding must be deterministic";
    Sound back;
    ASSERT_TRUE(ReadOgg(file, &back));
    EXPECT_EQ(back.rate, 22050);
    EXPECT_EQ(back.Frames(), s.Frames());
    int crossings = 0;
    // Skips 1000 samples at each end; the middle 20050 hold 401 cycles, each crossing zero twice.
    for (size_t i = 1000; i < back.samples.size() - 1000; ++i)
        if ((back.samples[i - 1] < 0) != (back.samples[i] < 0)) ++crossings;
    // 441 Hz over the middle 20050 samples crosses zero about 802 times.
    EXPECT_NEAR(crossings, 802, 8);
    EXPECT_FALSE(ReadOgg(Bytes(file.begin(), file.begin() + 30), &back));
}

TEST(EmdFiles, RoundTripsEveryField) {
    const EmdFile m = SmallMesh();
    const Bytes file = WriteEmd(m);
    // The file opens with the three bytes "emd", a zero byte, then a little-endian 16-bit version
    // of 0x0300.
    ASSERT_EQ(std::string(file.begin(), file.begin() + 3), "emd");
    EXPECT_EQ(file[3], 0);
    EXPECT_EQ(file[4] | (file[5] << 8), 0x0300);
    EmdFile back;
    std::string error;
    ASSERT_TRUE(ReadEmd(file, &back, &error)) << error;
    ASSERT_EQ(back.materials.size(), 2u);
    EXPECT_EQ(back.materials[0].texture1, "paint.tga");
    EXPECT_EQ(back.materials[0].texture2, "dirt.jpg");
    EXPECT_EQ(back.materials[0].clampU, 1);
    ASSERT_EQ(back.tags.size(), 1u);
    EXPECT_EQ(back.tags[0].name, "lod");
    ASSERT_EQ(back.objects.size(), 1u);
    const EmdObject& o = back.objects[0];
    EXPECT_EQ(o.name, "body");
    ASSERT_EQ(o.vertices.size(), 4u);
    EXPECT_EQ(o.vertices[3].position, (std::array<float, 3>{1, 0, 1}));
    EXPECT_EQ(o.vertices[2].channels[1][1], (std::array<float, 2>{1, 1}));
    ASSERT_EQ(o.groups.size(), 2u);
    EXPECT_EQ(o.groups[0].uvCorners[1][1], (EmdTriangle{0, 1, 0}));
    EXPECT_EQ(o.groups[1].material, -1);
    // Writing the read mesh again must reproduce the file byte for byte, so the round trip drops
    // or alters no field.
    EXPECT_EQ(WriteEmd(back), file);
}

TEST(EmdFiles, RejectsTruncationsBadVersionsAndBadIndices) {
    const Bytes file = WriteEmd(SmallMesh());
    EmdFile out;
    for (size_t n = 0; n < file.size(); ++n)
        EXPECT_FALSE(ReadEmd(Bytes(file.begin(), file.begin() + long(n)), &out)) << n;
    Bytes oldVersion = file;
    // Turns the version into 0x0200, which must be refused.
    oldVersion[5] = 0x02;
    EXPECT_FALSE(ReadEmd(oldVersion, &out));
    EmdFile bad = SmallMesh();
    // Index 4 is past the object's four vertices, 0 to 3.
    bad.objects[0].groups[0].corners[1][2] = 4;
    EXPECT_FALSE(ReadEmd(WriteEmd(bad), &out));
    bad = SmallMesh();
    // Material 2 is past the two materials.
    bad.objects[0].groups[0].material = 2;
    EXPECT_FALSE(ReadEmd(WriteEmd(bad), &out));
    bad = SmallMesh();
    // Normal index 2 is past the two normals each vertex holds.
    bad.objects[0].groups[1].normalCorners[0][0] = 2;
    EXPECT_FALSE(ReadEmd(WriteEmd(bad), &out));
}
