#pragma once
#include <string>
#include <vector>

#include "formats/bytes.h"
#include "formats/image.h"

namespace formats {

enum class DdsFormat { kRgba8, kDxt1, kDxt3, kDxt5 };

// A DDS file: one picture, or six cube faces (+x, -x, +y, -y, +z, -z), each with
// a full mip chain when mipmaps is set. All faces must share one square size.
Bytes WriteDds(const std::vector<Image>& faces, DdsFormat format, bool cube, bool mipmaps);

struct DdsInfo {
    int width = 0;
    int height = 0;
    int mipCount = 1;
    bool cube = false;
    DdsFormat format = DdsFormat::kRgba8;
};

// Reads the header and decodes the top mip level of every face.
bool ReadDds(const Bytes& file, DdsInfo* info, std::vector<Image>* faces,
             std::string* error = nullptr);

// A half-size picture (box filter), used for mip chains.
Image Downsample(const Image& image);

}  // namespace formats
