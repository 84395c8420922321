#pragma once
// Private to the platform layer: what the OpenGL device needs of the SDL window.

#include <SDL.h>

#include "platform/win_types.h"

SDL_Window* SdlWindowOf(HWND window);
// The one game window, or null before CreateGameWindow.
HWND GameWindow();

// Device loss as the window reports it: minimised means lost; after a restore
// the device needs a reset until the device calls MarkSurfaceReset.
enum class SurfaceState { Ready, Lost, NeedsReset };
SurfaceState GameWindowSurfaceState();
void MarkSurfaceReset();
// Once a context exists: the GL driver's modules stay loaded until the process ends.
void KeepGlDriverLoaded();

// Other platform pieces (input) see every SDL event as it is pumped.
using SdlEventListener = void (*)(const SDL_Event& event, void* context);
void AddSdlEventListener(SdlEventListener listener, void* context);
