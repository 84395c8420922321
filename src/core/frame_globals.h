#pragma once
// Values every subsystem reads directly, owned by the frame.

#include "platform/win_types.h"

struct Vec2f {
    float x, y;
};

extern Vec2f CursorPos;      // the GUI cursor in back-buffer pixels
extern Vec2f ScreenSize;     // back-buffer width and height in pixels
extern float LastFrameTime;  // timeGetTime of the previous frame, kept in single precision
extern int SoundVolume;      // 0..100, from game.ini
extern int MusicVolume;      // 0..100, from game.ini
extern int DetailLevel;      // 0..7, from game.ini

extern HWND gWindow;
extern HINSTANCE gInstance;
