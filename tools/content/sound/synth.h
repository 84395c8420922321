#pragma once
#include <cstdint>
#include <vector>

namespace content {

constexpr int kSampleRate = 22050;

// Small building blocks for the synthesised effects and the music.
float Osc(float phase, int shape);  // phase in cycles; shape 0 sine, 1 saw, 2 square, 3 triangle
float HashNoise(uint32_t n);        // -1..1, a pure function of n (seamless loops repeat it)

struct OnePole {  // simple low-pass
    float a = 0.1f, y = 0;
    float Run(float x) { return y += a * (x - y); }
    static float Coefficient(float cutoffHz);
};

// Normalises the peak to the given level.
void Normalise(std::vector<float>& samples, float peak);

}  // namespace content
