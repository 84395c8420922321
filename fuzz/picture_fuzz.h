#pragma once
// One picture reader over the fuzzer's bytes, then the conversions a texture
// load makes of what it read: every stored DDS level, a resize, a mip level
// and DXT compression.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image_file.h"

inline void FuzzPicture(D3DXIMAGE_FILEFORMAT kind, const uint8_t* data, size_t size) {
    ImageFile image;
    if (!ReadImageFileAs(kind, data, size, &image, nullptr)) return;
    if (kind == D3DXIFF_DDS) {
        std::vector<BYTE> rgba;
        for (UINT face = 0; face < image.dds.faces; ++face) {
            for (UINT level = 0; level < image.dds.levels; ++level) {
                rgba.resize(size_t(image.dds.LevelWidth(level)) * image.dds.LevelHeight(level) * 4);
                DecodeDdsImage(data, image.dds, face, level, rgba.data());
            }
        }
    }
    // Keep each run quick: the conversions do not depend on the file's size.
    const RgbaImage small = ResampleImage(image.faces[0], 8, 6);
    const RgbaImage half = HalveImage(small);
    std::vector<BYTE> out(8 * 6 * 4);
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_R5G6B5}) {
        EncodePixels(half, format, out.data(), 16);
    }
}
