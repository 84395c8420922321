/*
 * Converts an EmdFile to and from its binary layout: a four-byte magic, the version, the material
 * count and a spare 16-bit field, then materials, tags and objects, each list after its count.
 * WriteEmd emits fields in exactly the order ReadEmd consumes them and writes zero influences per
 * vertex. ReadEmd builds into a local mesh and checks every count against the bytes left with
 * CountFits before resizing. It then checks each face group's indices with GroupIndicesValid, and
 * on any failure it empties *out and reports a reason.
 */
#include "formats/emd.h"

namespace formats {

Bytes WriteEmd(const EmdFile& mesh) {
    ByteWriter w;
    // The literal's terminating zero fills the fourth byte, which ReadEmd requires to be 0.
    w.Raw("emd", 4);
    w.U16(kEmdVersion);
    w.U16(uint16_t(mesh.materials.size()));
    // Spare 16-bit field; ReadEmd reads and discards it.
    w.U16(0);
    for (const EmdMaterial& m : mesh.materials) {
        for (float v : m.ambient) w.F32(v);
        for (float v : m.diffuse) w.F32(v);
        for (float v : m.specular) w.F32(v);
        w.F32(m.power);
        w.I32(m.clampU);
        w.I32(m.clampV);
        w.ZString(m.texture1);
        w.ZString(m.texture2);
    }
    w.I32(int32_t(mesh.tags.size()));
    for (const EmdTag& t : mesh.tags) {
        w.ZString(t.name);
        w.I32(t.value);
    }
    w.I32(int32_t(mesh.objects.size()));
    for (const EmdObject& o : mesh.objects) {
        w.ZString(o.name);
        w.I32(int32_t(o.vertices.size()));
        for (const EmdVertex& v : o.vertices) {
            for (float c : v.position) w.F32(c);
            w.I32(0);  // no influences
            w.I32(int32_t(v.normals.size()));
            for (const auto& n : v.normals)
                for (float c : n) w.F32(c);
            w.I32(int32_t(v.channels.size()));
            for (const auto& channel : v.channels) {
                w.I32(int32_t(channel.size()));
                for (const auto& uv : channel) {
                    w.F32(uv[0]);
                    w.F32(uv[1]);
                }
            }
        }
        w.I32(int32_t(o.groups.size()));
        for (const EmdFaceGroup& g : o.groups) {
            w.I32(g.material);
            w.I32(int32_t(g.corners.size()));
            for (const auto& t : g.corners)
                for (int32_t i : t) w.I32(i);
            // No count is written for normalCorners or for each uv channel: ReadEmd reuses the
            // face count, so each of those lists must have exactly corners.size() entries.
            for (const auto& t : g.normalCorners)
                for (int32_t i : t) w.I32(i);
            w.I32(int32_t(g.uvCorners.size()));
            for (const auto& channel : g.uvCorners)
                for (const auto& t : channel)
                    for (int32_t i : t) w.I32(i);
        }
    }
    return w.Take();
}

namespace {

// A count is plausible when that many records of at least minBytes each still fit.
bool CountFits(ByteReader& r, int32_t count, size_t minBytes) {
    // Dividing the bytes left, instead of multiplying the count, cannot overflow, and minBytes 0
    // counts as 1. Example: 100 bytes left with 12-byte records allow counts 0..8, so 9 or any
    // negative count fails.
    return r.Ok() && count >= 0 && size_t(count) <= r.Left() / (minBytes ? minBytes : 1);
}

bool ReadTriangles(ByteReader& r, int32_t count, std::vector<EmdTriangle>* out) {
    // Each triangle is three 32-bit indices, 12 bytes.
    if (!CountFits(r, count, 12)) return false;
    out->resize(size_t(count));
    for (auto& t : *out)
        for (int32_t& i : t) i = r.I32();
    return r.Ok();
}

bool ReadVertex(ByteReader& r, EmdVertex* v) {
    for (float& c : v->position) c = r.F32();
    int32_t influences = r.I32();
    // Each influence record is 20 bytes; its content is skipped, not kept.
    if (!CountFits(r, influences, 20)) return false;
    r.Seek(r.Pos() + size_t(influences) * 20);
    int32_t normals = r.I32();
    // Each normal is three floats followed by the same number of influence records again, so with
    // 2 influences a normal needs at least 12 + 40 = 52 bytes.
    if (!CountFits(r, normals, 12 + size_t(influences) * 20)) return false;
    v->normals.resize(size_t(normals));
    for (auto& n : v->normals) {
        for (float& c : n) c = r.F32();
        r.Seek(r.Pos() + size_t(influences) * 20);
    }
    int32_t channels = r.I32();
    // A channel needs at least its 4-byte count, and each (u, v) pair is 8 bytes.
    if (!CountFits(r, channels, 4)) return false;
    v->channels.resize(size_t(channels));
    for (auto& channel : v->channels) {
        int32_t count = r.I32();
        if (!CountFits(r, count, 8)) return false;
        channel.resize(size_t(count));
        for (auto& uv : channel) {
            uv[0] = r.F32();
            uv[1] = r.F32();
        }
    }
    // The loops only test counts, so Ok catches a read past the end inside them.
    return r.Ok();
}

bool GroupIndicesValid(const EmdObject& o, const EmdFaceGroup& g, size_t materials) {
    // Besides 0..materials-1, a material of -1 is accepted.
    if (g.material < -1 || (g.material >= 0 && size_t(g.material) >= materials)) return false;
    for (size_t f = 0; f < g.corners.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            int32_t v = g.corners[f][k];
            // As ReadEmd fills them, corners and normalCorners hold the same number of faces, so
            // normalCorners[f] is in range.
            if (v < 0 || size_t(v) >= o.vertices.size()) return false;
            const EmdVertex& vx = o.vertices[size_t(v)];
            int32_t n = g.normalCorners[f][k];
            if (n < 0 || size_t(n) >= vx.normals.size()) return false;
            // A uv index is checked against the corner vertex's own channel c, for the channels
            // both the group and that vertex have.
            for (size_t c = 0; c < g.uvCorners.size() && c < vx.channels.size(); ++c) {
                int32_t t = g.uvCorners[c][f][k];
                if (t < 0 || size_t(t) >= vx.channels[c].size()) return false;
            }
        }
    return true;
}

}  // namespace

bool ReadEmd(const Bytes& file, EmdFile* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        *out = EmdFile();
        return false;
    };
    ByteReader r(file);
    char magic[4] = {};
    r.Raw(magic, 4);
    uint16_t version = r.U16();
    uint16_t materialCount = r.U16();
    r.U16();
    // A short file only leaves r not Ok, so the header is checked once after all four reads.
    if (!r.Ok() || magic[0] != 'e' || magic[1] != 'm' || magic[2] != 'd' || magic[3] != 0)
        return fail("not an EMD file");
    if (version != kEmdVersion) return fail("EMD version is not 0x0300");
    EmdFile mesh;
    // The 16-bit count is not checked against the bytes left; the Ok test after each material
    // catches truncation.
    mesh.materials.resize(materialCount);
    for (EmdMaterial& m : mesh.materials) {
        for (float& v : m.ambient) v = r.F32();
        for (float& v : m.diffuse) v = r.F32();
        for (float& v : m.specular) v = r.F32();
        m.power = r.F32();
        m.clampU = r.I32();
        m.clampV = r.I32();
        m.texture1 = r.ZString(kEmdMaxTextureName);
        m.texture2 = r.ZString(kEmdMaxTextureName);
        if (!r.Ok()) return fail("truncated or oversized EMD material");
    }
    int32_t tagCount = r.I32();
    // The smallest tag is an empty name's terminator byte plus its 4-byte value.
    if (!CountFits(r, tagCount, 5)) return fail("bad EMD tag count");
    mesh.tags.resize(size_t(tagCount));
    for (EmdTag& t : mesh.tags) {
        t.name = r.ZString(255);
        t.value = r.I32();
    }
    int32_t objectCount = r.I32();
    // The smallest object is 9 bytes: an empty name's terminator and the vertex and group counts.
    if (!CountFits(r, objectCount, 9)) return fail("bad EMD object count");
    mesh.objects.resize(size_t(objectCount));
    for (EmdObject& o : mesh.objects) {
        o.name = r.ZString(kEmdMaxObjectName);
        int32_t vertexCount = r.I32();
        // 24 bytes is a vertex with no normals or channels: 12 for the position and three 4-byte
        // counts.
        if (!CountFits(r, vertexCount, 24)) return fail("bad EMD vertex count in " + o.name);
        o.vertices.resize(size_t(vertexCount));
        for (EmdVertex& v : o.vertices)
            if (!ReadVertex(r, &v)) return fail("truncated EMD vertex in " + o.name);
        int32_t groupCount = r.I32();
        // A group takes at least its material, face count and channel count, 12 bytes.
        if (!CountFits(r, groupCount, 12)) return fail("bad EMD group count in " + o.name);
        o.groups.resize(size_t(groupCount));
        for (EmdFaceGroup& g : o.groups) {
            g.material = r.I32();
            int32_t faces = r.I32();
            if (!ReadTriangles(r, faces, &g.corners) || !ReadTriangles(r, faces, &g.normalCorners))
                return fail("truncated EMD faces in " + o.name);
            int32_t channels = r.I32();
            // With minBytes 0 this only rejects negative counts beyond one byte per channel, and
            // more than 8 channels are refused outright.
            if (!CountFits(r, channels, 0) || channels > 8) return fail("bad EMD channel count");
            g.uvCorners.resize(size_t(channels));
            for (auto& channel : g.uvCorners)
                if (!ReadTriangles(r, faces, &channel)) return fail("truncated EMD uv corners");
            // Indices are checked per group, once its vertices and all its corner lists are read.
            if (!GroupIndicesValid(o, g, mesh.materials.size()))
                return fail("EMD index out of range in " + o.name);
        }
    }
    // Tag reads are not checked inside their loop; this final Ok covers them and any other short
    // read.
    if (!r.Ok()) return fail("truncated EMD file");
    *out = std::move(mesh);
    return true;
}

}  // namespace formats
