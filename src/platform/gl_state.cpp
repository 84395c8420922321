/*
 * Describes every Direct3D render state and texture-stage state the device accepts: its default
 * value, which parts of the OpenGL side a change makes stale, and an optional test of which values
 * can be honoured. Each table is indexed by state number on the first lookup, so FindRenderState
 * and FindTextureStageState answer in constant time. They return null for numbers past the count
 * or absent from a table. DefaultRenderStates and DefaultTextureStageStates fill a state array
 * from the same tables, then apply the defaults that depend on the device or on the stage.
 */
#include "platform/gl_state.h"

#include <array>

namespace {

// Used for states whose only honoured value is zero, so any nonzero setting reports as
// unsupported.
bool OnlyZero(DWORD value) {
    return value == 0;
}
// Refuses only W-buffering; true, false and any other value pass.
bool NotUseW(DWORD value) {
    return value != D3DZB_USEW;
}
bool NotPhong(DWORD value) {
    return value != D3DSHADE_PHONG;
}
// A plain range test, relying on the blend enumerators running from ZERO to BOTHINVSRCALPHA
// without gaps.
bool BlendFactor(DWORD value) {
    return value >= D3DBLEND_ZERO && value <= D3DBLEND_BOTHINVSRCALPHA;
}
bool Comparison(DWORD value) {
    return value >= D3DCMP_NEVER && value <= D3DCMP_ALWAYS;
}
bool Address(DWORD value) {
    return value >= D3DTADDRESS_WRAP && value <= D3DTADDRESS_BORDER;
}
// DWORD is unsigned, so only an upper bound is needed.
bool Filter(DWORD value) {
    return value <= D3DTEXF_ANISOTROPIC;
}
// Accepts the operations from DISABLE to LERP except premodulate and the two bump-mapping
// operations, which report as unsupported.
bool TextureOp(DWORD value) {
    return value >= D3DTOP_DISABLE && value != D3DTOP_PREMODULATE && value != D3DTOP_BUMPENVMAP &&
           value != D3DTOP_BUMPENVMAPLUMINANCE && value <= D3DTOP_LERP;
}
// The low bits select the argument source, up to TEMP; beyond those only the COMPLEMENT and
// ALPHAREPLICATE modifier bits may be set, so an unknown source or flag fails.
bool TextureArg(DWORD value) {
    return (value & D3DTA_SELECTMASK) <= D3DTA_TEMP &&
           (value & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0;
}
// The low 16 bits pick one of eight coordinate sets and the high 16 bits the generation mode, up
// to camera-space reflection; for example CAMERASPACENORMAL with set 2 passes, while set 8 fails.
bool CoordIndex(DWORD value) {
    return (value & 0xFFFF) < 8 && (value >> 16) <= (D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16);
}
// The PROJECTED bit is masked off first, so a projected COUNT3 passes while any count above COUNT4
// fails.
bool TransformFlags(DWORD value) {
    return (value & ~DWORD(D3DTTFF_PROJECTED)) <= D3DTTFF_COUNT4;
}
// The result may only go to the current register or the temporary one.
bool ResultArg(DWORD value) {
    return value == D3DTA_CURRENT || value == D3DTA_TEMP;
}

// Short aliases of the header's StateEffect bits, to keep the table rows readable.
constexpr uint8_t kShader = kAffectsShader;
constexpr uint8_t kPipeline = kAffectsPipeline;
constexpr uint8_t kUniforms = kAffectsUniforms;
constexpr uint8_t kSampler = kAffectsSampler;
constexpr uint8_t kNone = kNoEffect;

// The IEEE-754 bit pattern of 1.0f, the form in which the float-valued states below are stored
// (see FloatBits).
const DWORD kOneFloat = 0x3F800000u;

// ZENABLE's default is filled in by DefaultRenderStates.
const StateInfo kRenderStates[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE, kPipeline, NotUseW},
    {D3DRS_FILLMODE, D3DFILL_SOLID, kPipeline, nullptr},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, kShader, NotPhong},
    {D3DRS_LINEPATTERN, 0, kNone, OnlyZero},
    {D3DRS_ZWRITEENABLE, TRUE, kPipeline, nullptr},
    {D3DRS_ALPHATESTENABLE, FALSE, kShader, nullptr},
    {D3DRS_LASTPIXEL, TRUE, kNone, nullptr},
    {D3DRS_SRCBLEND, D3DBLEND_ONE, kPipeline, BlendFactor},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO, kPipeline, BlendFactor},
    {D3DRS_CULLMODE, D3DCULL_CCW, kPipeline, nullptr},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL, kPipeline, Comparison},
    {D3DRS_ALPHAREF, 0, kUniforms, nullptr},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS, kShader, Comparison},
    {D3DRS_DITHERENABLE, FALSE, kPipeline, nullptr},
    {D3DRS_ALPHABLENDENABLE, FALSE, kPipeline, nullptr},
    {D3DRS_FOGENABLE, FALSE, kShader, nullptr},
    {D3DRS_SPECULARENABLE, FALSE, kShader, nullptr},
    {D3DRS_ZVISIBLE, 0, kNone, OnlyZero},
    {D3DRS_FOGCOLOR, 0, kUniforms, nullptr},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE, kShader, nullptr},
    {D3DRS_FOGSTART, 0, kUniforms, nullptr},
    {D3DRS_FOGEND, kOneFloat, kUniforms, nullptr},
    {D3DRS_FOGDENSITY, kOneFloat, kUniforms, nullptr},
    {D3DRS_EDGEANTIALIAS, FALSE, kNone, OnlyZero},
    {D3DRS_ZBIAS, 0, kPipeline, nullptr},
    {D3DRS_RANGEFOGENABLE, FALSE, kShader, nullptr},
    {D3DRS_STENCILENABLE, FALSE, kPipeline, nullptr},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP, kPipeline, nullptr},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP, kPipeline, nullptr},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP, kPipeline, nullptr},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS, kPipeline, Comparison},
    {D3DRS_STENCILREF, 0, kPipeline, nullptr},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu, kPipeline, nullptr},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu, kPipeline, nullptr},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu, kUniforms, nullptr},
    {D3DRS_WRAP0, 0, kNone, OnlyZero},
    {D3DRS_CLIPPING, TRUE, kNone, nullptr},
    {D3DRS_LIGHTING, TRUE, kShader, nullptr},
    {D3DRS_AMBIENT, 0, kUniforms, nullptr},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE, kShader, nullptr},
    {D3DRS_COLORVERTEX, TRUE, kShader, nullptr},
    {D3DRS_LOCALVIEWER, TRUE, kShader, nullptr},
    {D3DRS_NORMALIZENORMALS, FALSE, kShader, nullptr},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, kShader, nullptr},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2, kShader, nullptr},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, kShader, nullptr},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, kShader, nullptr},
    {D3DRS_VERTEXBLEND, 0, kNone, OnlyZero},
    {D3DRS_CLIPPLANEENABLE, 0, kNone, OnlyZero},
    {D3DRS_POINTSIZE, kOneFloat, kNone, nullptr},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE, kPipeline, nullptr},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu, kNone, nullptr},
    {D3DRS_COLORWRITEENABLE, 0xF, kPipeline, nullptr},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD, kPipeline, nullptr},
};

// COLOROP, ALPHAOP and TEXCOORDINDEX differ on stage 0 (DefaultTextureStageStates).
const StateInfo kStageStates[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE, kShader, TextureOp},
    {D3DTSS_COLORARG1, D3DTA_TEXTURE, kShader, TextureArg},
    {D3DTSS_COLORARG2, D3DTA_CURRENT, kShader, TextureArg},
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE, kShader, TextureOp},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE, kShader, TextureArg},
    {D3DTSS_ALPHAARG2, D3DTA_CURRENT, kShader, TextureArg},
    {D3DTSS_BUMPENVMAT00, 0, kNone, nullptr},
    {D3DTSS_BUMPENVMAT01, 0, kNone, nullptr},
    {D3DTSS_BUMPENVMAT10, 0, kNone, nullptr},
    {D3DTSS_BUMPENVMAT11, 0, kNone, nullptr},
    {D3DTSS_TEXCOORDINDEX, 0, kShader, CoordIndex},
    {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP, kSampler, Address},
    {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP, kSampler, Address},
    {D3DTSS_BORDERCOLOR, 0, kSampler, nullptr},
    {D3DTSS_MAGFILTER, D3DTEXF_POINT, kSampler, Filter},
    {D3DTSS_MINFILTER, D3DTEXF_POINT, kSampler, Filter},
    {D3DTSS_MIPFILTER, D3DTEXF_NONE, kSampler, Filter},
    {D3DTSS_MIPMAPLODBIAS, 0, kSampler, nullptr},
    {D3DTSS_MAXMIPLEVEL, 0, kSampler, nullptr},
    {D3DTSS_MAXANISOTROPY, 1, kSampler, nullptr},
    {D3DTSS_BUMPENVLSCALE, 0, kNone, nullptr},
    {D3DTSS_BUMPENVLOFFSET, 0, kNone, nullptr},
    {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, kShader, TransformFlags},
    {D3DTSS_ADDRESSW, D3DTADDRESS_WRAP, kSampler, Address},
    {D3DTSS_COLORARG0, D3DTA_CURRENT, kShader, TextureArg},
    {D3DTSS_ALPHAARG0, D3DTA_CURRENT, kShader, TextureArg},
    {D3DTSS_RESULTARG, D3DTA_CURRENT, kShader, ResultArg},
};

// Builds a map from state number to table entry, leaving null any number the table does not list.
// Every state in the table must be below Size or the write lands out of bounds; if a state
// appeared twice, the later row would win.
template <size_t N, size_t Size>
std::array<const StateInfo*, Size> Index(const StateInfo (&table)[N]) {
    std::array<const StateInfo*, Size> index{};
    for (const StateInfo& info : table) index[info.state] = &info;
    return index;
}

}  // namespace

const StateInfo* FindRenderState(DWORD state) {
    // Built once on the first call; initialisation of a function-local static is thread-safe in
    // C++11 and later.
    static const auto index = Index<std::size(kRenderStates), D3DRS_COUNT>(kRenderStates);
    // The count is checked before indexing, so any DWORD is a valid argument.
    return state < D3DRS_COUNT ? index[state] : nullptr;
}

const StateInfo* FindTextureStageState(DWORD state) {
    static const auto index = Index<std::size(kStageStates), D3DTSS_COUNT>(kStageStates);
    return state < D3DTSS_COUNT ? index[state] : nullptr;
}

// Zeroing first gives states absent from the table a defined value of zero; each row then
// overwrites its own slot.
void DefaultRenderStates(DWORD states[D3DRS_COUNT], bool autoDepthStencil) {
    for (DWORD i = 0; i < D3DRS_COUNT; ++i) states[i] = 0;
    for (const StateInfo& info : kRenderStates) states[info.state] = info.defaultValue;
    // Overrides the table's D3DZB_TRUE: depth testing starts on only when the device has an
    // automatic depth-stencil buffer.
    states[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
}

// Same order as DefaultRenderStates: zero everything, apply the table defaults, then the
// stage-specific values.
void DefaultTextureStageStates(DWORD stage, DWORD states[D3DTSS_COUNT]) {
    for (DWORD i = 0; i < D3DTSS_COUNT; ++i) states[i] = 0;
    for (const StateInfo& info : kStageStates) states[info.state] = info.defaultValue;
    // Only stage 0 starts active, modulating texture and current colour and taking alpha from the
    // texture; later stages keep DISABLE from the table.
    if (stage == 0) {
        states[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        states[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    }
    // Each stage reads the coordinate set of its own number by default, so stage 3 gets 3, with no
    // generation flags in the high word.
    states[D3DTSS_TEXCOORDINDEX] = stage;
}
