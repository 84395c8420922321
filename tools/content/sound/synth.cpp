/*
 * Oscillator shapes, integer-hash noise, the one-pole filter coefficient and peak normalising
 * shared by the sound generators.
 */
#include "sound/synth.h"

#include <algorithm>
#include <cmath>

namespace content {

float Osc(float phase, int shape) {
    // Only the fraction of the phase counts: 2.3 acts as 0.3, and -0.25 as 0.75.
    float p = phase - std::floor(phase);
    switch (shape) {
        case 1:
            return 2 * p - 1;
        case 2:
            return p < 0.5f ? 1.0f : -1.0f;
        case 3:
            return 1 - 4 * std::fabs(p - 0.5f);
        default:
            return std::sin(p * 6.2831853f);
    }
}

float HashNoise(uint32_t n) {
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    // The low 16 bits map 0 to -1 and 65535 to 1.
    return float(n & 0xFFFF) / 32767.5f - 1.0f;
}

float OnePole::Coefficient(float cutoffHz) {
    // A cutoff of 400 Hz gives 1 - exp(-0.114), about 0.108.
    return 1.0f - std::exp(-6.2831853f * cutoffHz / float(kSampleRate));
}

void Normalise(std::vector<float>& samples, float peak) {
    float most = 0;
    for (float s : samples) most = std::max(most, std::fabs(s));
    // Silence is left as is, avoiding a division by zero.
    if (most <= 0) return;
    for (float& s : samples) s *= peak / most;
}

}  // namespace content
