#pragma once
// The EMD mesh file read from a memory image: materials, tags and objects, with
// every object's per-corner attributes welded into the vertices and 16-bit
// indices the mesh buffers take. Nothing here touches the device, so any bytes
// can be fed to it: a file that does not fit its own counts is refused whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx8.h"

// One welded vertex as the mesh's vertex buffer (FVF 594) stores it.
struct EmdVertex594 {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
    float u0, v0, u1, v1;
};
static_assert(sizeof(EmdVertex594) == 44, "FVF 594 is 44 bytes a vertex");

struct EmdFileMaterial {
    char texture1[128] = {};  // folder "Texture\\"
    char texture2[128] = {};
    int clampU = 0;
    int clampV = 0;
    D3DMATERIAL8 material = {};
};

struct EmdFileGroup {
    int materialIndex = -1;
    int faceCount = 0;
    // The material's first texture is one with alpha (name ends in A, a, s or S).
    bool alpha = false;
    std::vector<uint16_t> indices;  // 3 per face, into the object's welded vertices
};

struct EmdFileObject {
    char name[64] = {};
    int fileVertexCount = 0;  // vertices as the file lists them, before welding
    std::vector<EmdVertex594> vertices;
    std::vector<EmdFileGroup> groups;
    // Object-space box over the file's vertex positions; valid when fileVertexCount > 0.
    D3DXVECTOR3 boundsMax, boundsMin;
};

struct EmdTag {
    std::string name;
    int value = 0;
};

class EmdFile {
public:
    static constexpr uint16_t kVersion = 0x0300;
    static constexpr int kMaxObjects = 9950;
    // Indices are 16-bit: an object may weld into at most this many vertices.
    static constexpr size_t kMaxWeldedVertices = 65536;

    std::vector<EmdFileMaterial> materials;
    std::vector<EmdTag> tags;
    std::vector<EmdFileObject> objects;
    bool alphaMesh = false;

    // False (and everything emptied) for a bad header, a wrong version, a count
    // or index that does not fit the file, or an object that welds too large.
    bool Parse(const uint8_t* data, size_t size);
    // Why the last Parse failed, for the log.
    const char* Error() const { return error_; }

private:
    void Clear();

    const char* error_ = "";
};
