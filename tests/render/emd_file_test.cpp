/*
 * Tests EmdFile::Parse on bytes from two builders. formats::WriteEmd serialises an in-memory mesh
 * for the welding, splitting, alpha and limit cases. Fields and Write lay out one triangle word by
 * word, so a single count or index can be spoiled at a time. Each failure must return false, leave
 * the objects empty (and, for truncation, the materials and tags too), and report through Error()
 * the exact text naming where reading stopped. Vertex fills normals and coordinates with values
 * that encode their own index, so the chosen combination can be read off each welded vertex.
 */
#include "render/emd_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/bytes.h"
#include "formats/emd.h"

namespace {

bool Parse(const formats::Bytes& bytes, EmdFile* file) {
    return file->Parse(bytes.data(), bytes.size());
}

// Normal n is (0, n + 1, 0), and coordinate t of channel c is (x + t, y + 10c). So ny, u0 and v1
// of a welded vertex tell which normal, coordinate and channel it came from. For example, vertex
// (1, 1) with two channels gives (1, 1) and (1, 11).
formats::EmdVertex Vertex(float x, float y, float z, int normals = 1, int channels = 1,
                          int uvsPerChannel = 1) {
    formats::EmdVertex v;
    v.position = {x, y, z};
    for (int n = 0; n < normals; ++n) v.normals.push_back({0.0f, float(n + 1), 0.0f});
    for (int c = 0; c < channels; ++c) {
        v.channels.emplace_back();
        for (int t = 0; t < uvsPerChannel; ++t) v.channels.back().push_back({x + t, y + 10 * c});
    }
    return v;
}

// Two triangles of a unit quad sharing the corners 1 and 2.
formats::EmdFile Quad(int channels = 1) {
    formats::EmdFile mesh;
    formats::EmdObject o;
    o.name = "quad";
    o.vertices = {Vertex(0, 0, 0, 1, channels), Vertex(0, 1, 0, 1, channels),
                  Vertex(1, 0, 0, 1, channels), Vertex(1, 1, 0, 1, channels)};
    formats::EmdFaceGroup g;
    // Every corner uses normal 0 and coordinate 0 in each channel, so each file vertex has a
    // single combination and welds to one vertex.
    g.corners = {{0, 1, 2}, {2, 1, 3}};
    g.normalCorners = {{0, 0, 0}, {0, 0, 0}};
    g.uvCorners.assign(size_t(channels), {{0, 0, 0}, {0, 0, 0}});
    o.groups.push_back(g);
    mesh.objects.push_back(o);
    return mesh;
}

TEST(EmdFile, WeldsSharedCornersIntoOneVertex) {
    EmdFile file;
    ASSERT_TRUE(Parse(formats::WriteEmd(Quad()), &file)) << file.Error();
    ASSERT_EQ(file.objects.size(), 1u);
    const EmdFileObject& o = file.objects[0];
    EXPECT_STREQ(o.name, "quad");
    ASSERT_EQ(o.vertices.size(), 4u);
    ASSERT_EQ(o.groups.size(), 1u);
    EXPECT_EQ(o.groups[0].faceCount, 2);
    // With one combination per file vertex, the indices are the file's own corners.
    EXPECT_EQ(o.groups[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(o.vertices[3].x, 1.0f);
    EXPECT_EQ(o.vertices[3].y, 1.0f);
    EXPECT_EQ(o.vertices[3].colour, 0xFFFFFFFFu);
    EXPECT_EQ(o.boundsMax, D3DXVECTOR3(1, 1, 0));
    EXPECT_EQ(o.boundsMin, D3DXVECTOR3(0, 0, 0));
}

// A corner seen with a second normal or coordinate becomes a second vertex,
// placed right after the first combination of the same file vertex.
TEST(EmdFile, SplitsACornerPerNormalAndCoordinateInVertexOrder) {
    formats::EmdFile mesh = Quad();
    formats::EmdObject& o = mesh.objects[0];
    o.vertices[1] = Vertex(0, 1, 0, 2, 1, 2);
    o.groups[0].normalCorners = {{0, 0, 0}, {0, 1, 0}};  // face 2 sees vertex 1's second normal
    o.groups[0].uvCorners[0] = {{0, 1, 0}, {0, 0, 0}};   // face 1 its second coordinate
    EmdFile file;
    ASSERT_TRUE(Parse(formats::WriteEmd(mesh), &file)) << file.Error();
    const EmdFileObject& out = file.objects[0];
    // Vertex 1 has two combinations, (n0, t1) then (n1, t0), so vertex 2 starts at 3.
    ASSERT_EQ(out.vertices.size(), 5u);
    // Face 1 maps v0 to 0, v1 (n0, t1) to 1 and v2 to 3. Face 2 maps v2 to 3, v1 (n1, t0) to 2 as
    // the combination slotted after v1's first, and v3 to 4.
    EXPECT_EQ(out.groups[0].indices, (std::vector<uint16_t>{0, 1, 3, 3, 2, 4}));
    EXPECT_EQ(out.vertices[1].u0, 1.0f);  // second coordinate of vertex 1
    EXPECT_EQ(out.vertices[1].ny, 1.0f);
    EXPECT_EQ(out.vertices[2].u0, 0.0f);
    EXPECT_EQ(out.vertices[2].ny, 2.0f);  // second normal
}

TEST(EmdFile, GivesOneChannelVerticesAZeroSecondPair) {
    struct Case {
        int channels;
        float u1, v1;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 11}};
    for (const Case& c : cases) {
        EmdFile file;
        ASSERT_TRUE(Parse(formats::WriteEmd(Quad(c.channels)), &file)) << c.channels;
        const EmdVertex594& v = file.objects[0].vertices[3];
        EXPECT_EQ(v.u0, c.channels >= 1 ? 1.0f : 0.0f) << c.channels;
        EXPECT_EQ(v.u1, c.u1) << c.channels;
        EXPECT_EQ(v.v1, c.v1) << c.channels;
    }
}

TEST(EmdFile, MarksGroupsWhoseFirstTextureHasAlpha) {
    struct Case {
        const char* texture1;
        const char* texture2;
        bool alpha;
    } cases[] = {{"leaves.tga", "", true},     {"leaves.TGA", "", true},  // TGA and DDS
                 {"glass.dds", "", true},      {"glass.DDS", "", true},
                 {"bark.bmp", "x.tga", false},  // only the first texture counts
                 {"rock.jpg", "", false},      {"", "", false}};
    for (const Case& c : cases) {
        formats::EmdFile mesh = Quad();
        mesh.materials.resize(1);
        mesh.materials[0].texture1 = c.texture1;
        mesh.materials[0].texture2 = c.texture2;
        mesh.objects[0].groups[0].material = 0;
        EmdFile file;
        ASSERT_TRUE(Parse(formats::WriteEmd(mesh), &file)) << c.texture1;
        // With a single group, the mesh is marked alpha exactly when that group is. The check goes
        // by the first texture's extension, TGA or DDS, in either letter case.
        EXPECT_EQ(file.objects[0].groups[0].alpha, c.alpha) << c.texture1;
        EXPECT_EQ(file.alphaMesh, c.alpha) << c.texture1;
        EXPECT_STREQ(file.materials[0].texture1, c.texture1);
        EXPECT_EQ(file.materials[0].material.Power, 50.0f);
        EXPECT_EQ(file.materials[0].material.Diffuse.a, 1.0f);
    }
}

TEST(EmdFile, RejectsAnyVersionButThree) {
    for (uint16_t version : {0x0200, 0x0301, 0x0003}) {
        formats::Bytes bytes = formats::WriteEmd(Quad());
        // The version sits after the four magic bytes, low byte first. 0x0003 is 0x0300 with its
        // two bytes swapped.
        bytes[4] = uint8_t(version);
        bytes[5] = uint8_t(version >> 8);
        EmdFile file;
        EXPECT_FALSE(Parse(bytes, &file)) << version;
        EXPECT_TRUE(file.objects.empty());
    }
}

TEST(EmdFile, CutsLongNamesToTheirFields) {
    formats::EmdFile mesh = Quad();
    mesh.objects[0].name = std::string(100, 'o');
    mesh.materials.resize(1);
    mesh.materials[0].texture1 = std::string(300, 't');
    EmdFile file;
    ASSERT_TRUE(Parse(formats::WriteEmd(mesh), &file));
    // Names cut to 63 and 127 characters still read back as zero-terminated strings.
    EXPECT_EQ(std::string(file.objects[0].name), std::string(63, 'o'));
    EXPECT_EQ(std::string(file.materials[0].texture1), std::string(127, 't'));
}

TEST(EmdFile, TakesAtMost9950Objects) {
    formats::EmdFile mesh;
    mesh.objects.resize(10000);
    EmdFile file;
    ASSERT_TRUE(Parse(formats::WriteEmd(mesh), &file)) << file.Error();
    // Objects past 9950 are dropped without failing the parse.
    EXPECT_EQ(file.objects.size(), 9950u);
}

// ---- hostile files -------------------------------------------------------------

// One triangle written field by field, so that any count or index can be made
// wrong on its own. The defaults give a valid file with influences, which the
// content tool's writer never writes.
struct Fields {
    // Each field is the value Write puts in place of that count or index. The data around it is
    // always written for one material, one tag, one object, three vertices and one face, so
    // changing a value makes the file disagree with itself.
    int32_t materials = 1, tags = 1, objects = 1, vertices = 3, influences = 2, normals = 1;
    int32_t channels = 1, uvs = 1, groups = 1, material = 0, faces = 1;
    int32_t corner = 2, normalCorner = 0, uvChannels = 1, uvCorner = 0;
    uint16_t version = 0x0300;
};

formats::Bytes Write(const Fields& f) {
    formats::ByteWriter w;
    // The four magic bytes are the three letters plus the literal's terminating zero.
    w.Raw("emd", 4);
    w.U16(f.version);
    w.U16(uint16_t(f.materials));
    w.U16(0);
    for (int m = 0; m < 1; ++m) {
        for (int k = 0; k < 10; ++k) w.F32(0.5f);
        w.I32(0);
        // The second word of the material reads back as clampV.
        w.I32(1);
        w.ZString("a.bmp");
        w.ZString("");
    }
    w.I32(f.tags);
    w.ZString("tag");
    w.I32(7);
    w.I32(f.objects);
    w.ZString("tri");
    w.I32(f.vertices);
    for (int v = 0; v < 3; ++v) {
        w.F32(float(v));
        w.F32(float(v * 2));
        w.F32(0);
        w.I32(f.influences);
        // Ten influence words (2 × 5) are written, whatever f.influences says.
        for (int k = 0; k < 2 * 5; ++k) w.I32(-1);
        w.I32(f.normals);
        w.F32(0), w.F32(0), w.F32(-1);
        // A second block of ten words follows the normal. u0 and v0 reading back as 0.25 and 0.75
        // shows the reader stepped over it.
        for (int k = 0; k < 2 * 5; ++k) w.I32(-1);
        w.I32(f.channels);
        w.I32(f.uvs);
        w.F32(0.25f);
        w.F32(0.75f);
    }
    w.I32(f.groups);
    w.I32(f.material);
    w.I32(f.faces);
    // Corners 0 and 1 are fixed. With three vertices, a third corner of 3, or one below 0, is out
    // of range.
    w.I32(0), w.I32(1), w.I32(f.corner);
    w.I32(f.normalCorner), w.I32(0), w.I32(0);
    w.I32(f.uvChannels);
    w.I32(f.uvCorner), w.I32(0), w.I32(0);
    return w.Take();
}

TEST(EmdFile, ReadsTheFieldByFieldFixture) {
    EmdFile file;
    ASSERT_TRUE(Parse(Write(Fields{}), &file)) << file.Error();
    ASSERT_EQ(file.objects.size(), 1u);
    ASSERT_EQ(file.objects[0].vertices.size(), 3u);
    const EmdVertex594& v = file.objects[0].vertices[2];
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 4.0f);
    EXPECT_EQ(v.nz, -1.0f);  // past the normal's influence entries
    EXPECT_EQ(v.u0, 0.25f);
    EXPECT_EQ(v.v0, 0.75f);
    ASSERT_EQ(file.tags.size(), 1u);
    EXPECT_EQ(file.tags[0].name, "tag");
    EXPECT_EQ(file.tags[0].value, 7);
    EXPECT_EQ(file.materials[0].clampV, 1);
}

TEST(EmdFile, RefusesEveryTruncation) {
    const formats::Bytes whole = Write(Fields{});
    // Every prefix, from empty to one byte short, must fail and leave nothing half read.
    for (size_t size = 0; size < whole.size(); ++size) {
        formats::Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(size));
        EmdFile file;
        EXPECT_FALSE(Parse(cut, &file)) << "cut at " << size;
        EXPECT_TRUE(file.objects.empty() && file.materials.empty() && file.tags.empty());
    }
    EmdFile file;
    EXPECT_FALSE(file.Parse(nullptr, 0));
}

// The log says in which part of the file a cut one ends.
TEST(EmdFile, NamesThePartACutFileEndsIn) {
    const formats::Bytes whole = Write(Fields{});
    // Pinning the size keeps each cut point inside its part. The header runs to byte 10, the
    // material to 65, the tag to 77, and the object name and vertex count to 89. Three 128-byte
    // vertices run to 473 and the face group to 525.
    ASSERT_EQ(whole.size(), 525u);
    // At 100, only 11 bytes follow the vertex count, too few for three vertices, so the count is
    // blamed. At 200, the count fits and reading stops inside a vertex. At 480, the three bytes
    // after the group count cannot hold a group.
    const struct {
        size_t size;
        const char* why;
    } cases[] = {
        {0, "not an EMD file"},
        {9, "not an EMD file"},
        {30, "material count exceeds the file"},
        {62, "truncated material"},
        {67, "tag count exceeds the file"},
        {75, "truncated tag"},
        {79, "object count exceeds the file"},
        {100, "vertex count exceeds the file"},
        {200, "truncated vertex"},
        {480, "group count exceeds the file"},
        {500, "truncated face group or bad material index"},
        {520, "truncated face group or bad material index"},
    };
    for (const auto& c : cases) {
        formats::Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(c.size));
        EmdFile file;
        EXPECT_FALSE(Parse(cut, &file)) << c.size;
        EXPECT_STREQ(file.Error(), c.why) << "cut at " << c.size;
    }
}

TEST(EmdFile, RefusesCountsAndIndicesThatDoNotFit) {
    constexpr int32_t kHuge = 0x7FFFFFFF;
    const char* const kGroup = "truncated face group or bad material index";
    const char* const kCorner = "corner index out of range or more than 65536 welded vertices";
    struct Case {
        const char* name;
        void (*spoil)(Fields&);
        const char* why;
    } cases[] = {
        {"another version", [](Fields& f) { f.version = 0x0200; }, "EMD version is not 0x0300"},
        {"materials beyond the file", [](Fields& f) { f.materials = 60000; },
         "material count exceeds the file"},
        {"negative tags", [](Fields& f) { f.tags = -1; }, "tag count exceeds the file"},
        {"huge tags", [](Fields& f) { f.tags = kHuge; }, "tag count exceeds the file"},
        {"negative objects", [](Fields& f) { f.objects = -5; }, "object count exceeds the file"},
        {"two objects, one written", [](Fields& f) { f.objects = 2; }, "truncated object name"},
        {"huge vertices", [](Fields& f) { f.vertices = kHuge; }, "vertex count exceeds the file"},
        {"negative vertices", [](Fields& f) { f.vertices = -3; }, "vertex count exceeds the file"},
        {"huge influences", [](Fields& f) { f.influences = kHuge; }, "truncated vertex"},
        {"negative influences", [](Fields& f) { f.influences = -1; }, "truncated vertex"},
        {"huge normals", [](Fields& f) { f.normals = 50000000; }, "truncated vertex"},
        {"huge channels", [](Fields& f) { f.channels = kHuge; }, "truncated vertex"},
        {"negative coordinates", [](Fields& f) { f.uvs = -1; }, "truncated vertex"},
        {"huge groups", [](Fields& f) { f.groups = kHuge; }, "group count exceeds the file"},
        {"huge faces", [](Fields& f) { f.faces = 100000000; }, kGroup},
        {"negative faces", [](Fields& f) { f.faces = -1; }, kGroup},
        {"huge coordinate channels", [](Fields& f) { f.uvChannels = kHuge; }, kGroup},
        {"material past the list", [](Fields& f) { f.material = 1; }, kGroup},
        {"material below -1", [](Fields& f) { f.material = -2; }, kGroup},
        {"corner past the vertices", [](Fields& f) { f.corner = 3; }, kCorner},
        {"negative corner", [](Fields& f) { f.corner = -1; }, kCorner},
        {"normal past the vertex's", [](Fields& f) { f.normalCorner = 1; }, kCorner},
        {"coordinate past the channel", [](Fields& f) { f.uvCorner = 1; }, kCorner},
        {"negative coordinate", [](Fields& f) { f.uvCorner = -7; }, kCorner},
    };
    // Each case spoils one field of the valid default triangle. The parse must then fail with
    // exactly that text and leave no objects.
    for (const Case& c : cases) {
        Fields fields;
        c.spoil(fields);
        EmdFile file;
        EXPECT_FALSE(Parse(Write(fields), &file)) << c.name;
        EXPECT_TRUE(file.objects.empty()) << c.name;
        EXPECT_STREQ(file.Error(), c.why) << c.name;
    }
}

// A weld that needs more than 16-bit indices is refused, not wrapped.
TEST(EmdFile, RefusesAnObjectOfMoreThan65536WeldedVertices) {
    // 65536 welded vertices fill indices 0 to 65535 of a uint16_t, and one more must fail.
    for (int32_t count : {65536, 65537}) {
        formats::ByteWriter w;
        w.Raw("emd", 4);
        w.U16(0x0300);
        // No materials.
        w.U16(0);
        w.U16(0);
        w.I32(0);  // tags
        w.I32(1);  // objects
        w.ZString("big");
        w.I32(count);
        // Distinct x positions, one normal each and no channels make every file vertex weld to its
        // own vertex. With zero influences, neither the vertex nor its normal carries influence
        // words.
        for (int32_t v = 0; v < count; ++v) {
            w.F32(float(v)), w.F32(0), w.F32(0);
            w.I32(0);  // influences
            w.I32(1);
            w.F32(0), w.F32(1), w.F32(0);
            w.I32(0);  // channels
        }
        w.I32(1);
        // A material of -1 is accepted here, whereas -2 is refused.
        w.I32(-1);
        // The faces use every vertex once. For 65536, 65538 / 3 gives 21846 faces and 65538
        // corners, and the last two corners repeat vertex 0, which adds no new vertex.
        const int32_t faces = (count + 2) / 3;
        w.I32(faces);
        for (int32_t k = 0; k < faces * 3; ++k) w.I32(k < count ? k : 0);
        // Every corner uses normal 0.
        for (int32_t k = 0; k < faces * 3; ++k) w.I32(0);
        // No coordinate channels, so no coordinate corners follow.
        w.I32(0);
        EmdFile file;
        EXPECT_EQ(Parse(w.Take(), &file), count == 65536) << count;
        if (count == 65536) {
            EXPECT_EQ(file.objects[0].vertices.size(), 65536u);
            // The last vertex keeps the largest 16-bit index.
            EXPECT_EQ(file.objects[0].groups[0].indices[65535], 65535);
        }
    }
}

}  // namespace
