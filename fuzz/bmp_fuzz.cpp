// libFuzzer entry: the BMP reader on arbitrary bytes.

#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPicture(D3DXIFF_BMP, data, size);
    return 0;
}
