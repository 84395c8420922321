// libFuzzer entry: the EMD mesh reader on arbitrary bytes. A file it accepts
// must come out whole: every index names a welded vertex of its object.

#include <cstdlib>

#include "render/emd_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EmdFile file;
    if (!file.Parse(data, size)) return 0;
    for (const EmdFileObject& object : file.objects) {
        if (object.vertices.size() > EmdFile::kMaxWeldedVertices) std::abort();
        for (const EmdFileGroup& group : object.groups) {
            if (group.indices.size() != size_t(group.faceCount) * 3) std::abort();
            for (uint16_t index : group.indices) {
                if (index >= object.vertices.size()) std::abort();
            }
            if (group.materialIndex < -1 || group.materialIndex >= int(file.materials.size())) {
                std::abort();
            }
        }
    }
    return 0;
}
