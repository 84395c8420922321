/*
 * Maps each Direct3D format this layer can store onto an OpenGL internal format, an upload layout
 * and a byte size, through one table that FindGlFormat scans in order. The size helpers give the
 * geometry of a locked image, rounding compressed sizes up to whole 4x4 blocks. ApplyFormatSwizzle
 * makes opaque and one-channel formats read as Direct3D expects them to, and the depth helpers
 * pick renderbuffer formats.
 */
#include "platform/gl_formats.h"

namespace {

// Direct3D's 16-bit and 32-bit layouts read as little-endian words match the
// reversed packed types with BGRA order; R5G6B5 matches the plain 5_6_5 type.
const GlFormat kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, 0, false, false},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, 0, true, false},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, 0, true, false},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, 0, true, false},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, 0, false, false},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, 0, false, false},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 0, false, true},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 0, true, true},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 8, false, false},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 16, false, false},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, 16, false, false},
};

}  // namespace

const GlFormat* FindGlFormat(D3DFORMAT format) {
    for (const GlFormat& entry : kFormats) {
        if (entry.d3d == format) return &entry;
    }
    return nullptr;
}

bool IsCompressedFormat(D3DFORMAT format) {
    // DXT2 and DXT4 count as compressed here although the table has no entry for them, so
    // FindGlFormat returns null for both.
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

bool IsDepthFormat(D3DFORMAT format) {
    return GlDepthFormat(format) != 0;
}

UINT FormatPitch(const GlFormat& format, UINT width) {
    // Example: DXT1 at width 10 rounds up to 3 blocks of 8 bytes, a 24-byte pitch; width 1 still
    // takes one whole block.
    if (format.bytesPerBlock) return ((width + 3) / 4) * format.bytesPerBlock;
    return width * format.bytesPerPixel;
}

UINT FormatRows(const GlFormat& format, UINT height) {
    return format.bytesPerBlock ? (height + 3) / 4 : height;
}

UINT FormatBytes(const GlFormat& format, UINT width, UINT height) {
    return FormatPitch(format, width) * FormatRows(format, height);
}

void ApplyFormatSwizzle(GLenum target, const GlFormat& format) {
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    // L8 reads as grey, with red copied to green and blue and alpha 1; A8 reads as black, with the
    // red channel used as alpha; the other opaque formats only force alpha to 1.
    if (format.luminance) {
        if (format.opaque) {
            swizzle[1] = swizzle[2] = GL_RED;
            swizzle[3] = GL_ONE;
        } else {
            swizzle[0] = swizzle[1] = swizzle[2] = GL_ZERO;
            swizzle[3] = GL_RED;
        }
    } else if (format.opaque) {
        swizzle[3] = GL_ONE;
    }
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

GLenum GlDepthFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
            return GL_DEPTH_COMPONENT16;
        case D3DFMT_D24X8:
            return GL_DEPTH_COMPONENT24;
        case D3DFMT_D32:
            return GL_DEPTH_COMPONENT32;
        case D3DFMT_D24S8:
            // Only D24S8 maps to a format with stencil, which agrees with DepthFormatHasStencil.
            return GL_DEPTH24_STENCIL8;
        default:
            return 0;
    }
}

bool DepthFormatHasStencil(D3DFORMAT format) {
    return format == D3DFMT_D24S8;
}

void ColorToFloats(D3DCOLOR color, float out[4]) {
    // Example: 0x80FF0000 gives r 1, g 0, b 0 and a 128/255, about 0.502.
    out[0] = float((color >> 16) & 0xFF) / 255.0f;
    out[1] = float((color >> 8) & 0xFF) / 255.0f;
    out[2] = float(color & 0xFF) / 255.0f;
    out[3] = float((color >> 24) & 0xFF) / 255.0f;
}
