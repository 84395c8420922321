/*
 * Synthesises the game's sound effects as mono clips at kSampleRate and writes them to the output:
 * seven crash variants, the bonus chime, a beep, the menu click, and one engine loop per car
 * design. Only the crashes and the OGG serial numbers draw from the seeded "sounds" stream, in a
 * fixed order. The same seed therefore gives the same files, and the other clips are pure
 * functions of their inputs. Each clip is scaled to its own peak.
 */
#include "sound/effects.h"

#include <cmath>
#include <string>

#include "formats/audio.h"
#include "generator.h"
#include "meshes/cars.h"
#include "rng.h"
#include "sound/synth.h"

namespace content {
namespace {

formats::Sound Mono(std::vector<float> samples) {
    formats::Sound s;
    s.channels = 1;
    s.rate = kSampleRate;
    s.samples = std::move(samples);
    return s;
}

std::vector<float> Crash(int variant, Rng& rng) {
    // Variant 1 lasts 0.62 s and variant 7 lasts 1.34 s; the filter cutoff climbs from 550 to 1450
    // Hz.
    const float seconds = 0.5f + 0.12f * float(variant);
    std::vector<float> out(size_t(seconds * kSampleRate));
    OnePole body{OnePole::Coefficient(400.0f + 150.0f * float(variant))};
    // Five draws per crash (this one and four partials), so calling crashes in another order
    // changes every later crash.
    const float thump = 45.0f + float(rng.Range(0, 30));
    float partials[4];
    for (float& p : partials) p = float(rng.Range(500, 2400));
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        // Offsetting by variant * 977 gives each variant its own noise run.
        float noise = HashNoise(uint32_t(i) + uint32_t(variant) * 977u);
        float crunch = body.Run(noise) * std::exp(-t * 7.0f) * 2.5f;
        // Phase f * t * (1 - t) makes the thump's pitch fall, reaching zero at 0.5 s.
        float hit = std::sin(6.2831853f * thump * t * (1.0f - t)) * std::exp(-t * 12.0f);
        float metal = 0;
        for (float p : partials)
            metal += std::sin(6.2831853f * p * t) * std::exp(-t * (9.0f + p / 400.0f));
        float rattle = noise * std::exp(-t * 25.0f) * 0.6f;
        out[i] = crunch + hit * 0.9f + metal * 0.12f + rattle;
    }
    Normalise(out, 0.9f);
    return out;
}

std::vector<float> BonusChime() {
    std::vector<float> out(size_t(0.6f * kSampleRate));
    const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate, v = 0;
        for (int n = 0; n < 4; ++n) {
            // Notes enter 70 ms apart and overlap as they ring.
            float start = float(n) * 0.07f;
            if (t < start) continue;
            float u = t - start;
            v += (Osc(notes[n] * u, 0) + 0.3f * Osc(notes[n] * 2 * u, 0)) * std::exp(-u * 6.0f);
        }
        out[i] = v;
    }
    Normalise(out, 0.8f);
    return out;
}

std::vector<float> Beep() {
    std::vector<float> out(size_t(0.3f * kSampleRate));
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        // Ramps up over the first 5 ms and down over the last 25 ms (40 * (0.3 - t) reaches 1 at t
        // = 0.275).
        float env = std::min(1.0f, t * 200) * std::min(1.0f, (0.3f - t) * 40);
        out[i] = (Osc(880 * t, 3) * 0.8f + Osc(1760 * t, 0) * 0.2f) * env;
    }
    Normalise(out, 0.8f);
    return out;
}

std::vector<float> Click() {
    std::vector<float> out(size_t(0.05f * kSampleRate));
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        // A 50 ms tone-plus-noise tick that decays at 120 per second.
        out[i] = (Osc(1400 * t, 0) * 0.7f + HashNoise(uint32_t(i)) * 0.3f) * std::exp(-t * 120);
    }
    Normalise(out, 0.7f);
    return out;
}

// A loop of whole firing cycles, every part a function of the position in the
// loop, so the last sample runs straight into the first.
std::vector<float> EngineLoop(const EngineVoice& v) {
    // Samples per firing, at least 8. At 50 Hz this is 441; cycles = 2 * 30 = 60, giving a
    // 26460-sample loop of 1.2 s.
    const int cycle = std::max(8, int(std::lround(float(kSampleRate) / v.firingHz)));
    const int cycles =
        2 * std::max(2, int(std::lround(v.firingHz * 0.6f)));  // even: the sub-harmonic spans two
    std::vector<float> out(size_t(cycle) * size_t(cycles));
    // Derived from the whole-sample cycle, so every harmonic completes whole periods across the
    // loop: 22050 / 441 = 50 exactly.
    const float f0 = float(kSampleRate) / float(cycle);
    for (size_t i = 0; i < out.size(); ++i) {
        const int c = int(i) / cycle;
        const float phase = float(int(i) % cycle) / float(cycle);
        // Fixed for a whole firing because it hashes the cycle number, not the sample.
        const float jitter = 1.0f + v.roughness * 0.35f * HashNoise(uint32_t(c) * 7919u);
        // Each firing is a decaying pulse; the exhaust adds a few harmonics.
        float pulse = std::exp(-phase * (6.0f + 6.0f * (1 - v.roughness))) * jitter;
        float tone = 0;
        for (int h = 1; h <= 6; ++h)
            tone += std::sin(6.2831853f * float(h) * f0 * float(i) / kSampleRate) / float(h);
        // One sine period spans two firings, which the even cycle count keeps unbroken at the
        // seam.
        float sub = v.growl * std::sin(3.14159265f * float(int(i) % (cycle * 2)) / float(cycle));
        float grit = v.roughness * HashNoise(uint32_t(i)) * pulse;
        out[i] = pulse * 0.9f + tone * 0.25f * (0.6f + 0.4f * jitter) + sub * 0.35f + grit * 0.4f;
    }
    // Remove the average so the loop sits on zero.
    double mean = 0;
    for (float s : out) mean += s;
    mean /= double(out.size());
    for (float& s : out) s -= float(mean);
    Normalise(out, 0.85f);
    return out;
}

}  // namespace

void GenerateSounds(const ContentOptions& options, ContentOutput& out) {
    Rng rng(options.seed, "sounds");
    // Masked to 30 bits so serialBase + 8 cannot overflow an int; crashes take serials 1 to 7
    // above it, the beep 8.
    const int serialBase = int(rng.Next() & 0x3FFFFFFF);
    for (int i = 1; i <= 7; ++i)
        out.Write("Sound/events/carcrash0" + std::to_string(i) + ".ogg",
                  formats::WriteOgg(Mono(Crash(i, rng)), 0.3f, serialBase + i));
    out.Write("Sound/events/take_bonus.wav", formats::WriteWav(Mono(BonusChime())));
    out.Write("Sound/events/beep01.ogg", formats::WriteOgg(Mono(Beep()), 0.3f, serialBase + 8));
    // The front end asks for "Sound//Events//", the race for "Sound//events//"; one
    // folder serves both through the game's case-insensitive path lookup.
    out.Write("Sound/events/MENU1.WAV", formats::WriteWav(Mono(Click())));
    for (const CarDesign& car : CarDesigns())
        out.Write("Sound/SFX/" + car.EngineFile(), formats::WriteWav(Mono(EngineLoop(car.voice))));
}

}  // namespace content
