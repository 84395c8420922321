// libFuzzer entry: the DDS reader on arbitrary bytes.

#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPicture(D3DXIFF_DDS, data, size);
    return 0;
}
