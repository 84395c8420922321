#pragma once
// How each Direct3D surface format is stored in OpenGL. One table; every
// texture, surface and Check* answer goes through it.

#include <epoxy/gl.h>

#include "platform/d3d8.h"

struct GlFormat {
    D3DFORMAT d3d;
    GLenum internalFormat;
    GLenum uploadFormat;  // client layout of the bytes Direct3D locks
    GLenum uploadType;    // 0 for block-compressed formats
    UINT bytesPerPixel;   // 0 for block-compressed formats
    UINT bytesPerBlock;   // 4x4 block size of compressed formats, else 0
    bool opaque;          // no alpha channel: alpha reads 1
    bool luminance;       // one channel read as grey (L8) or as alpha only (A8)
};

// Null for formats we cannot store.
const GlFormat* FindGlFormat(D3DFORMAT format);
bool IsCompressedFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// Bytes between rows as LockRect reports them (rows of 4x4 blocks when compressed).
UINT FormatPitch(const GlFormat& format, UINT width);
// Rows of the locked image: pixel rows, or block rows when compressed.
UINT FormatRows(const GlFormat& format, UINT height);
UINT FormatBytes(const GlFormat& format, UINT width, UINT height);
// Applies the channel swizzle an opaque or one-channel format needs to the bound texture.
void ApplyFormatSwizzle(GLenum target, const GlFormat& format);
// Renderbuffer format of a depth format, 0 when it has none.
GLenum GlDepthFormat(D3DFORMAT format);
bool DepthFormatHasStencil(D3DFORMAT format);
// D3DCOLOR (0xAARRGGBB) as four floats r, g, b, a.
void ColorToFloats(D3DCOLOR color, float out[4]);
