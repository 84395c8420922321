#pragma once
// DDS files as D3DX reads them: DXT1 to DXT5, uncompressed 8/16/24/32-bit
// pixels described by channel masks, mip chains and complete cube maps. The
// reader works on a memory buffer and checks every size it derives against
// the buffer's length before anything is read.

#include <cstddef>

#include "platform/d3d8.h"

// Pictures larger than this in either direction are refused as corrupt.
constexpr UINT kMaxImageDimension = 8192;

struct DdsLayout {
    // The Direct3D format the pixels are stored in; for uncompressed masks
    // that match no Direct3D format this is A8R8G8B8 and exact is false.
    D3DFORMAT format = D3DFMT_UNKNOWN;
    bool exact = false;  // the stored bytes can be copied into a texture of `format` as they are
    bool hasAlpha = false;
    UINT width = 0, height = 0;
    UINT levels = 1;    // stored per face
    UINT faces = 1;     // 6 for cube maps, in the order +x, -x, +y, -y, +z, -z
    UINT bitCount = 0;  // uncompressed only
    DWORD redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    size_t dataOffset = 0;

    UINT LevelWidth(UINT level) const;
    UINT LevelHeight(UINT level) const;
    // Bytes between rows (block rows when compressed).
    size_t LevelPitch(UINT level) const;
    size_t LevelRows(UINT level) const;
    size_t LevelBytes(UINT level) const { return LevelPitch(level) * LevelRows(level); }
    size_t ImageOffset(UINT face, UINT level) const;
};

// How a texture of `format` is stored in a DDS file: the bit count and masks
// of an uncompressed format the reader takes as it is, none for DXT.
DdsLayout DdsLayoutFor(D3DFORMAT format, UINT width, UINT height);

// Reads the header and checks that every face and level it declares lies
// inside the buffer. False with a short reason on anything else.
bool ParseDds(const BYTE* data, size_t size, DdsLayout* layout, const char** error);

// Decodes one stored image to 8-bit RGBA, top row first (width * height * 4
// bytes). `data` and `layout` must have passed ParseDds together.
void DecodeDdsImage(const BYTE* data, const DdsLayout& layout, UINT face, UINT level, BYTE* rgba);

// One 4x4 block of a DXT format to 16 RGBA pixels, row by row.
void DecodeDxtBlock(D3DFORMAT format, const BYTE* block, BYTE rgba[64]);
UINT DxtBlockBytes(D3DFORMAT format);
