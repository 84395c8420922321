// Loading a 257 x 257 terrain with three blended ground textures and a layer
// from its scene text on the OpenGL device: grid, splat geometry, vertex
// buffers and the layer mesh, as a track load does it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/app.h"
#include "platform/d3d8.h"
#include "platform/system.h"
#include "render/buffer_pool.h"
#include "render/texture_cache.h"
#include "scene/scene_manager.h"

namespace {

// Builds the scene text for one Terra node: its three texture names, the grid size twice, then a
// texture index and height for every vertex, row by row, followed by one TerraLayer node.
std::string TerrainScene(int size) {
    std::string text =
        "2\nSceneObjects Begin\n Terra ground Begin\n3 grass.jpg dirt.jpg rock.jpg\n"
        "1024 1024 " +
        std::to_string(size) + " " + std::to_string(size) + "\n";
    char pair[48];
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const float height = 20 * std::sin(float(c) * 0.05f) * std::cos(float(r) * 0.07f);
            // The texture follows height: below -5 gives 1, -5 up to 8 gives 2, otherwise 3. For
            // example, height 10 gives 3.
            const int tex = height < -5 ? 1 : height < 8 ? 2 : 3;
            // Heights stay within ±20, so an entry such as "3 -19.999 " is 10 characters and fits
            // the 48-byte buffer.
            std::snprintf(pair, sizeof pair, "%d %.3f ", tex, double(height));
            text += pair;
        }
        text += "\n";
    }
    text +=
        " End\n GFX Begin TerraLayer Begin light none End End\nEnd\n"
        "SceneControllers Begin End\nPostEffects Begin End\n";
    return text;
}

void TerrainLoad(benchmark::State& state) {
    const int size = int(state.range(0));
    SetDialogsEnabled(false);
    SetMessageBoxEcho(false);
    // A 64 x 64 window is enough, since only loading is measured and nothing is drawn.
    HWND window = CreateGameWindow("Dunmarrow bench", 64, 64, DefWindowProcA);
    IDirect3D8* d3d = window ? Direct3DCreate8(D3D_SDK_VERSION) : nullptr;
    if (!d3d) {
        state.SkipWithError("no OpenGL 3.3 window");
        if (window) DestroyWindow(window);
        return;
    }
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* device = nullptr;
    if (d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device) != D3D_OK) {
        state.SkipWithError("no device");
    } else {
        // Both caches are bound to the device before any load so the terrain can create textures
        // and buffers. They are released and unbound after the loop, before the device is
        // released.
        gTextureCache.BindDevice(d3d, device, D3DFMT_X8R8G8B8, window);
        gBufferPool.BindDevice(device, window);
        RegisterNodeTypes();
        const std::string scene = TerrainScene(size);
        for (auto _ : state) {
            // Parsing, building and the first update that makes the layer mesh.
            if (gSceneManager.LoadSceneText(scene, "bench.txt") != 0) {
                // The loop stops on the first failed load instead of timing failures.
                state.SkipWithError("the terrain did not load");
                break;
            }
            // Waits for the GPU so that buffer uploads are inside the timed load.
            device->WaitForGpu();
            state.PauseTiming();
            gSceneManager.Clear();
            state.ResumeTiming();
        }
        // Two triangles per grid cell: for 257, 2 × 256 × 256 = 131072.
        state.counters["triangles"] = double(2 * (size - 1) * (size - 1));
        gTextureCache.ReleaseAll();
        gBufferPool.ReleaseAll();
        gBufferPool.Unbind();
        gTextureCache.Unbind();
        device->Release();
    }
    d3d->Release();
    DestroyWindow(window);
}

// Terrains of 129 and 257 vertices a side, timed by wall clock because the GPU wait is not CPU
// time.
BENCHMARK(TerrainLoad)->Arg(129)->Arg(257)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
