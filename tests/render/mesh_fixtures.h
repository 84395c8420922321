#pragma once
// EMD meshes for the render tests, made with the content tool's writer.

#include <string>
#include <vector>

#include "formats/emd.h"
#include "render/emd_file.h"

// A square of side 2 * half in the plane z, facing -z (clockwise seen from the
// origin), one face group per material given, two triangles each.
inline formats::EmdObject Square(const char* name, float cx, float cy, float z, float half,
                                 std::vector<int> materials = {-1}) {
    formats::EmdObject o;
    o.name = name;
    const float xs[4] = {cx - half, cx - half, cx + half, cx + half};
    const float ys[4] = {cy - half, cy + half, cy - half, cy + half};
    for (int k = 0; k < 4; ++k) {
        formats::EmdVertex v;
        v.position = {xs[k], ys[k], z};
        v.normals = {{0.0f, 0.0f, -1.0f}};
        v.channels = {{{float(k / 2), float(1 - k % 2)}}};
        o.vertices.push_back(v);
    }
    for (int material : materials) {
        formats::EmdFaceGroup g;
        g.material = material;
        g.corners = {{0, 1, 2}, {2, 1, 3}};
        g.normalCorners = {{0, 0, 0}, {0, 0, 0}};
        g.uvCorners = {{{0, 0, 0}, {0, 0, 0}}};
        o.groups.push_back(g);
    }
    return o;
}

inline formats::EmdMaterial Material(const char* texture1, const char* texture2 = "",
                                     int clampU = 0, int clampV = 0) {
    formats::EmdMaterial m;
    m.texture1 = texture1;
    m.texture2 = texture2;
    m.clampU = clampU;
    m.clampV = clampV;
    return m;
}

inline std::string EmdBytes(const formats::EmdFile& mesh) {
    const formats::Bytes bytes = formats::WriteEmd(mesh);
    return std::string(bytes.begin(), bytes.end());
}

inline EmdFile Parsed(const formats::EmdFile& mesh) {
    const formats::Bytes bytes = formats::WriteEmd(mesh);
    EmdFile file;
    file.Parse(bytes.data(), bytes.size());
    return file;
}
