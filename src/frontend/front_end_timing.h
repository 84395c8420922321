#pragma once
// The front end's small rules, apart from the screens so they can be checked
// by themselves: the splash fade, the music fade volume, the slideshow's next
// picture and the Top Racers time text.

#include <string>

constexpr int kShotCount = 10;

// A random screenshot index below kShotCount other than previous.
int NextShot(int previous);
// The menu music's volume for a fade of this many tenths of a second left.
int MusicFadeVolume(float fade);

struct SplashLook {
    float shotAlpha = 0.0f;    // "IDSP_SS"
    float splashAlpha = 0.0f;  // "IDSP_Splash"
    bool anyKeyShown = false;  // "IDSP_Anykey"
};
// The splash at t tenths of a second after the start.
SplashLook SplashLookAt(float t);

// A lap time in seconds as the Top Racers screen writes it: "01:15:3".
std::string RacerTimeText(float seconds);
