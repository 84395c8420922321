#pragma once
// Reads a whole picture file from memory into RGBA pictures plus what D3DX
// reports about it. Every reader checks the sizes its header claims against
// the buffer before decoding, and refuses pictures over kMaxImageDimension.

#include <cstddef>
#include <vector>

#include "platform/d3dx8_texture.h"
#include "platform/dds_reader.h"
#include "platform/image_convert.h"

struct ImageFile {
    D3DXIMAGE_FILEFORMAT kind = D3DXIFF_BMP;
    D3DFORMAT fileFormat = D3DFMT_UNKNOWN;     // as D3DXIMAGE_INFO reports it
    D3DFORMAT textureFormat = D3DFMT_UNKNOWN;  // what a texture keeps for D3DFMT_UNKNOWN
    UINT width = 0, height = 0, levels = 1;
    std::vector<RgbaImage> faces;  // the top level of each face (six for cube maps)
    DdsLayout dds;                 // DDS files: their stored levels, for copies as they are
};

// Picks the reader from the file's first bytes (TGA has none: it is the last guess).
bool ReadImageFile(const BYTE* data, size_t size, ImageFile* out, const char** error);
// One reader only; used by the fuzz targets.
bool ReadImageFileAs(D3DXIMAGE_FILEFORMAT kind, const BYTE* data, size_t size, ImageFile* out,
                     const char** error);
