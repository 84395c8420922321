// The device's state, its translation into GL state, uniforms and programs, and drawing.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl_device.h"
#include "platform/gl_state.h"

namespace {

// Shared by the depth and stencil tests. Any value outside the seven listed, D3DCMP_ALWAYS
// included, becomes GL_ALWAYS.
GLenum CompareFunc(DWORD func) {
    switch (func) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// Unknown factors become GL_ONE. The two BOTH* shorthands are not listed because ApplyBlendState
// expands them before calling this.
GLenum BlendFactor(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

// D3DBLENDOP_ADD and any unknown operation become GL_FUNC_ADD.
GLenum BlendEquation(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// Direct3D's saturating INCRSAT and DECRSAT clamp, as GL_INCR and GL_DECR do. Its plain INCR and
// DECR wrap, so they map to the _WRAP forms. Unknown operations keep the stored value.
GLenum StencilOp(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

// D3DTADDRESS_WRAP and any unlisted mode become GL_REPEAT.
GLint AddressMode(DWORD address) {
    switch (address) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
}

// Returns the GL mode and writes how many vertices the primitives use. Lists multiply: 3 triangles
// need 9 vertices. Strips and fans add the shared ones: 10 triangles in a strip need 12, and a
// 4-segment line strip needs 5. An unknown type writes 0, which both draw calls reject.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type, UINT primitives, UINT* vertices) {
    switch (type) {
        case D3DPT_POINTLIST:
            *vertices = primitives;
            return GL_POINTS;
        case D3DPT_LINELIST:
            *vertices = primitives * 2;
            return GL_LINES;
        case D3DPT_LINESTRIP:
            *vertices = primitives + 1;
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            *vertices = primitives * 3;
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            *vertices = primitives + 2;
            return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN:
            *vertices = primitives + 2;
            return GL_TRIANGLE_FAN;
        default:
            *vertices = 0;
            return GL_POINTS;
    }
}

// Row-vector product a * b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    // Each entry is row i of a dotted with column j of b. For row vectors, v * (a * b) therefore
    // applies a first; UpdateUniforms uses this to apply world and then view.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

// Normals of row vectors transform by the inverse transpose of the 3x3 part.
void NormalMatrix(const D3DMATRIX& m, float out[16]) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31,
                h = m._32, i = m._33;
    // A, B and C are the cofactors of the first row, so the determinant below is its expansion
    // along that row.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // A near-singular matrix keeps det at 1, giving the plain cofactor matrix instead of
    // infinities.
    if (std::fabs(det) < 1e-20f) det = 1.0f;
    const float inv = 1.0f / det;
    // Cofactor matrix / det is the inverse transpose.
    const float n[3][3] = {{A * inv, B * inv, C * inv},
                           {-(b * i - c * h) * inv, (a * i - c * g) * inv, -(a * h - b * g) * inv},
                           {(b * f - c * e) * inv, -(a * f - c * d) * inv, (a * e - b * d) * inv}};
    // The 3x3 result sits in the upper left of a row-major 4x4 block, with the rest zero and a 1
    // in the corner. For example, a uniform scale of 2 gives det 8 and cofactors 4, so 0.5 on the
    // diagonal.
    std::memset(out, 0, sizeof(float) * 16);
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) out[r * 4 + col] = n[r][col];
    }
    out[15] = 1.0f;
}

void CopyColour(const D3DCOLORVALUE& c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Vertex colour is used only when the format has it. D3DMCS_COLOR1 with no diffuse in the layout
// falls back to the material, as does any other source value.
MaterialSource ResolveSource(DWORD source, const FvfLayout& layout) {
    if (source == D3DMCS_COLOR1 && layout.diffuseOffset >= 0) return MaterialSource::VertexDiffuse;
    if (source == D3DMCS_COLOR2 && layout.specularOffset >= 0)
        return MaterialSource::VertexSpecular;
    return MaterialSource::Material;
}

// Multiply-add and lerp are the only operations here that read a third argument, so only they
// bring ARG0 into the key.
bool TexOpUsesArg0(DWORD op) {
    return op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
}

// True when an operation on the two arguments gives back the previous stage's
// value: picks it, or multiplies it by a missing texture, which reads as white.
bool PassesCurrentOn(uint8_t op, uint8_t arg1, uint8_t arg2) {
    if (op == D3DTOP_SELECTARG1) return arg1 == D3DTA_CURRENT;
    if (op == D3DTOP_SELECTARG2) return arg2 == D3DTA_CURRENT;
    // Apart from the two selects, only modulate qualifies, with one argument current and the other
    // the texture.
    if (op != D3DTOP_MODULATE) return false;
    return (arg1 == D3DTA_CURRENT && arg2 == D3DTA_TEXTURE) ||
           (arg1 == D3DTA_TEXTURE && arg2 == D3DTA_CURRENT);
}

// A stage past the first with no texture that hands on what it was given
// changes nothing: left out of the key, the picture stays the same and a
// stage some earlier draw left switched on does not make a second program.
bool StageChangesNothing(const ShaderStageKey& stage) {
    // A stage that samples a texture or writes the temporary register always counts, whatever its
    // operations.
    if (stage.texture != StageTexture::None || stage.resultToTemp) return false;
    // A disabled alpha operation counts as passing alpha on.
    const bool alphaPasses = stage.alphaOp == D3DTOP_DISABLE ||
                             PassesCurrentOn(stage.alphaOp, stage.alphaArg1, stage.alphaArg2);
    return alphaPasses && PassesCurrentOn(stage.colorOp, stage.colorArg1, stage.colorArg2);
}

void SetCapability(GLenum capability, bool enabled) {
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// The render-state groups of the pipeline, each sent whole from the states
// the game set; `rs` is the device's render-state array.

void ApplyDepthState(const DWORD* rs, bool hasDepthTarget) {
    // Depth testing needs both a depth target and D3DRS_ZENABLE not false. The write mask and
    // comparison are sent either way.
    SetCapability(GL_DEPTH_TEST, hasDepthTarget && rs[D3DRS_ZENABLE] != D3DZB_FALSE);
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
}

void ApplyBlendState(const DWORD* rs) {
    SetCapability(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
    // The BOTH* source blends set both factors and override whatever D3DRS_DESTBLEND holds.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        src = D3DBLEND_SRCALPHA;
        dst = D3DBLEND_INVSRCALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        src = D3DBLEND_INVSRCALPHA;
        dst = D3DBLEND_SRCALPHA;
    }
    glBlendFunc(BlendFactor(src), BlendFactor(dst));
    glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
}

// Culling and how polygons are filled.
void ApplyFaceState(const DWORD* rs) {
    // Direct3D's clockwise on a y-down target is GL's counter-clockwise here.
    switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            break;
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        // D3DCULL_CCW and any unknown value cull GL back faces.
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
    }
    switch (rs[D3DRS_FILLMODE]) {
        case D3DFILL_POINT:
            glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
            break;
        case D3DFILL_WIREFRAME:
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            break;
        // D3DFILL_SOLID and unknown values fill.
        default:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            break;
    }
}

// Dithering, multisampling and which colour channels are written.
void ApplyColourOutput(const DWORD* rs) {
    SetCapability(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);
    SetCapability(GL_MULTISAMPLE, rs[D3DRS_MULTISAMPLEANTIALIAS] != 0);
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 of D3DRS_COLORWRITEENABLE enable red, green, blue and alpha, in that
    // order.
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE,
                mask & 4 ? GL_TRUE : GL_FALSE, mask & 8 ? GL_TRUE : GL_FALSE);
}

void ApplyStencilState(const DWORD* rs) {
    SetCapability(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
    // The reference is cut to its low 8 bits; the read mask is passed whole.
    glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF] & 0xFF),
                  rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                StencilOp(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
}

// A larger ZBIAS pulls the polygon towards the viewer.
void ApplyDepthBias(const DWORD* rs) {
    // The bias is used as a whole count of depth units. 0 turns the offset off for filled and line
    // polygons; 2 gives glPolygonOffset(0, -2).
    const GLint bias = GLint(rs[D3DRS_ZBIAS]);
    SetCapability(GL_POLYGON_OFFSET_FILL, bias != 0);
    SetCapability(GL_POLYGON_OFFSET_LINE, bias != 0);
    if (bias) glPolygonOffset(0.0f, -float(bias));
}

}  // namespace

// ---- state ------------------------------------------------------------------

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= D3DRS_COUNT) {
        LogUnsupportedOnce("render state", state, value);
        return D3DERR_INVALIDCALL;
    }
    const StateInfo* info = FindRenderState(state);
    if (!info) {
        LogUnsupportedOnce("render state", state, value);
    } else if (info->supports && !info->supports(value)) {
        LogUnsupportedOnce("value of render state", state, value);
    }
    if (renderStates_[state] == value) return D3D_OK;
    renderStates_[state] = value;
    const uint8_t effects = info ? info->effects : 0;
    if (effects & kAffectsShader) shaderDirty_ = true;
    if (effects & kAffectsPipeline) pipelineDirty_ = true;
    if (effects & kAffectsUniforms) uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

// Follows the same rules as SetRenderState, except that sampler-affecting states mark only this
// stage's bit and nothing here marks the uniforms or the pipeline.
HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    if (stage >= kMaxTextureStages || state >= D3DTSS_COUNT) {
        LogUnsupportedOnce("texture stage state", state, value);
        return D3DERR_INVALIDCALL;
    }
    const StateInfo* info = FindTextureStageState(state);
    if (!info) {
        LogUnsupportedOnce("texture stage state", state, value);
    } else if (info->supports && !info->supports(value)) {
        LogUnsupportedOnce("value of texture stage state", state, value);
    }
    if (stageStates_[stage][state] == value) return D3D_OK;
    stageStates_[stage][state] = value;
    const uint8_t effects = info ? info->effects : 0;
    if (effects & kAffectsShader) shaderDirty_ = true;
    if (effects & kAffectsSampler) samplersDirty_ |= 1u << stage;
    return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
    if (!value || stage >= kMaxTextureStages || state >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][state];
    return D3D_OK;
}

// The new texture is referenced before the old one is released. Only a change of resource type
// (none, flat, cube) needs a new program, since the key records the kind of texture. Swapping one
// flat texture for another only rebinds that stage.
HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture8*& slot = textures_[stage];
    if (slot == texture) return D3D_OK;
    const D3DRESOURCETYPE before = slot ? slot->GetType() : D3DRESOURCETYPE(0);
    const D3DRESOURCETYPE after = texture ? texture->GetType() : D3DRESOURCETYPE(0);
    if (texture) texture->AddRef();
    if (slot) slot->Release();
    slot = texture;
    if (before != after) shaderDirty_ = true;
    texturesDirty_ |= 1u << stage;
    return D3D_OK;
}

// World, view, projection and the texture matrices are stored whole and only mark the uniforms
// stale. Any other transform state is logged and refused.
HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_WORLD:
            world_ = *matrix;
            break;
        case D3DTS_VIEW:
            view_ = *matrix;
            break;
        case D3DTS_PROJECTION:
            projection_ = *matrix;
            break;
        default:
            if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
                textureMatrices_[state - D3DTS_TEXTURE0] = *matrix;
                break;
            }
            LogUnsupportedOnce("transform", state, 0);
            return D3DERR_INVALIDCALL;
    }
    uniformsDirty_ = true;
    return D3D_OK;
}

// Answers from the stored copies; an unknown state fails without logging.
HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_WORLD:
            *matrix = world_;
            return D3D_OK;
        case D3DTS_VIEW:
            *matrix = view_;
            return D3D_OK;
        case D3DTS_PROJECTION:
            *matrix = projection_;
            return D3D_OK;
        default:
            if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
                *matrix = textureMatrices_[state - D3DTS_TEXTURE0];
                return D3D_OK;
            }
            return D3DERR_INVALIDCALL;
    }
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    material_ = *material;
    uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

// Any light type is stored, and non-directional ones are logged. The shader also goes stale
// because the light count in the key depends on type and enable.
HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (!light) return D3DERR_INVALIDCALL;
    if (index >= DWORD(kMaxLights)) {
        LogUnsupportedOnce("light index", index, 0);
        return D3DERR_INVALIDCALL;
    }
    if (light->Type != D3DLIGHT_DIRECTIONAL) LogUnsupportedOnce("light type", light->Type, index);
    lights_[index] = *light;
    shaderDirty_ = uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetLight(DWORD index, D3DLIGHT8* light) {
    if (!light || index >= DWORD(kMaxLights)) return D3DERR_INVALIDCALL;
    *light = lights_[index];
    return D3D_OK;
}

// Only records the flag. Enabling or disabling a light changes the light count in the shader key,
// hence both flags.
HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
    if (index >= DWORD(kMaxLights)) {
        LogUnsupportedOnce("light index", index, 0);
        return D3DERR_INVALIDCALL;
    }
    lightEnabled_[index] = enable != FALSE;
    shaderDirty_ = uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    // The viewport must be non-empty and fit inside the current render target. For example, X 600
    // with Width 300 on an 800-wide target fails. A render target must be set before this is
    // called.
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
        viewport->X + viewport->Width > renderTarget_->Width() ||
        viewport->Y + viewport->Height > renderTarget_->Height()) {
        return D3DERR_INVALIDCALL;
    }
    viewport_ = *viewport;
    ApplyViewport();
    return D3D_OK;
}

// Only marks state stale. The rectangle and depth range reach GL in ApplyPipeline, and the
// uniforms carry them to the shader.
void GlDevice::ApplyViewport() {
    pipelineDirty_ = true;
    uniformsDirty_ = true;
}

// ---- geometry state -------------------------------------------------------------

HRESULT GlDevice::SetVertexShader(DWORD fvf) {
    // The early return needs both the same format and a valid parse, so a format that failed is
    // parsed again on every call. A failed parse still records the format and returns an error,
    // and every draw fails until a parsable format is set.
    if (fvf == fvf_ && layoutValid_) return D3D_OK;
    fvf_ = fvf;
    layoutValid_ = ParseFvf(fvf, &layout_);
    if (!layoutValid_) LogUnsupportedOnce("vertex shader or format", fvf, 0);
    shaderDirty_ = layoutDirty_ = true;
    return layoutValid_ ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // Only stream 0 is kept. Clearing another stream succeeds and does nothing; binding a buffer
    // to one fails. The static_cast takes the buffer to be a GlVertexBuffer.
    if (stream != 0) {
        LogUnsupportedOnce("vertex stream", stream, 0);
        return buffer ? D3DERR_INVALIDCALL : D3D_OK;
    }
    auto* vertices = static_cast<GlVertexBuffer*>(buffer);
    if (vertices) vertices->AddRef();
    if (stream_) stream_->Release();
    stream_ = vertices;
    streamStride_ = stride;
    layoutDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    // A null buffer clears the binding. The base vertex is checked against the stream later, in
    // DrawIndexedPrimitive.
    auto* indices = static_cast<GlIndexBuffer*>(buffer);
    if (indices) indices->AddRef();
    if (indices_) indices_->Release();
    indices_ = indices;
    baseVertex_ = baseVertexIndex;
    layoutDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
    // The test count > 96 - reg is written so it cannot overflow. For example, reg 90 takes at
    // most 6 registers of four floats.
    if (!data || reg >= 96 || count > 96 - reg) return D3DERR_INVALIDCALL;
    // Kept for GetVertexShaderConstant-style use; fixed-function drawing does not read them.
    std::memcpy(vertexConstants_[reg], data, count * sizeof(vertexConstants_[0]));
    return D3D_OK;
}

// ---- drawing ------------------------------------------------------------------

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    UINT vertices = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, &vertices);
    if (!vertices || !stream_) return D3DERR_INVALIDCALL;
    // The byte range the draw reads is checked in 64 bits. Start 100 with 3 triangles needs 109
    // vertices, which is 3488 bytes at a 32-byte stride, so a shorter buffer is refused before any
    // GL call.
    if ((uint64_t(startVertex) + vertices) * streamStride_ > stream_->Length()) {
        return D3DERR_INVALIDCALL;
    }
    if (!PrepareDraw()) return D3DERR_INVALIDCALL;
    glDrawArrays(mode, GLint(startVertex), GLsizei(vertices));
    MarkTargetWritten();
    return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT primitiveCount) {
    UINT count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, &count);
    if (!count || !indices_ || !stream_) return D3DERR_INVALIDCALL;
    // Index size comes from the buffer's format: 32-bit for D3DFMT_INDEX32, 16-bit otherwise. Both
    // the index range and the vertex range baseVertex_ + minIndex + numVertices are checked
    // against their buffers' lengths before drawing.
    const UINT indexSize = indices_->Format() == D3DFMT_INDEX32 ? 4 : 2;
    if ((uint64_t(startIndex) + count) * indexSize > indices_->Length() ||
        (uint64_t(baseVertex_) + minIndex + numVertices) * streamStride_ > stream_->Length()) {
        return D3DERR_INVALIDCALL;
    }
    if (!PrepareDraw()) return D3DERR_INVALIDCALL;
    // The index start becomes a byte offset into the element buffer that ApplyVertexLayout bound,
    // and GL adds baseVertex_ to each index.
    glDrawElementsBaseVertex(
        mode, GLsizei(count), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize), GLint(baseVertex_));
    MarkTargetWritten();
    return D3D_OK;
}

// Called after each successful draw, on the current render target.
void GlDevice::MarkTargetWritten() {
    renderTarget_->MarkWrittenOnGpu();
}

void GlDevice::MarkAllDirty() {
    shaderDirty_ = pipelineDirty_ = uniformsDirty_ = layoutDirty_ = true;
    samplersDirty_ = texturesDirty_ = 0xFF;
    // Zeroing currentProgram_ makes the next PrepareDraw look up a program and call glUseProgram
    // even if the key is unchanged.
    currentProgram_ = 0;
}

bool GlDevice::PrepareDraw() {
    // Refuses the draw without a valid layout, a stream and a non-zero stride. It then resends
    // stale state in a fixed order: program, pipeline, uniforms, samplers, textures, vertex
    // layout, with each step clearing its own flag. A program is looked up when the shader is
    // stale or none is in use, and glUseProgram runs only when the result differs from the current
    // one.
    if (!layoutValid_ || !stream_ || streamStride_ == 0) return false;
    if (shaderDirty_ || currentProgram_ == 0) {
        ShaderKey key;
        BuildShaderKey(&key);
        const GLuint program = shaders_.Program(key);
        shaderDirty_ = false;
        // The stale flag is already cleared when the cache returns no program, and the draw is
        // refused.
        if (!program) return false;
        if (program != currentProgram_) {
            glUseProgram(program);
            currentProgram_ = program;
        }
    }
    if (pipelineDirty_) ApplyPipeline();
    if (uniformsDirty_) UpdateUniforms();
    // The loop stops as soon as the mask is empty; any bits past kMaxTextureStages are dropped by
    // the reset below.
    for (DWORD stage = 0; samplersDirty_ && stage < kMaxTextureStages; ++stage) {
        if (samplersDirty_ & (1u << stage)) ApplySampler(stage);
    }
    samplersDirty_ = 0;
    if (texturesDirty_) BindStageTextures();
    if (layoutDirty_) ApplyVertexLayout();
    return true;
}

void GlDevice::BuildShaderKey(ShaderKey* key) {
    // The key starts all zero, padding included, so every field left unset below is zero.
    std::memset(key, 0, sizeof *key);
    const DWORD* rs = renderStates_;
    key->pretransformed = layout_.pretransformed;
    key->hasNormal = layout_.normalOffset >= 0 && !layout_.pretransformed;
    key->hasDiffuse = layout_.diffuseOffset >= 0;
    key->hasSpecular = layout_.specularOffset >= 0;
    key->texCoordCount = uint8_t(layout_.texCoordCount);
    // Pretransformed vertices are never lit, and the material sources and local viewer are filled
    // only when lighting is on.
    key->lighting = !layout_.pretransformed && rs[D3DRS_LIGHTING];
    if (key->lighting) {
        for (int i = 0; i < kMaxLights; ++i) {
            if (lightEnabled_[i] && lights_[i].Type == D3DLIGHT_DIRECTIONAL) ++key->lightCount;
        }
        // With D3DRS_COLORVERTEX off, every source is the material whatever the source states say.
        const bool vertexColour = rs[D3DRS_COLORVERTEX] != FALSE;
        const auto source = [&](DWORD state) {
            return vertexColour ? ResolveSource(rs[state], layout_) : MaterialSource::Material;
        };
        key->diffuseSource = source(D3DRS_DIFFUSEMATERIALSOURCE);
        key->ambientSource = source(D3DRS_AMBIENTMATERIALSOURCE);
        key->specularSource = source(D3DRS_SPECULARMATERIALSOURCE);
        key->emissiveSource = source(D3DRS_EMISSIVEMATERIALSOURCE);
        key->localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
    }
    key->specularEnable = rs[D3DRS_SPECULARENABLE] != FALSE;
    key->normalizeNormals = key->hasNormal && rs[D3DRS_NORMALIZENORMALS];
    if (rs[D3DRS_FOGENABLE]) {
        // The table mode wins over the vertex mode when it is set, and a mode past D3DFOG_LINEAR
        // becomes 0. Range fog applies only with table fog off. For example, table NONE, vertex
        // LINEAR and RANGEFOGENABLE on give fogMode LINEAR with range fog.
        const DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE]
                                                                 : rs[D3DRS_FOGVERTEXMODE];
        key->fogMode = uint8_t(mode <= D3DFOG_LINEAR ? mode : 0);
        key->rangeFog = rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE && rs[D3DRS_RANGEFOGENABLE];
    }
    // alphaFunc stays 0 when the test is off or always passes, so both cases share a program.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS) {
        key->alphaFunc = uint8_t(rs[D3DRS_ALPHAFUNC]);
    }
    key->flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;

    bool usesReflection = false;
    // Stages are read until the first whose colour op is disabled; stageCount ends one past the
    // last stage read.
    for (DWORD s = 0; s < kMaxTextureStages; ++s) {
        const DWORD* ts = stageStates_[s];
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        ShaderStageKey& stage = key->stages[s];
        stage.colorOp = uint8_t(ts[D3DTSS_COLOROP]);
        stage.colorArg1 = uint8_t(ts[D3DTSS_COLORARG1]);
        stage.colorArg2 = uint8_t(ts[D3DTSS_COLORARG2]);
        stage.alphaOp = uint8_t(ts[D3DTSS_ALPHAOP]);
        stage.alphaArg1 = uint8_t(ts[D3DTSS_ALPHAARG1]);
        stage.alphaArg2 = uint8_t(ts[D3DTSS_ALPHAARG2]);
        if (TexOpUsesArg0(stage.colorOp)) stage.colorArg0 = uint8_t(ts[D3DTSS_COLORARG0]);
        if (TexOpUsesArg0(stage.alphaOp)) stage.alphaArg0 = uint8_t(ts[D3DTSS_ALPHAARG0]);
        stage.resultToTemp = ts[D3DTSS_RESULTARG] == D3DTA_TEMP;
        if (IDirect3DBaseTexture8* texture = textures_[s]) {
            stage.texture = texture->GetType() == D3DRTYPE_CUBETEXTURE ? StageTexture::Cube
                                                                       : StageTexture::Flat;
            // The low three bits pick the coordinate set and the high 16 bits the generator.
            // Pretransformed vertices take no generator.
            const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
            stage.coordSet = uint8_t(index & 0x7);
            stage.coordGenerator = layout_.pretransformed ? 0 : uint8_t(index >> 16);
            stage.coordSize = uint8_t(layout_.texCoordSize[stage.coordSet]);
            // The low byte of the flags is the count of transformed components. Pretransformed
            // vertices ignore it unless the projected flag is set.
            const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
            stage.transformCount = layout_.pretransformed ? 0 : uint8_t(flags & 0xFF);
            // Screen-space vertices still honour the projective divide.
            if (flags & D3DTTFF_PROJECTED) {
                stage.projected = 1;
                if (layout_.pretransformed) stage.transformCount = uint8_t(flags & 0xFF);
            }
            // Compared against the generator value's high word, the same shift used for
            // coordGenerator above.
            if (stage.coordGenerator == (D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16)) {
                usesReflection = true;
            }
        }
        key->stageCount = uint8_t(s + 1);
    }
    // Trailing stages that change nothing are dropped and zeroed, keeping at least one. For
    // example, a second stage left on D3DTOP_MODULATE of D3DTA_CURRENT and D3DTA_TEXTURE, with no
    // texture and its alpha op disabled, takes stageCount from 2 to 1.
    while (key->stageCount > 1 && StageChangesNothing(key->stages[key->stageCount - 1])) {
        --key->stageCount;
        key->stages[key->stageCount] = ShaderStageKey{};
    }
    // The reflection generator needs the local-viewer setting even when unlit, and the lighting
    // branch above is the only other place that sets it.
    if (usesReflection && !key->lighting) key->localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
}

// Sends the viewport, the depth range and every render-state group whole, so one stale state
// resends all of them.
void GlDevice::ApplyPipeline() {
    const DWORD* rs = renderStates_;
    glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width),
               GLsizei(viewport_.Height));
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
    ApplyDepthState(rs, depthTarget_ != nullptr);
    ApplyBlendState(rs);
    ApplyFaceState(rs);
    ApplyColourOutput(rs);
    ApplyStencilState(rs);
    ApplyDepthBias(rs);
    pipelineDirty_ = false;
}

void GlDevice::ApplySampler(DWORD stage) {
    const DWORD* ts = stageStates_[stage];
    const GLuint sampler = samplers_[stage];
    // MINFILTER point or none gives nearest; linear or higher gives linear. The mip filter then
    // picks the mipmapped form, while MIPFILTER none keeps the plain one. For example, MINFILTER
    // linear with MIPFILTER point gives GL_LINEAR_MIPMAP_NEAREST.
    const bool linearMin = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    switch (ts[D3DTSS_MIPFILTER]) {
        case D3DTEXF_POINT:
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            break;
        case D3DTEXF_LINEAR:
        case D3DTEXF_ANISOTROPIC:
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            break;
        default:
            break;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(ts[D3DTSS_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(ts[D3DTSS_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, AddressMode(ts[D3DTSS_ADDRESSW]));
    float border[4];
    ColorToFloats(ts[D3DTSS_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // MIPMAPLODBIAS holds a float's bits. MAXMIPLEVEL, the most detailed mip level allowed,
    // becomes the minimum level of detail.
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsFloat(ts[D3DTSS_MIPMAPLODBIAS]));
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ts[D3DTSS_MAXMIPLEVEL]));
    // Anisotropy is set only when the driver reports more than 1, and only goes above 1 when a
    // filter asks for it. For example, MAXANISOTROPY 16 on a driver limit of 8 gives 8.
    const float maxAnisotropy = context_->Driver().maxAnisotropy;
    if (maxAnisotropy > 1.0f) {
        const bool anisotropic = ts[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC ||
                                 ts[D3DTSS_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        const float level =
            anisotropic ? std::clamp(float(ts[D3DTSS_MAXANISOTROPY]), 1.0f, maxAnisotropy) : 1.0f;
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
    }
    // Each stage's sampler is bound to the texture unit of the same number.
    glBindSampler(stage, sampler);
}

void GlDevice::BindStageTextures() {
    // Rebinds only stages with dirty bits. When StorageOf gives nothing, both the 2D and cube
    // targets of that unit are unbound, so no earlier texture of either kind remains.
    for (DWORD stage = 0; stage < kMaxTextureStages; ++stage) {
        if (!(texturesDirty_ & (1u << stage))) continue;
        glActiveTexture(GL_TEXTURE0 + stage);
        GlTextureStorage* storage = StorageOf(textures_[stage]);
        if (storage) {
            glBindTexture(storage->Target(), storage->Name());
        } else {
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        }
    }
    texturesDirty_ = 0;
}

void GlDevice::UpdateUniforms() {
    // Rebuilds the whole block from stored state and uploads it in one call, so any single change
    // resends everything.
    FixedFunctionUniforms& u = uniforms_;
    // World is applied and then view, as row vectors use them; the normal matrix comes from the
    // same product.
    const D3DMATRIX worldView = Multiply(world_, view_);
    std::memcpy(u.worldView, worldView.m, sizeof u.worldView);
    std::memcpy(u.projection, projection_.m, sizeof u.projection);
    NormalMatrix(worldView, u.normalMatrix);
    for (DWORD s = 0; s < kMaxTextureStages; ++s) {
        std::memcpy(u.textureMatrix[s], textureMatrices_[s].m, sizeof u.textureMatrix[s]);
    }
    u.viewport[0] = float(viewport_.X);
    u.viewport[1] = float(viewport_.Y);
    u.viewport[2] = float(viewport_.Width);
    u.viewport[3] = float(viewport_.Height);
    u.depthAlpha[0] = viewport_.MinZ;
    u.depthAlpha[1] = viewport_.MaxZ;
    // The alpha reference is clamped to 255, the top of an 8-bit alpha.
    u.depthAlpha[2] = float(std::min<DWORD>(renderStates_[D3DRS_ALPHAREF], 255));
    u.depthAlpha[3] = 0.0f;
    ColorToFloats(renderStates_[D3DRS_TEXTUREFACTOR], u.textureFactor);
    ColorToFloats(renderStates_[D3DRS_AMBIENT], u.ambient);
    ColorToFloats(renderStates_[D3DRS_FOGCOLOR], u.fogColor);
    u.fogParams[0] = BitsFloat(renderStates_[D3DRS_FOGSTART]);
    u.fogParams[1] = BitsFloat(renderStates_[D3DRS_FOGEND]);
    u.fogParams[2] = BitsFloat(renderStates_[D3DRS_FOGDENSITY]);
    u.fogParams[3] = 0.0f;
    CopyColour(material_.Diffuse, u.materialDiffuse);
    CopyColour(material_.Ambient, u.materialAmbient);
    CopyColour(material_.Specular, u.materialSpecular);
    CopyColour(material_.Emissive, u.materialEmissive);
    u.materialPower[0] = material_.Power;
    // Enabled directional lights, packed in index order as the shader key counts them.
    int packed = 0;
    for (int i = 0; i < kMaxLights; ++i) {
        const D3DLIGHT8& light = lights_[i];
        if (!lightEnabled_[i] || light.Type != D3DLIGHT_DIRECTIONAL) continue;
        CopyColour(light.Diffuse, u.lightDiffuse[packed]);
        CopyColour(light.Specular, u.lightSpecular[packed]);
        CopyColour(light.Ambient, u.lightAmbient[packed]);
        const D3DVECTOR& d = light.Direction;
        // The direction is turned by the view's upper 3x3 as a row vector, then normalised and
        // negated so it points towards the light; a zero direction stays zero.
        float x = d.x * view_._11 + d.y * view_._21 + d.z * view_._31;
        float y = d.x * view_._12 + d.y * view_._22 + d.z * view_._32;
        float z = d.x * view_._13 + d.y * view_._23 + d.z * view_._33;
        const float length = std::sqrt(x * x + y * y + z * z);
        const float scale = length > 0.0f ? -1.0f / length : 0.0f;
        u.lightDirection[packed][0] = x * scale;
        u.lightDirection[packed][1] = y * scale;
        u.lightDirection[packed][2] = z * scale;
        u.lightDirection[packed][3] = 0.0f;
        ++packed;
    }
    // Writes sizeof u bytes from offset 0, so the buffer must be at least that large.
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof u, &u);
    uniformsDirty_ = false;
}

void GlDevice::ApplyVertexLayout() {
    // Called only from PrepareDraw, which has checked that stream_ is set. Position is three
    // floats at offset 0, or four for pretransformed vertices. Each optional attribute is enabled
    // at its layout offset, or disabled when that offset is negative.
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, stream_->Name());
    const GLsizei stride = GLsizei(streamStride_);
    const auto at = [](UINT offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); };
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, layout_.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE,
                          stride, at(0));
    const auto optional = [&](GLuint attrib, int offset, GLint size, GLenum type, bool normalise) {
        if (offset < 0) {
            glDisableVertexAttribArray(attrib);
            return;
        }
        glEnableVertexAttribArray(attrib);
        glVertexAttribPointer(attrib, size, type, normalise ? GL_TRUE : GL_FALSE, stride,
                              at(UINT(offset)));
    };
    optional(kAttribNormal, layout_.normalOffset, 3, GL_FLOAT, false);
    // D3DCOLOR bytes in memory are B, G, R, A.
    optional(kAttribDiffuse, layout_.diffuseOffset, GL_BGRA, GL_UNSIGNED_BYTE, true);
    optional(kAttribSpecular, layout_.specularOffset, GL_BGRA, GL_UNSIGNED_BYTE, true);
    for (UINT set = 0; set < 8; ++set) {
        // Sets past the layout's count are disabled, so attributes an earlier format enabled do
        // not stay on.
        const int offset = set < layout_.texCoordCount ? int(layout_.texCoordOffset[set]) : -1;
        optional(kAttribTexCoord0 + set, offset, GLint(layout_.texCoordSize[set]), GL_FLOAT, false);
    }
    // Bound while the vertex array is bound, so the vertex array records it; with no index buffer
    // set, the binding is cleared.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_ ? indices_->Name() : 0);
    layoutDirty_ = false;
}
