#pragma once
#include <string>

#include "formats/bytes.h"
#include "formats/image.h"

namespace formats {

// Baseline JPEG (alpha dropped); quality 1..100.
Bytes WriteJpg(const Image& image, int quality = 90);
// PNG with alpha.
Bytes WritePng(const Image& image);
// Decodes JPG, PNG, BMP or TGA into RGBA (the readers the round-trip tests use).
bool DecodeImage(const Bytes& file, Image* out, std::string* error = nullptr);

// One 4x4 block (16 RGBA pixels, row by row) to an 8-byte DXT1 or 16-byte DXT5 block.
void CompressDxtBlock(const uint8_t rgba[64], bool withAlpha, uint8_t* out);

}  // namespace formats
