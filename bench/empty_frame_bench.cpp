// Frames per second of an empty frame (Clear and Present) on the OpenGL device:
// the floor under every frame the game draws.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/d3d8.h"
#include "platform/system.h"

namespace {

// Each iteration times one frame that only clears and presents; range(0) and range(1) are the back
// buffer width and height from the Args lists below.
void EmptyFrame(benchmark::State& state) {
    const UINT width = UINT(state.range(0)), height = UINT(state.range(1));
    SetDialogsEnabled(false);
    HWND window = CreateGameWindow("Dunmarrow bench", int(width), int(height), DefWindowProcA);
    // Direct3DCreate8 is called only when a window exists, so a missing window also leaves d3d
    // null and takes the skip path.
    IDirect3D8* d3d = window ? Direct3DCreate8(D3D_SDK_VERSION) : nullptr;
    if (!d3d) {
        state.SkipWithError("no OpenGL 3.3 window");
        // The window can exist even though the Direct3D object failed, so it is destroyed here.
        if (window) DestroyWindow(window);
        return;
    }
    // Value-initialised, so every field not set below is zero. The back buffer matches the window
    // size, and the automatic D24S8 depth-stencil gives the Z-buffer clear a target.
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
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
        for (auto _ : state) {
            device->BeginScene();
            // Clears colour to opaque black (ARGB 0xFF000000), depth to 1.0 and stencil to 0.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
            // The offscreen driver's swap returns before the frame is drawn.
            device->WaitForGpu();
        }
        // kIsRate divides the iteration count by elapsed time, which is wall time under
        // UseRealTime. For example, 1200 frames in 2 s gives 600 fps.
        state.counters["fps"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        // The device is released before the Direct3D object that made it, and the window goes
        // last.
        device->Release();
    }
    d3d->Release();
    DestroyWindow(window);
}

BENCHMARK(EmptyFrame)
    ->Args({800, 600})
    ->Args({1024, 768})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
