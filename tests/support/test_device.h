#pragma once
// The device every pixel test draws on: windowed, X8R8G8B8 with a 24-bit
// depth buffer, one back buffer the size of the window.

#include "platform/d3d8.h"

inline D3DPRESENT_PARAMETERS WindowedTestParams(UINT width, UINT height) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    return params;
}

// Null when the device cannot be created.
inline IDirect3DDevice8* CreateWindowedTestDevice(IDirect3D8* d3d, HWND window, UINT width,
                                                  UINT height) {
    D3DPRESENT_PARAMETERS params = WindowedTestParams(width, height);
    IDirect3DDevice8* device = nullptr;
    if (d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device) != D3D_OK)
        return nullptr;
    return device;
}
