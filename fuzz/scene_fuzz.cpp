// Scene files from hostile bytes: loaded without a device, so every node type
// reads its record and nothing is drawn. Must never crash, leak or hang.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/app.h"
#include "platform/system.h"
#include "scene/scene_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        SetDialogsEnabled(false);
        RegisterNodeTypes();
        SetMessageBoxEcho(false);
        return true;
    }();
    (void)quiet;
    const std::string contents(reinterpret_cast<const char*>(data), size);
    gSceneManager.LoadSceneText(contents, "fuzz.txt");
    gSceneManager.Start();
    gSceneManager.Update(16.0f);
    gSceneManager.Stop();
    gSceneManager.Clear();
    return 0;
}
