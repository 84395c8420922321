/*
 * Builds GLSL 330 vertex and fragment shader text from a ShaderKey of fixed-function state, and
 * caches one linked program per distinct key. VertexShaderSource declares inputs at the kAttrib
 * locations and computes either Direct3D-to-GL clip positions or screen-space positions, plus
 * optional lighting and per-stage texture coordinates. FragmentShaderSource runs the texture
 * stages in order over a running "current" colour, then adds specular, fog and the alpha test.
 * Both shaders include kUniformBlock and derive their shared varyings (vTex outputs, flat
 * qualifier, fog distance) from the same key fields, so any pair built from one key links.
 * ShaderCache::Program builds on first use, then binds the block and the sampler units.
 */
#include "platform/gl_shader_gen.h"

#include <cstdio>
#include <cstring>

namespace {

// Members appear in the same order and sizes as the fields of FixedFunctionUniforms in
// gl_shader_gen.h, so the std140 block can be filled with one copy of that struct; changing either
// side alone misaligns every later member.
const char kUniformBlock[] = R"(layout(std140) uniform FixedFunction {
    mat4 worldView;
    mat4 projection;
    mat4 normalMatrix;
    mat4 textureMatrix[8];
    vec4 viewport;
    vec4 depthAlpha;
    vec4 textureFactor;
    vec4 ambient;
    vec4 fogColor;
    vec4 fogParams;
    vec4 materialDiffuse;
    vec4 materialAmbient;
    vec4 materialSpecular;
    vec4 materialEmissive;
    vec4 materialPower;
    vec4 lightDiffuse[8];
    vec4 lightSpecular[8];
    vec4 lightAmbient[8];
    vec4 lightDirection[8];
};
)";

std::string Num(int value) {
    return std::to_string(value);
}

// ---- vertex shader ----------------------------------------------------------

std::string MaterialColour(MaterialSource source, const char* material) {
    switch (source) {
        case MaterialSource::VertexDiffuse:
            return "aDiffuse";
        case MaterialSource::VertexSpecular:
            return "aSpecular";
        default:
            return material;
    }
}

// Emits only directional lighting: each light contributes its ambient term, a diffuse term scaled
// by N·L, and an optional Blinn-style specular term, with no attenuation. It must only be called
// after "eye" and "normal" have been declared, which only happens in the transformed branch of
// VertexShaderSource.
void AppendLighting(const ShaderKey& key, std::string& s) {
    s += "    vec4 md = " + MaterialColour(key.diffuseSource, "materialDiffuse") + ";\n";
    s += "    vec4 ma = " + MaterialColour(key.ambientSource, "materialAmbient") + ";\n";
    s += "    vec4 ms = " + MaterialColour(key.specularSource, "materialSpecular") + ";\n";
    s += "    vec4 me = " + MaterialColour(key.emissiveSource, "materialEmissive") + ";\n";
    s += "    vec3 lightSum = ambient.rgb;\n    vec3 diffuseSum = vec3(0.0);\n"
         "    vec3 specularSum = vec3(0.0);\n";
    // With a local viewer the half vector uses the direction from the vertex to the eye; otherwise
    // the same fixed direction is used for every vertex, which is cheaper.
    if (key.localViewer) {
        s += "    vec3 toViewer = -normalize(eye.xyz);\n";
    } else {
        s += "    vec3 toViewer = vec3(0.0, 0.0, -1.0);\n";
    }
    // The light count is baked into the loop bound, so each distinct count yields its own program,
    // and lights up to kMaxLights index the uniform arrays.
    s += "    for (int i = 0; i < " + Num(key.lightCount) +
         "; ++i) {\n"
         "        lightSum += lightAmbient[i].rgb;\n";
    // Without a normal the loop only accumulates ambient light, so unlit geometry still receives
    // the ambient contribution.
    if (key.hasNormal) {
        s += "        vec3 toLight = lightDirection[i].xyz;\n"
             "        float nl = dot(normal, toLight);\n"
             "        if (nl > 0.0) {\n"
             "            diffuseSum += lightDiffuse[i].rgb * nl;\n";
        // Specular only accumulates for lights that face the surface (nl > 0), and a zero
        // half-vector dot product is skipped so pow never sees 0 with a zero exponent.
        if (key.specularEnable) {
            s += "            float nh = max(dot(normal, normalize(toLight + toViewer)), 0.0);\n"
                 "            if (nh > 0.0) specularSum += lightSpecular[i].rgb * pow(nh, "
                 "materialPower.x);\n";
        }
        s += "        }\n";
    }
    s += "    }\n";
    // Result colour is emissive + ambient·(global + per-light ambient) + diffuse·(sum of N·L),
    // clamped to 0..1, with alpha taken from the diffuse source.
    s += "    vDiffuse = vec4(clamp(me.rgb + ma.rgb * lightSum + md.rgb * diffuseSum, 0.0, 1.0), "
         "md.a);\n";
    s += "    vSpecular = vec4(clamp(ms.rgb * specularSum, 0.0, 1.0), 0.0);\n";
}

// The source vector of a stage's coordinates before its transform.
std::string StageCoordSource(const ShaderKey& key, const ShaderStageKey& stage) {
    // A nonzero generator ignores the coordinate set entirely and builds the source from
    // camera-space normal, position or reflection vector.
    switch (stage.coordGenerator) {
        case D3DTSS_TCI_CAMERASPACENORMAL >> 16:
            return "vec4(normal, 1.0)";
        case D3DTSS_TCI_CAMERASPACEPOSITION >> 16:
            return "vec4(eye.xyz, 1.0)";
        case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16:
            return key.localViewer ? "vec4(reflect(normalize(eye.xyz), normal), 1.0)"
                                   : "vec4(reflect(vec3(0.0, 0.0, 1.0), normal), 1.0)";
        default:
            break;
    }
    // A stage naming a set the vertex format lacks reads a constant instead of an undeclared
    // attribute, which would otherwise fail to compile.
    if (stage.coordSet >= key.texCoordCount) return "vec4(0.0, 0.0, 1.0, 0.0)";
    const std::string a = "aTexCoord" + Num(stage.coordSet);
    // Direct3D pads a set with 1 after its last coordinate, then 0.
    switch (stage.coordSize) {
        case 1:
            return "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
        case 3:
            return "vec4(" + a + ".xyz, 1.0)";
        case 4:
            return a;
        default:
            return "vec4(" + a + ".xy, 1.0, 0.0)";
    }
}

}  // namespace

// Input declarations come first, then varyings, then main; a varying is declared only for stages
// with a texture, matching FragmentShaderSource.
std::string VertexShaderSource(const ShaderKey& key) {
    std::string s = "#version 330 core\n";
    s += kUniformBlock;
    s += "layout(location = 0) in vec4 aPosition;\n";
    if (key.hasNormal) s += "layout(location = 1) in vec3 aNormal;\n";
    if (key.hasDiffuse) s += "layout(location = 2) in vec4 aDiffuse;\n";
    if (key.hasSpecular) s += "layout(location = 3) in vec4 aSpecular;\n";
    // Set i lives at location kAttribTexCoord0 + i, e.g. set 2 at 6, which the vertex-array setup
    // must use for the same format.
    for (int i = 0; i < key.texCoordCount; ++i) {
        s += "layout(location = " + Num(int(kAttribTexCoord0) + i) + ") in vec4 aTexCoord" +
             Num(i) + ";\n";
    }
    // The same qualifier must be emitted by the fragment shader, since GLSL 330 requires matching
    // interpolation qualifiers for the program to link.
    const char* interp = key.flatShading ? "flat " : "";
    s += std::string(interp) + "out vec4 vDiffuse;\n" + interp + "out vec4 vSpecular;\n";
    for (int i = 0; i < key.stageCount; ++i) {
        if (key.stages[i].texture != StageTexture::None) s += "out vec4 vTex" + Num(i) + ";\n";
    }
    if (key.fogMode) s += "out float vFogDistance;\n";
    s += "void main() {\n";
    // Example: viewport 0,0,640,480 and x = 0 gives ndc.x = 0.5·2/640 − 1 = −0.9984, the centre of
    // the first pixel. Multiplying by w = 1/rhw restores a clip w so varyings interpolate with
    // perspective; when rhw is 0, w falls back to 1. The max() guards a viewport whose MinZ equals
    // MaxZ.
    if (key.pretransformed) {
        // Screen pixels with Direct3D's centres on integers; z is already window depth.
        s += "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    vec2 ndc = (aPosition.xy + 0.5 - viewport.xy) * 2.0 / viewport.zw - 1.0;\n"
             "    float z = (aPosition.z - depthAlpha.x) / max(depthAlpha.y - depthAlpha.x, "
             "1e-6) * 2.0 - 1.0;\n"
             "    gl_Position = vec4(ndc, z, 1.0) * w;\n";
        s += key.hasDiffuse ? "    vDiffuse = aDiffuse;\n" : "    vDiffuse = vec4(1.0);\n";
        s += key.hasSpecular ? "    vSpecular = aSpecular;\n" : "    vSpecular = vec4(0.0);\n";
        // Pretransformed vertices have no eye space, so 1/rhw serves as the fog distance.
        if (key.fogMode) s += "    vFogDistance = w;\n";
    } else {
        // Direct3D clip space (y up, z 0..w) into a y-down framebuffer with GL's
        // z range, nudged half a pixel so pixel centres land where Direct3D's do.
        s += "    vec4 eye = worldView * vec4(aPosition.xyz, 1.0);\n"
             "    vec4 clip = projection * eye;\n"
             "    gl_Position = vec4(clip.x + clip.w / viewport.z, -clip.y + clip.w / viewport.w,\n"
             "                       2.0 * clip.z - clip.w, clip.w);\n";
        // With no normal, a zero normal is declared anyway because lighting and coordinate
        // generation reference "normal" unconditionally.
        if (key.hasNormal) {
            s += "    vec3 normal = mat3(normalMatrix) * aNormal;\n";
            // The length check keeps normalize() away from a zero vector, which would produce
            // NaNs.
            if (key.normalizeNormals) {
                s += "    if (dot(normal, normal) > 0.0) normal = normalize(normal);\n";
            }
        } else {
            s += "    vec3 normal = vec3(0.0);\n";
        }
        if (key.lighting) {
            AppendLighting(key, s);
        } else {
            s += key.hasDiffuse ? "    vDiffuse = aDiffuse;\n" : "    vDiffuse = vec4(1.0);\n";
            s += key.hasSpecular ? "    vSpecular = aSpecular;\n" : "    vSpecular = vec4(0.0);\n";
        }
        if (key.fogMode) {
            s += key.rangeFog ? "    vFogDistance = length(eye.xyz);\n"
                              : "    vFogDistance = eye.z;\n";
        }
    }
    // Adding clip.w / viewport.z to x shifts it by 1/width after the divide, which is half a pixel
    // because NDC spans 2 units across the width; the same holds for y.
    for (int i = 0; i < key.stageCount; ++i) {
        const ShaderStageKey& stage = key.stages[i];
        if (stage.texture == StageTexture::None) continue;
        const std::string out = "vTex" + Num(i);
        // Zeroing the generator makes StageCoordSource take the plain coordinate-set path, and the
        // continue skips the texture matrix.
        if (key.pretransformed) {
            // No generation or transform for screen-space vertices.
            ShaderStageKey plain = stage;
            plain.coordGenerator = 0;
            s += "    " + out + " = " + StageCoordSource(key, plain) + ";\n";
            continue;
        }
        s += "    " + out + " = " + StageCoordSource(key, stage) + ";\n";
        // Multiplying before any projection keeps all four components, so a projected stage can
        // later divide by the component the matrix produced.
        if (stage.transformCount)
            s += "    " + out + " = textureMatrix[" + Num(i) + "] * " + out + ";\n";
    }
    s += "}\n";
    return s;
}

// ---- fragment shader --------------------------------------------------------

namespace {

// One row per Direct3D texture operation, with a GLSL template expanded per stage and channel.
// Entries marked colourOnly yield a vec3 and use .rgb/.a directly, so they cannot serve as alpha
// operations.
struct OpTemplate {
    DWORD op;
    // $0 $1 $2 are the arguments (vec4), @ their channel (.rgb or .a), T the stage's texel.
    const char* expression;
    bool colourOnly;
};

const OpTemplate kOps[] = {
    {D3DTOP_SELECTARG1, "$1@", false},
    {D3DTOP_SELECTARG2, "$2@", false},
    {D3DTOP_MODULATE, "$1@ * $2@", false},
    {D3DTOP_MODULATE2X, "$1@ * $2@ * 2.0", false},
    {D3DTOP_MODULATE4X, "$1@ * $2@ * 4.0", false},
    {D3DTOP_ADD, "$1@ + $2@", false},
    {D3DTOP_ADDSIGNED, "$1@ + $2@ - 0.5", false},
    {D3DTOP_ADDSIGNED2X, "($1@ + $2@ - 0.5) * 2.0", false},
    {D3DTOP_SUBTRACT, "$1@ - $2@", false},
    {D3DTOP_ADDSMOOTH, "$1@ + $2@ - $1@ * $2@", false},
    {D3DTOP_BLENDDIFFUSEALPHA, "mix($2@, $1@, diffuse.a)", false},
    {D3DTOP_BLENDTEXTUREALPHA, "mix($2@, $1@, T.a)", false},
    {D3DTOP_BLENDFACTORALPHA, "mix($2@, $1@, textureFactor.a)", false},
    {D3DTOP_BLENDTEXTUREALPHAPM, "$1@ + $2@ * (1.0 - T.a)", false},
    {D3DTOP_BLENDCURRENTALPHA, "mix($2@, $1@, current.a)", false},
    {D3DTOP_MODULATEALPHA_ADDCOLOR, "$1.rgb + $1.a * $2.rgb", true},
    {D3DTOP_MODULATECOLOR_ADDALPHA, "$1.rgb * $2.rgb + $1.a", true},
    {D3DTOP_MODULATEINVALPHA_ADDCOLOR, "(1.0 - $1.a) * $2.rgb + $1.rgb", true},
    {D3DTOP_MODULATEINVCOLOR_ADDALPHA, "(1.0 - $1.rgb) * $2.rgb + $1.a", true},
    {D3DTOP_DOTPRODUCT3, "vec4(dot(($1.rgb - 0.5) * 2.0, ($2.rgb - 0.5) * 2.0))@", false},
    {D3DTOP_MULTIPLYADD, "$0@ + $1@ * $2@", false},
    {D3DTOP_LERP, "mix($2@, $1@, $0@)", false},
};

// Linear search over a table of about twenty entries; a nullptr result means the operation is
// unsupported and callers substitute SELECTARG1.
const OpTemplate* FindOp(DWORD op) {
    for (const OpTemplate& entry : kOps) {
        if (entry.op == op) return &entry;
    }
    return nullptr;
}

// Maps a D3DTA_* argument to a GLSL vec4 expression; unknown selectors read "current". Replicate
// is applied before complement, so both flags together give 1 − alpha in every channel.
std::string Argument(DWORD arg, int stage) {
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
            base = "diffuse";
            break;
        case D3DTA_CURRENT:
            base = "current";
            break;
        case D3DTA_TEXTURE:
            base = "tex" + Num(stage);
            break;
        case D3DTA_TFACTOR:
            base = "textureFactor";
            break;
        case D3DTA_SPECULAR:
            base = "specular";
            break;
        case D3DTA_TEMP:
            base = "temp";
            break;
        default:
            base = "current";
            break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
    if (arg & D3DTA_COMPLEMENT) base = "(1.0 - " + base + ")";
    return base;
}

// Example: MODULATE "$1@ * $2@" with args "current" and "tex0" and channel ".rgb" expands to
// "current.rgb * tex0.rgb".
std::string Expand(const char* expression, const std::string args[3], const char* channel,
                   const std::string& texel) {
    std::string out;
    for (const char* p = expression; *p; ++p) {
        // The digit is consumed with the '$'; a '$' not followed by 0–2 is copied literally.
        if (*p == '$' && p[1] >= '0' && p[1] <= '2') {
            out += args[p[1] - '0'];
            ++p;
        } else if (*p == '@') {
            out += channel;
        } else if (*p == 'T' && (p == expression || !isalnum(static_cast<unsigned char>(p[-1]))) &&
                   p[1] == '.') {
            // T is replaced only as a standalone identifier followed by '.', so "T.a" becomes
            // "tex0.a" while a T inside another word is kept.
            out += texel;
        } else {
            out += *p;
        }
    }
    return out;
}

// Appends one stage as a block that reads the texel into texN, then writes the combined colour and
// alpha into current or temp. Later stages read that value via D3DTA_CURRENT or D3DTA_TEMP.
void AppendStage(const ShaderStageKey& stage, int index, std::string& s) {
    const std::string i = Num(index);
    const std::string texel = "tex" + i;
    std::string coord;
    if (stage.texture != StageTexture::None) {
        const std::string v = "vTex" + i;
        const bool cube = stage.texture == StageTexture::Cube;
        // With a projected count of 3 the divisor is .z, so a 2D lookup uses vTex.xy / vTex.z.
        if (stage.projected && stage.transformCount >= 2) {
            static const char kAxes[] = "xyzw";
            std::string divisor = v + "." + std::string(1, kAxes[stage.transformCount - 1]);
            coord = cube ? v + ".xyz / " + divisor : v + ".xy / " + divisor;
        } else if (stage.transformCount == 1) {
            // A one-component transform leaves only x meaningful, so the remaining lookup
            // coordinates are zeroed.
            coord = cube ? "vec3(" + v + ".x, 0.0, 0.0)" : "vec2(" + v + ".x, 0.0)";
        } else {
            coord = cube ? v + ".xyz" : v + ".xy";
        }
        s += "    vec4 " + texel + " = texture(uTexture" + i + ", " + coord + ");\n";
    } else {
        // No texture reads as opaque white.
        s += "    vec4 " + texel + " = vec4(1.0);\n";
    }
    // Colour and alpha use separate argument lists because Direct3D lets them select different
    // sources.
    std::string colourArgs[3] = {Argument(stage.colorArg0, index), Argument(stage.colorArg1, index),
                                 Argument(stage.colorArg2, index)};
    std::string alphaArgs[3] = {Argument(stage.alphaArg0, index), Argument(stage.alphaArg1, index),
                                Argument(stage.alphaArg2, index)};
    const OpTemplate* colourOp = FindOp(stage.colorOp);
    if (!colourOp) colourOp = FindOp(D3DTOP_SELECTARG1);
    std::string colour = Expand(colourOp->expression, colourArgs, ".rgb", texel);
    std::string alpha;
    if (stage.alphaOp == D3DTOP_DISABLE) {
        alpha = "current.a";  // passes the previous stage's alpha through
    } else {
        const OpTemplate* alphaOp = FindOp(stage.alphaOp);
        // A colour-only template would produce a vec3 where a float is needed, so SELECTARG1 is
        // used instead.
        if (!alphaOp || alphaOp->colourOnly) alphaOp = FindOp(D3DTOP_SELECTARG1);
        alpha = Expand(alphaOp->expression, alphaArgs, ".a", texel);
    }
    const char* result = stage.resultToTemp ? "temp" : "current";
    // The vec3() and float() wrappers accept any operand shape; for example DOTPRODUCT3's vec4
    // result is reduced to .rgb. Clamping after every stage means MODULATE4X of 0.5 by 0.5 gives
    // 1.0, never more, before the next stage reads it.
    s += "    {\n        vec3 c = clamp(vec3(" + colour + "), 0.0, 1.0);\n";
    s += "        float a = clamp(float(" + alpha + "), 0.0, 1.0);\n";
    s += std::string("        ") + result + " = vec4(c, a);\n    }\n";
}

// The reference is on the left, so for example LESS passes when the fragment's 0..255 alpha is
// below ALPHAREF; unknown functions always pass.
const char* Comparison(uint8_t func) {
    switch (func) {
        case D3DCMP_NEVER:
            return "false";
        case D3DCMP_LESS:
            return "ref < depthAlpha.z";
        case D3DCMP_EQUAL:
            return "ref == depthAlpha.z";
        case D3DCMP_LESSEQUAL:
            return "ref <= depthAlpha.z";
        case D3DCMP_GREATER:
            return "ref > depthAlpha.z";
        case D3DCMP_NOTEQUAL:
            return "ref != depthAlpha.z";
        case D3DCMP_GREATEREQUAL:
            return "ref >= depthAlpha.z";
        default:
            return "true";
    }
}

}  // namespace

// Declarations mirror VertexShaderSource for the same key; then current starts as the diffuse
// colour and temp as zero before the stages run.
std::string FragmentShaderSource(const ShaderKey& key) {
    std::string s = "#version 330 core\n";
    s += kUniformBlock;
    // Stages without a texture get neither a sampler nor a varying, and Program only assigns units
    // to samplers that exist.
    for (int i = 0; i < key.stageCount; ++i) {
        switch (key.stages[i].texture) {
            case StageTexture::Flat:
                s += "uniform sampler2D uTexture" + Num(i) + ";\n";
                break;
            case StageTexture::Cube:
                s += "uniform samplerCube uTexture" + Num(i) + ";\n";
                break;
            default:
                break;
        }
        if (key.stages[i].texture != StageTexture::None) s += "in vec4 vTex" + Num(i) + ";\n";
    }
    const char* interp = key.flatShading ? "flat " : "";
    s += std::string(interp) + "in vec4 vDiffuse;\n" + interp + "in vec4 vSpecular;\n";
    if (key.fogMode) s += "in float vFogDistance;\n";
    s += "out vec4 fragColor;\n";
    s += "void main() {\n"
         "    vec4 diffuse = vDiffuse;\n"
         "    vec4 specular = vSpecular;\n"
         "    vec4 current = diffuse;\n"
         "    vec4 temp = vec4(0.0);\n";
    for (int i = 0; i < key.stageCount; ++i) AppendStage(key.stages[i], i, s);
    // Specular is added after all stages, so no stage argument sees it unless it reads
    // D3DTA_SPECULAR.
    if (key.specularEnable) s += "    current.rgb = min(current.rgb + specular.rgb, 1.0);\n";
    // f is the fraction of the surface colour kept. For linear fog with start 10, end 110 and d
    // 60, f = 50/100 = 0.5; d is taken as an absolute value so negative eye z still fogs.
    if (key.fogMode) {
        s += "    float d = abs(vFogDistance);\n";
        switch (key.fogMode) {
            case D3DFOG_EXP:
                s += "    float f = exp(-fogParams.z * d);\n";
                break;
            case D3DFOG_EXP2:
                s += "    float f = exp(-(fogParams.z * d) * (fogParams.z * d));\n";
                break;
            default:
                s += "    float f = (fogParams.y - d) / max(fogParams.y - fogParams.x, 1e-6);\n";
                break;
        }
        s += "    current.rgb = mix(fogColor.rgb, current.rgb, clamp(f, 0.0, 1.0));\n";
    }
    // Alpha is rounded to 0..255 to compare with ALPHAREF; for example an alpha of 0.5 gives
    // floor(128.0) = 128.
    if (key.alphaFunc) {
        s += "    float ref = floor(current.a * 255.0 + 0.5);\n";
        s += std::string("    if (!(") + Comparison(key.alphaFunc) + ")) discard;\n";
    }
    s += "    fragColor = current;\n}\n";
    return s;
}

// ---- program cache ----------------------------------------------------------

namespace {

// Returns 0 on failure after printing the info log and the whole source, so the faulty generated
// text can be inspected.
GLuint Compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "d3d8: generated shader does not compile:\n%s\n%s\n", log, text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Entries cached as 0 for failed keys are also passed to glDeleteProgram, which GL ignores for 0.
ShaderCache::~ShaderCache() {
    for (auto& entry : programs_) glDeleteProgram(entry.second);
}

// Hashes every byte of the key with a multiply-xor step, so equal keys must also be
// byte-identical, including unused stage entries; the header keeps both structs free of padding
// for this.
size_t ShaderCache::Hash::operator()(const ShaderKey& key) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    size_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

bool ShaderCache::Equal::operator()(const ShaderKey& a, const ShaderKey& b) const {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A failed build is cached as 0 too, so a key that does not link is not recompiled on every draw.
GLuint ShaderCache::Program(const ShaderKey& key) {
    auto found = programs_.find(key);
    if (found != programs_.end()) return found->second;
    GLuint program = 0;
    GLuint vertex = Compile(GL_VERTEX_SHADER, VertexShaderSource(key));
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "d3d8: generated program does not link:\n%s\n", log);
            glDeleteProgram(program);
            program = 0;
        }
    }
    // Shader objects can be deleted after linking; a program already linked keeps working without
    // them.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    if (program) {
        // Every program reads the block from the same binding point, so one uniform buffer bound
        // there serves all programs.
        GLuint block = glGetUniformBlockIndex(program, "FixedFunction");
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(program, block, kFixedFunctionBlockBinding);
        // glUniform1i applies to the current program, so this program is made current briefly and
        // the caller's program is then restored. Samplers are fixed to unit i for uTexture i;
        // samplers that do not exist return location −1 and are skipped.
        GLint previous = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
        glUseProgram(program);
        for (int i = 0; i < int(kMaxTextureStages); ++i) {
            GLint location = glGetUniformLocation(program, ("uTexture" + Num(i)).c_str());
            if (location >= 0) glUniform1i(location, i);
        }
        glUseProgram(static_cast<GLuint>(previous));
    }
    programs_.emplace(key, program);
    return program;
}
