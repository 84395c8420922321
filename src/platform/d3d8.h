/*
 * Declares a graphics interface shaped after Direct3D 8. It holds colour and four-character-code
 * packing helpers, result codes, format and state enumerations, record structs, and abstract
 * classes for resources, surfaces, textures, buffers, the device and the adapter-level object. A
 * caller gets an IDirect3D8 from Direct3DCreate8, queries adapters, formats and caps, then calls
 * CreateDevice. The device creates textures, surfaces and buffers and takes render, texture-stage
 * and transform state keyed by the enumerations here. Every object derives from D3DResource, so
 * each object starts with one reference that its holder must Release. CPU access to surface,
 * texture and buffer memory happens between a Lock and its matching Unlock.
 */
#pragma once
// Our own Direct3D-8-shaped graphics interface. The names and numeric values
// follow the public Direct3D 8 documentation so that drawing code above the
// platform layer can be read against the original calls line by line; the
// implementation behind it is OpenGL (gl_direct3d.cpp) or, in tests, a
// scripted stand-in.

#include <cstddef>

#include "platform/win_types.h"

using D3DCOLOR = DWORD;

// Packs four 8-bit channels into one word with alpha in the top byte, then red, green and blue.
// Each argument is masked to its low byte first, so D3DCOLOR_ARGB(255, 255, 0, 128) is 0xFFFF0080,
// and an out-of-range red of 0x1FF becomes 0xFF instead of setting a bit of alpha.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// Packs four characters with the first in the lowest byte; going through BYTE keeps a char with
// its top bit set from sign-extending over the higher bytes. 'D','X','T','1' (0x44, 0x58, 0x54,
// 0x31) gives 0x31545844, which is how the DXT format values below are formed.
constexpr DWORD MAKEFOURCC(char a, char b, char c, char d) {
    return DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24);
}

// ---- result codes ---------------------------------------------------------

constexpr HRESULT D3D_OK = 0;
// The failure codes have their top bit set, so they are spelled as unsigned hexadecimal and
// converted with static_cast; compare results against these names rather than retyping the
// numbers.
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = static_cast<HRESULT>(0x88760818u);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);

constexpr UINT D3D_SDK_VERSION = 220;
// Ordinal of the first adapter, a value for the adapter argument of the IDirect3D8 queries and
// CreateDevice.
constexpr UINT D3DADAPTER_DEFAULT = 0;

// ---- formats and enumerations --------------------------------------------

enum D3DFORMAT : DWORD {
    // UNKNOWN is 0, so a zeroed format field reads as unknown. Values are sparse: plain formats
    // are small integers while the DXT entries are large four-character codes, so a format cannot
    // index a small table and a switch over it needs a default case.
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_L8 = 50,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    // Numerically below D3DFMT_D16 even though it is listed after it; the enumerators are not kept
    // in value order.
    D3DFMT_D24X8 = 77,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_DXT1 = MAKEFOURCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = MAKEFOURCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = MAKEFOURCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = MAKEFOURCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = MAKEFOURCC('D', 'X', 'T', '5'),
};

// Starts at 1, so a zero device type is none of these.
enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

// The value is the sample count itself, and NONE is 0, so a zero-initialised D3DPRESENT_PARAMETERS
// asks for no multisampling.
enum D3DMULTISAMPLE_TYPE : DWORD {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

// Starts at 1, so a zero-initialised D3DPRESENT_PARAMETERS holds no valid swap effect until
// SwapEffect is set.
enum D3DSWAPEFFECT : DWORD {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4,
};

// DEFAULT is 0, so a zeroed pool field selects it.
enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

// GetType on a base texture returns one of these, which lets a caller holding
// IDirect3DBaseTexture8 tell a 2D texture (TEXTURE) from a cube one (CUBETEXTURE).
enum D3DRESOURCETYPE : DWORD {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// Usage values are separate bits combined with |; 0 asks for none of them.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

// Lock flags; the OpenGL device honours READONLY (no upload at Unlock).
constexpr DWORD D3DLOCK_READONLY = 0x10;
// Like READONLY these are distinct bits, combined with | in the flags argument of the Lock and
// LockRect calls.
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;

// FullScreen_PresentationInterval takes one of these; IMMEDIATE is the top bit, not a count of
// intervals, so code reading the field as a number of vertical blanks has to test for it first.
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// Distinct bits for the behaviorFlags argument of CreateDevice, one per vertex-processing mode.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

// A bit of D3DCAPS8::DevCaps; test it with &, not equality, since DevCaps holds several bits at
// once.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
// The bit the video setup tests to choose hardware vertex processing.
constexpr DWORD D3DDEVCAPS_EXECUTEVIDEOMEMORY = 0x40;

// Puts major in bits 8-15 and minor in the low byte under a fixed 0xFFFE0000 prefix, so versions
// compare by plain integer order: D3DVS_VERSION(1, 1) is 0xFFFE0101, below D3DVS_VERSION(2, 0) at
// 0xFFFE0200. Neither argument is masked, so both must stay under 256. The result is the form to
// compare with D3DCAPS8::VertexShaderVersion.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) {
    return 0xFFFE0000u | (major << 8) | minor;
}

// Values for the flags argument of SetGammaRamp.
constexpr DWORD D3DSGR_NO_CALIBRATION = 0;
constexpr DWORD D3DSGR_CALIBRATE = 1;

// Bits combined with | in Clear's flags; the color argument matters with TARGET, z with ZBUFFER
// and stencil with STENCIL.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// Flexible vertex format bits.
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
// XYZ and XYZRHW sit inside D3DFVF_POSITION_MASK, so fvf & D3DFVF_POSITION_MASK picks the position
// kind: XYZ | DIFFUSE | TEX1 is 0x142, and 0x142 & 0x00E is 0x002.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// The number of texture coordinate sets is stored in bits 8-11, so TEX1 is 1 << 8 and TEX2 is 2 <<
// 8; (0x142 & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT gives 1.
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
// Texture coordinate set sizes (bits 16+2i): 0 = two floats, 1 = three, 2 = four, 3 = one.
constexpr DWORD D3DFVF_TEXCOORDSIZE1(DWORD set) {
    // Set i owns bits 16+2i and 17+2i: set 0 gives 3 << 16 = 0x30000 and set 1 gives 3 << 18 =
    // 0xC0000. set must stay below 8 or the shift leaves the 32-bit word.
    return 3u << (set * 2 + 16);
}
// Two floats is code 0, so this is 0 for every set and ORing it into an fvf changes nothing; a set
// with no size bits reads as two floats.
constexpr DWORD D3DFVF_TEXCOORDSIZE2(DWORD /*set*/) {
    return 0u;
}
constexpr DWORD D3DFVF_TEXCOORDSIZE3(DWORD set) {
    // TEXCOORDSIZE3(0) is 0x10000 and TEXCOORDSIZE3(1) is 0x40000.
    return 1u << (set * 2 + 16);
}
constexpr DWORD D3DFVF_TEXCOORDSIZE4(DWORD set) {
    // TEXCOORDSIZE4(2) is 2 << 20 = 0x200000.
    return 2u << (set * 2 + 16);
}

// The draw calls take a primitive count, not a vertex count: n primitives of a TRIANGLELIST read
// 3n vertices, a TRIANGLESTRIP or TRIANGLEFAN n + 2, a LINELIST 2n and a LINESTRIP n + 1.
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// The eight texture slots are contiguous, so D3DTS_TEXTURE0 + stage names a stage's matrix for
// stages 0 to 7. WORLD is 256, far from the rest, so a table indexed directly by this value needs
// 257 entries.
enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
};

// Values are sparse between 7 and 171, so a table indexed by them directly has unused gaps.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_POINTSIZE = 154,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
};
// Render-state values stay below this; the device keeps one table of this size.
constexpr DWORD D3DRS_COUNT = 256;

// Values run 1 to 28 with 12 unused, which is why D3DTSS_COUNT is 29.
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
// One past the largest value. A per-stage table of kMaxTextureStages by D3DTSS_COUNT holds 8 * 29
// = 232 entries, with indices 0 and 12 unused in each stage.
constexpr DWORD D3DTSS_COUNT = 29;
// Stage numbers 0 to 7 fit under this bound.
constexpr DWORD kMaxTextureStages = 8;

// Starts at 1 with DISABLE, so a zero COLOROP or ALPHAOP is none of these operations.
enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};

// Texture argument selectors and modifiers.
constexpr DWORD D3DTA_SELECTMASK = 0x0000000F;
// The low nibble picks the source, and COMPLEMENT and ALPHAREPLICATE are bits above it:
// D3DTA_TEXTURE | D3DTA_COMPLEMENT is 0x12, and 0x12 & D3DTA_SELECTMASK gives back 0x2. DIFFUSE is
// 0, so an argument of 0 selects the diffuse colour.
constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;
constexpr DWORD D3DTA_TFACTOR = 0x00000003;
constexpr DWORD D3DTA_SPECULAR = 0x00000004;
constexpr DWORD D3DTA_TEMP = 0x00000005;
constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

// Texture coordinate index: low 16 bits select a set, high bits a generator.
constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x00000000;
// Example: D3DTSS_TCI_CAMERASPACENORMAL | 1 is 0x00010001, a generator in the high half with set 1
// in the low half.
constexpr DWORD D3DTSS_TCI_CAMERASPACENORMAL = 0x00010000;
constexpr DWORD D3DTSS_TCI_CAMERASPACEPOSITION = 0x00020000;
constexpr DWORD D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x00030000;

// COUNT1 to COUNT4 sit in the low bits, and PROJECTED is a separate bit combined with one of them:
// COUNT3 | PROJECTED is 259.
enum D3DTEXTURETRANSFORMFLAGS : DWORD {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    D3DTTFF_PROJECTED = 256,
};

enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};

// NONE is 0, so a zeroed filter state reads as NONE.
enum D3DTEXTUREFILTERTYPE : DWORD {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};

// Starts at 1, so a zero blend factor is none of these.
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,     // source SRCALPHA, destination INVSRCALPHA
    D3DBLEND_BOTHINVSRCALPHA = 13,  // source INVSRCALPHA, destination SRCALPHA
};

enum D3DBLENDOP : DWORD {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

// Starts at 1, so a zero comparison value is none of these.
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DSTENCILOP : DWORD {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};

// These start at 1, but D3DFOG and D3DZB use 0 for off, so a zeroed FOGTABLEMODE is D3DFOG_NONE
// and a zeroed ZENABLE is D3DZB_FALSE.
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DFOGMODE : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };

enum D3DMATERIALCOLORSOURCE : DWORD {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
};

// Starts at 1, so a zero-initialised D3DLIGHT8 has no valid Type until it is set.
enum D3DLIGHTTYPE : DWORD {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// ---- records --------------------------------------------------------------

struct D3DVECTOR {
    float x, y, z;
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};

// Row-vector convention: a point p transforms as p * M; m[row][col].
struct D3DMATRIX {
    // The named fields and m[4][4] share the same 16 floats, so _rc is m[r-1][c-1]: _23 is
    // m[1][2]. _41, _42 and _43, the translation under the row-vector rule, are m[3][0] to
    // m[3][2].
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

struct D3DVIEWPORT8 {
    DWORD X, Y, Width, Height;
    float MinZ, MaxZ;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power;
};

struct D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DVECTOR Position, Direction;
    float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};

struct D3DDISPLAYMODE {
    UINT Width, Height, RefreshRate;
    D3DFORMAT Format;
};

// Driver and Description are fixed 512-byte char arrays, so a terminated string in them holds at
// most 511 characters.
struct D3DADAPTER_IDENTIFIER8 {
    char Driver[512];
    char Description[512];
    DWORD VendorId, DeviceId, SubSysId, Revision;
};

// The capabilities the game reads; the rest of Direct3D's caps block is not needed.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    // A set of D3DDEVCAPS_* bits.
    DWORD DevCaps;
    DWORD MaxTextureWidth, MaxTextureHeight;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD MaxActiveLights;
    // Compare with D3DVS_VERSION(major, minor); the shared prefix makes >= give the right order.
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth, BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};

// One 16-bit output per 8-bit input level of each channel, so red[128] holds the output for red
// input 128.
struct D3DGAMMARAMP {
    WORD red[256];
    WORD green[256];
    WORD blue[256];
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    UINT Width, Height;
};

struct D3DLOCKED_RECT {
    // Pitch is the byte distance between rows, so row y starts at (BYTE*)pBits + y * Pitch. It can
    // exceed width times bytes per pixel, so rows must not be assumed packed.
    int Pitch;
    void* pBits;
};

// ---- objects --------------------------------------------------------------

// Reference-counted like COM: the creator holds one reference and Release
// frees the object when the count reaches zero. Release returns the new count.
class D3DResource {
public:
    // Virtual so that delete this in Release destroys the most-derived object.
    virtual ~D3DResource() = default;
    // Adds a reference and returns the new count; each call needs a matching Release.
    DWORD AddRef() { return ++refCount_; }
    // Returns the count after the decrement, deleting the object when it reaches 0. From 1, AddRef
    // gives 2, then two Releases return 1 and 0, and the second deletes the object; no Release may
    // follow that one.
    DWORD Release() {
        DWORD left = --refCount_;
        // left is taken before delete this because refCount_ is gone once the object is deleted;
        // the return reads only the local.
        if (left == 0) delete this;
        return left;
    }

private:
    // Starts at 1 for the reference held by whoever created the object, so no AddRef is needed
    // after creation.
    DWORD refCount_ = 1;
};

class IDirect3DSurface8 : public D3DResource {
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // Locking is supported for system-memory copies and lockable targets only.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    // Ends the lock begun by LockRect; the pBits pointer from D3DLOCKED_RECT must not be used
    // after this.
    virtual HRESULT UnlockRect() = 0;
};

// Common base for 2D and cube textures, so SetTexture can take either; GetType tells them apart.
class IDirect3DBaseTexture8 : public D3DResource {
public:
    virtual D3DRESOURCETYPE GetType() = 0;
    // Number of mipmap levels; level arguments of the derived classes run from 0 to this count
    // minus 1.
    virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // The surface holds a reference on the texture; release it when done.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
    // Locks are per level: each LockRect of a level pairs with UnlockRect of the same level.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

// Faces 0 to 5 can be used directly as an array index.
enum D3DCUBEMAP_FACES : DWORD {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

class IDirect3DCubeTexture8 : public IDirect3DBaseTexture8 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // A cube lock names both a face and a level, and UnlockRect must name the same pair.
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                             const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
};

class IDirect3DVertexBuffer8 : public D3DResource {
public:
    // Lock hands back a pointer in *data to size bytes starting at offset, usable until Unlock;
    // flags take the D3DLOCK_* bits.
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DIndexBuffer8 : public D3DResource {
public:
    // Works as the vertex buffer Lock does; entries are 2 or 4 bytes, as chosen by D3DFMT_INDEX16
    // or D3DFMT_INDEX32 at creation.
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DDevice8 : public D3DResource {
public:
    // lifetime
    virtual HRESULT TestCooperativeLevel() = 0;
    // Takes new present parameters; a D3DERR_DEVICENOTRESET result from TestCooperativeLevel is
    // the state that calls for it.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual void GetGammaRamp(D3DGAMMARAMP* ramp) = 0;
    // flags takes D3DSGR_NO_CALIBRATION or D3DSGR_CALIBRATE.
    virtual void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) = 0;

    // frame
    virtual HRESULT BeginScene() = 0;
    // Drawing goes between BeginScene and EndScene; Present then shows the result.
    virtual HRESULT EndScene() = 0;
    // count rectangles come from rects, and flags takes the D3DCLEAR_* bits. color is a packed
    // D3DCOLOR, such as D3DCOLOR_ARGB(255, 0, 0, 0) for opaque black.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    // All four arguments are null in the game: the whole back buffer goes to the window.
    virtual HRESULT Present(const RECT* src, const RECT* dst, HWND window,
                            const void* dirtyRegion) = 0;

    // state
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    // stage runs from 0 to kMaxTextureStages - 1, and the meaning of value depends on state: a
    // D3DTEXTUREOP for COLOROP, D3DTA_* bits for COLORARG1.
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                         DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                         DWORD* value) = 0;
    // Takes the base class, so 2D and cube textures bind through the same call.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
    // state picks a slot from D3DTRANSFORMSTATETYPE; matrices follow the row-vector rule of
    // D3DMATRIX.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
    // A light is described with SetLight and switched on separately with LightEnable under the
    // same index.
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;

    // geometry
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) = 0;
    // format is D3DFMT_INDEX16 or D3DFMT_INDEX32, giving 2 or 4 bytes per index, so a length of
    // 600 holds 300 or 150 indices.
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) = 0;
    // Takes an fvf code built from the D3DFVF_* bits; FvfStride of that code gives the stride to
    // pass to SetStreamSource.
    virtual HRESULT SetVertexShader(DWORD fvf) = 0;
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
    // baseVertexIndex is added to every index read from the buffer.
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // minIndex and numVertices bound the vertices the indices reach, while startIndex and
    // primitiveCount pick the indices: 10 list triangles from startIndex 30 read indices 30 to 59.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT primitiveCount) = 0;
    // count is in four-float registers starting at reg, so a count of 4 from reg 0 reads 16
    // floats, one whole matrix.
    virtual HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) = 0;

    // textures and targets
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) = 0;
    // edge is the side length of each of the six square faces.
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DCubeTexture8** texture) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample,
                                              IDirect3DSurface8** surface) = 0;
    // The surface returned here and by GetDepthStencilSurface carries a reference the caller must
    // Release.
    virtual HRESULT GetRenderTarget(IDirect3DSurface8** surface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) = 0;
    virtual HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) = 0;
    // count rectangles from sourceRects are copied into dest at the matching destPoints.
    virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                              IDirect3DSurface8* dest, const POINT* destPoints) = 0;

    // Not in Direct3D: asks Present to keep a copy of the next presented image
    // (top row first, RGBA bytes), for screenshots and pixel tests.
    virtual void CapturePresentedFrames(bool enable) = 0;
    // Reads back the frame kept after CapturePresentedFrames(true); the data is width * height * 4
    // bytes, so 640 by 480 gives 1,228,800.
    virtual bool GetPresentedFrame(const BYTE** rgba, UINT* width, UINT* height) = 0;
    // Not in Direct3D: returns once everything drawn so far is finished. Benchmarks
    // stop their clocks here, as a swap on the offscreen driver does not wait.
    virtual void WaitForGpu() {}
    // Not in Direct3D: how many shader programs the device has built for the
    // state combinations drawn so far; benchmarks report what a race added.
    virtual size_t ProgramsBuilt() const { return 0; }
};

// Adapters run from D3DADAPTER_DEFAULT to GetAdapterCount() - 1, and display modes of an adapter
// from 0 to GetAdapterModeCount(adapter) - 1. The Check calls answer D3D_OK or a failure code
// before any device is made.
class IDirect3D8 : public D3DResource {
public:
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                         D3DADAPTER_IDENTIFIER8* identifier) = 0;
    virtual UINT GetAdapterModeCount(UINT adapter) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    // usage takes D3DUSAGE_* bits and resourceType the kind of resource checkFormat is meant for,
    // for example D3DUSAGE_RENDERTARGET with D3DRTYPE_TEXTURE.
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      DWORD usage, D3DRESOURCETYPE resourceType,
                                      D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type,
                                               D3DFORMAT surfaceFormat, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE multiSample) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat,
                                           D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
    // On success *device receives a new device holding one reference; params describe the back
    // buffer to create.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                 DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                 IDirect3DDevice8** device) = 0;
};

// Creates the Direct3D object on the game window's OpenGL driver. Null when no
// usable OpenGL 3.3 context can be made. Tests may replace the factory.
using Direct3DFactory = IDirect3D8* (*)(UINT sdkVersion);
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
void SetDirect3DFactory(Direct3DFactory factory);  // null restores the OpenGL one

// Bytes per vertex of a flexible vertex format; 0 for formats we do not support.
UINT FvfStride(DWORD fvf);
