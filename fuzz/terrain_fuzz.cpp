// The terrain's scene block from hostile bytes, with a layer on it, loaded
// without a device; then the height query and normals over the whole grid
// and beyond it. Must never crash, leak, hang or read outside the grid.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/app.h"
#include "platform/system.h"
#include "scene/scene_manager.h"
#include "terrain/terra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        SetDialogsEnabled(false);
        RegisterNodeTypes();
        SetMessageBoxEcho(false);
        return true;
    }();
    (void)quiet;
    const std::string block(reinterpret_cast<const char*>(data), size);
    const std::string scene = "2\nSceneObjects Begin\nTerra ground Begin\n" + block +
                              "\nEnd\nGFX Begin TerraLayer Begin light mask End End\nEnd\n"
                              "SceneControllers Begin End\nPostEffects Begin End\n";
    gSceneManager.LoadSceneText(scene, "terrain_fuzz.txt");
    NodeRef ref = gSceneManager.FindNode("ground");
    if (ref.node && ref.node->GetDesc() == &kTerraDesc) {
        const auto* terra = static_cast<const TNode_Terra*>(ref.node);
        if (terra->HasGrid()) {
            volatile float sink = 0;
            const float inf = std::numeric_limits<float>::infinity();
            const float xs[] = {
                -terra->width, -terra->width / 2, 0.3f, terra->width / 3, terra->width * 2, inf,
                -inf,          std::nanf("")};
            for (float x : xs) {
                for (float z : xs) sink = sink + terra->HeightAt(x, z);
            }
            for (int r = 0; r < terra->rows; r += 1 + terra->rows / 8) {
                for (int c = 0; c < terra->cols; c += 1 + terra->cols / 8) {
                    sink = sink + terra->VertexNormalAt(c, r).y;
                }
            }
        }
    }
    gSceneManager.Start();
    gSceneManager.Update(16.0f);
    gSceneManager.Stop();
    gSceneManager.Clear();
    return 0;
}
