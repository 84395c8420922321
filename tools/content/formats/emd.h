#pragma once
#include <array>
#include <string>
#include <vector>

#include "formats/bytes.h"

namespace formats {

// The game's mesh file, version 0x0300, field for field. Influence entries are
// written empty; everything else the game reads is kept.
struct EmdMaterial {
    float ambient[3] = {0.3f, 0.3f, 0.3f};
    float diffuse[3] = {1.0f, 1.0f, 1.0f};
    float specular[3] = {0.2f, 0.2f, 0.2f};
    float power = 50.0f;
    int32_t clampU = 0;  // 1 = clamp, anything else = wrap
    int32_t clampV = 0;
    std::string texture1;  // folder "Texture\"; empty = none
    std::string texture2;
};

struct EmdVertex {
    std::array<float, 3> position{};
    std::vector<std::array<float, 3>> normals;
    std::vector<std::vector<std::array<float, 2>>> channels;  // per channel, its (u, v) list
};

using EmdTriangle = std::array<int32_t, 3>;

struct EmdFaceGroup {
    int32_t material = -1;
    std::vector<EmdTriangle> corners;                 // vertex index per corner
    std::vector<EmdTriangle> normalCorners;           // index into that vertex's normals
    std::vector<std::vector<EmdTriangle>> uvCorners;  // per channel
};

struct EmdObject {
    std::string name;
    std::vector<EmdVertex> vertices;
    std::vector<EmdFaceGroup> groups;
};

struct EmdTag {
    std::string name;
    int32_t value = 0;
};

struct EmdFile {
    std::vector<EmdMaterial> materials;
    std::vector<EmdTag> tags;
    std::vector<EmdObject> objects;
};

constexpr uint16_t kEmdVersion = 0x0300;
constexpr size_t kEmdMaxObjectName = 63;
constexpr size_t kEmdMaxTextureName = 127;

Bytes WriteEmd(const EmdFile& mesh);
// Strict reader: every count and index is checked against the file and the mesh.
bool ReadEmd(const Bytes& file, EmdFile* out, std::string* error = nullptr);

}  // namespace formats
