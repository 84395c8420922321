#pragma once
#include <string>

#include "formats/bytes.h"
#include "formats/image.h"

namespace formats {

// Uncompressed BMP, bottom-up rows: 24 bits (alpha dropped) or 32 bits (BGRA).
Bytes WriteBmp(const Image& image, bool withAlpha = false);
// Reads uncompressed 24- and 32-bit BMPs; false and an empty image on anything else.
bool ReadBmp(const Bytes& file, Image* out, std::string* error = nullptr);

// Uncompressed 32-bit TGA with an 8-bit alpha channel, top-left origin.
Bytes WriteTga(const Image& image);
// Reads uncompressed 24- and 32-bit true-colour TGAs (either origin).
bool ReadTga(const Bytes& file, Image* out, std::string* error = nullptr);

}  // namespace formats
