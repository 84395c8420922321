#pragma once
// Fixed-function state turned into GLSL 330 programs. The key holds every
// state that shapes the program; everything else reaches it as uniforms.

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/d3d8.h"

// Attribute locations of the flexible vertex format's parts.
constexpr GLuint kAttribPosition = 0;
constexpr GLuint kAttribNormal = 1;
constexpr GLuint kAttribDiffuse = 2;
constexpr GLuint kAttribSpecular = 3;
constexpr GLuint kAttribTexCoord0 = 4;  // sets 0..7 at 4..11

constexpr int kMaxLights = 8;

enum class MaterialSource : uint8_t { Material, VertexDiffuse, VertexSpecular };
enum class StageTexture : uint8_t { None, Flat, Cube };

// All bytes, no padding: compared with memcmp and hashed bytewise.
struct ShaderStageKey {
    uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    uint8_t resultToTemp;
    StageTexture texture;
    uint8_t coordSet;        // source set (when not generated)
    uint8_t coordGenerator;  // D3DTSS_TCI_* >> 16
    uint8_t coordSize;       // floats in the source set
    uint8_t transformCount;  // D3DTTFF_COUNTn, 0 = no transform
    uint8_t projected;
};

struct ShaderKey {
    uint8_t pretransformed, hasNormal, hasDiffuse, hasSpecular;
    uint8_t texCoordCount;
    uint8_t lighting, lightCount;
    MaterialSource diffuseSource, ambientSource, specularSource, emissiveSource;
    uint8_t specularEnable, localViewer, normalizeNormals;
    uint8_t fogMode;  // D3DFOG_*, 0 = off
    uint8_t rangeFog;
    uint8_t alphaFunc;  // D3DCMP_*, 0 = no alpha test
    uint8_t flatShading;
    uint8_t stageCount;
    ShaderStageKey stages[kMaxTextureStages];
};

// The uniform block every generated program reads (std140: only vec4 and mat4).
// Matrices are Direct3D's row-major floats as they are: GLSL reads them
// transposed, so M * v in GLSL is v * M in Direct3D.
struct FixedFunctionUniforms {
    float worldView[16];
    float projection[16];
    float normalMatrix[16];  // inverse transpose of worldView's 3x3, rows as columns
    float textureMatrix[kMaxTextureStages][16];
    float viewport[4];    // x, y, width, height in pixels
    float depthAlpha[4];  // viewport MinZ, MaxZ, ALPHAREF, unused
    float textureFactor[4];
    float ambient[4];
    float fogColor[4];
    float fogParams[4];  // start, end, density, unused
    float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
    float materialPower[4];
    float lightDiffuse[kMaxLights][4];
    float lightSpecular[kMaxLights][4];
    float lightAmbient[kMaxLights][4];
    float lightDirection[kMaxLights][4];  // camera space, towards the light
};

constexpr GLuint kFixedFunctionBlockBinding = 0;

// The GLSL sources for a key (exposed for tests and debugging).
std::string VertexShaderSource(const ShaderKey& key);
std::string FragmentShaderSource(const ShaderKey& key);

class ShaderCache {
public:
    ~ShaderCache();
    // The linked program for the key, built on first use; 0 if it does not link.
    GLuint Program(const ShaderKey& key);
    size_t Size() const { return programs_.size(); }
    // Forget the programs without deleting them (the context is gone).
    void Abandon() { programs_.clear(); }

private:
    struct Hash {
        size_t operator()(const ShaderKey& key) const;
    };
    struct Equal {
        bool operator()(const ShaderKey& a, const ShaderKey& b) const;
    };
    std::unordered_map<ShaderKey, GLuint, Hash, Equal> programs_;
};
