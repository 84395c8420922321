/*
 * Turns a PieceStyle into mono audio in two stages. Score lays out timed notes for six voices bar
 * by bar, drawing the motif and the skipped lead notes from an Rng built from the seed and the
 * style's file. ComposePiece then renders every note sample by sample through Voice. Bass and lead
 * samples collect in their own buffers so each can pass through a one-pole filter before joining
 * the mix; the other voices go straight into it. An echo, fades and normalisation then finish the
 * mix.
 */
#include <algorithm>
#include <cmath>

#include "music/music.h"
#include "rng.h"
#include "sound/synth.h"

namespace content {
namespace {

// MIDI note 69 is 440 Hz and every 12 notes double the frequency, so note 57 gives 220 Hz.
float MidiHz(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Maps a scale degree, negative or past the scale, to a MIDI note using floor division. With 7
// steps, degree −1 gives octave (−1 − 7 + 1)/7 = −1 and index 6, so root − 12 + scale[6]. Degree 9
// gives octave 1, index 2.
int Degree(const PieceStyle& s, int degree) {
    const int n = int(s.scale.size());
    int octave = degree >= 0 ? degree / n : (degree - n + 1) / n;
    int index = degree - octave * n;
    return s.rootMidi + octave * 12 + s.scale[size_t(index)];
}

struct Note {
    double start, length;
    float hz, velocity;
    int voice;  // 0 bass, 1 pad, 2 lead, 3 kick, 4 snare, 5 hat
};

std::vector<Note> Score(const PieceStyle& s, Rng& rng) {
    std::vector<Note> notes;
    // Beat and bar are in seconds. At 140 bpm a beat is about 0.429 s and a bar about 1.714 s.
    const double beat = 60.0 / s.bpm, bar = beat * 4;
    // A motif of eight steps reused with variations gives the tune its identity.
    std::vector<int> motif(8);
    for (int& m : motif) m = rng.Int(6) - 1;
    for (int b = 0; b < s.bars; ++b) {
        const int chord = s.progression[size_t(b) % s.progression.size()];
        const double t0 = b * bar;
        // The first four bars are the intro and the last two the outro. Bars 24–31, 56–63 and so
        // on (the fourth group of each 32) are a breakdown.
        const bool intro = b < 4, outro = b >= s.bars - 2, breakdown = (b / 8) % 4 == 3;
        // Bass: root on the beat, fifth on the off-beats when driving.
        for (int q = 0; q < 4; ++q) {
            // Four degrees above the chord root is its fifth. The bass sits two octaves down, and
            // the off-beat notes for high drive one octave down.
            int degree = (q == 2 && s.drive > 0.5f) ? chord + 4 : chord;
            notes.push_back(
                {t0 + q * beat, beat * 0.9, MidiHz(float(Degree(s, degree) - 24)), 0.9f, 0});
            if (s.drive > 0.6f)
                notes.push_back({t0 + (q + 0.5) * beat, beat * 0.4,
                                 MidiHz(float(Degree(s, chord) - 12)), 0.6f, 0});
        }
        // Pad: the triad held for the bar.
        for (int k = 0; k < 3; ++k)
            notes.push_back({t0, bar, MidiHz(float(Degree(s, chord + 2 * k))), 0.5f, 1});
        // Lead: motif transposed onto the chord, rests in the intro and breakdown.
        if (!intro && !outro && !(breakdown && s.drive < 0.5f)) {
            const int steps = s.drive > 0.5f ? 8 : 4;
            for (int i = 0; i < steps; ++i) {
                if (rng.Chance(0.22)) continue;
                // With 4 steps, i·8/steps picks every other motif entry. Adding b rotates the
                // motif each bar, and the fourth bar of each four is raised one degree. The + 7
                // below lifts it an octave for seven-note scales.
                int m = motif[size_t((i * 8 / steps + b) % 8)] + (b % 4 == 3 ? 1 : 0);
                double len = bar / steps;
                notes.push_back(
                    {t0 + i * len, len * 0.85, MidiHz(float(Degree(s, chord + m + 7))), 0.7f, 2});
            }
        }
        // Drums.
        if (intro && s.drive < 0.3f) continue;
        for (int q = 0; q < 4; ++q) {
            // Kick on beats 1 and 3, or on every beat when drive exceeds 0.7. Snare on beats 2 and
            // 4 except in breakdowns. Hats on every beat, and on the off-beats too when drive
            // exceeds 0.5.
            if (q % 2 == 0 || s.drive > 0.7f) notes.push_back({t0 + q * beat, 0.25, 0, 1.0f, 3});
            if (q % 2 == 1 && !breakdown) notes.push_back({t0 + q * beat, 0.2, 0, 0.8f, 4});
            for (int e = 0; e < (s.drive > 0.5f ? 2 : 1); ++e)
                notes.push_back({t0 + (q + e * 0.5) * beat, 0.05, 0, e ? 0.4f : 0.6f, 5});
        }
    }
    return notes;
}

// u is the time in seconds since the note began; index is the absolute sample index, used to seed
// the noise.
float Voice(const Note& n, const PieceStyle& s, double t, uint32_t index) {
    const float u = float(t - n.start);
    switch (n.voice) {
        case 0: {
            // Reaches full level in 5 ms, then decays as e^(−3u).
            float env = std::min(1.0f, u * 200) * std::exp(-u * 3.0f);
            return (Osc(n.hz * u, 1) * 0.5f + Osc(n.hz * u, 0) * 0.5f) * env;
        }
        case 1: {
            // Fades in over a third of a second and out over the last quarter-second of the held
            // length. The second oscillator is detuned by 0.3%.
            float env =
                std::min(1.0f, u * 3.0f) * std::min(1.0f, float(n.length - t + n.start) * 4.0f);
            return (Osc(n.hz * u, 3) + Osc(n.hz * 1.003f * u, 1) * 0.3f) * env * 0.35f;
        }
        case 2: {
            // A 5.5 Hz vibrato of ±0.4%, which grows in over the first third of a second.
            float vib = 1.0f + 0.004f * std::sin(6.2831853f * 5.5f * u) * std::min(1.0f, u * 3);
            float env = std::min(1.0f, u * 80) * std::exp(-u * (s.drive > 0.5f ? 4.0f : 1.5f));
            return Osc(n.hz * vib * u, s.leadShape) * env * 0.45f;
        }
        case 3: {
            // The pitch falls from 160 Hz toward 50 Hz within a few tens of milliseconds.
            float pitch = 50.0f + 110.0f * std::exp(-u * 30);
            return std::sin(6.2831853f * pitch * u) * std::exp(-u * 9.0f) * 1.2f;
        }
        case 4:
            return (HashNoise(index) * 0.8f + std::sin(6.2831853f * 190 * u) * 0.4f) *
                   std::exp(-u * 18.0f) * 0.7f;
        default: {
            // Subtracting the previous sample's noise keeps only the fast changes.
            float n1 = HashNoise(index), n0 = HashNoise(index - 1);
            return (n1 - n0) * std::exp(-u * 60.0f) * 0.35f;  // a high-passed tick
        }
    }
}

}  // namespace

double PieceSeconds(const PieceStyle& s) {
    // Four beats per bar plus 2 s of tail. For example, 52 bars at 140 bpm give about 89.1 + 2 =
    // 91.1 s.
    return s.bars * 4 * 60.0 / s.bpm + 2.0;
}

formats::Sound ComposePiece(const PieceStyle& s, uint64_t seed, double maxSeconds) {
    Rng rng(seed, s.file);
    const std::vector<Note> notes = Score(s, rng);
    double seconds = PieceSeconds(s);
    if (maxSeconds > 0) seconds = std::min(seconds, maxSeconds);
    formats::Sound out;
    out.rate = kSampleRate;
    out.samples.assign(size_t(seconds * kSampleRate), 0.0f);
    OnePole bassFilter{OnePole::Coefficient(s.race ? 700.0f : 450.0f)};
    OnePole leadFilter{OnePole::Coefficient(s.race ? 3500.0f : 2200.0f)};
    std::vector<float> bass(out.samples.size()), lead(out.samples.size());
    // Gains are indexed by voice. The three drum gains grow with drive, so calm pieces keep the
    // drums quiet.
    const float gains[6] = {
        0.5f, 0.35f, 0.4f, 0.6f * s.drive + 0.2f, 0.45f * s.drive + 0.1f, 0.5f * s.drive + 0.1f};
    for (const Note& n : notes) {
        const size_t first = size_t(n.start * kSampleRate);
        // The pad rings on for 0.3 s after its length and the others for 0.4 s. The release falls
        // linearly from 1 to 0 over that tail. The last sample is clamped to the buffer.
        const double tail = n.voice == 1 ? 0.3 : 0.4;
        const size_t last =
            std::min(out.samples.size(), size_t((n.start + n.length + tail) * kSampleRate));
        for (size_t i = first; i < last; ++i) {
            const double t = double(i) / kSampleRate;
            float release =
                t > n.start + n.length ? float(1.0 - (t - n.start - n.length) / tail) : 1.0f;
            float v = Voice(n, s, t, uint32_t(i)) * n.velocity * gains[n.voice] * release;
            if (n.voice == 0)
                bass[i] += v;
            else if (n.voice == 2)
                lead[i] += v;
            else
                out.samples[i] += v;
        }
    }
    // Runs once per sample, in order, because each filter carries its state from sample to sample.
    for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] += bassFilter.Run(bass[i]) * 1.6f + leadFilter.Run(lead[i]);
    // A short echo gives the mono mix some room.
    const size_t delay = size_t(60.0 / s.bpm * 0.75 * kSampleRate);
    for (size_t i = delay; i < out.samples.size(); ++i)
        out.samples[i] += out.samples[i - delay] * 0.22f;
    // Fade in and out, then normalise.
    const size_t fade = std::min(out.samples.size() / 4, size_t(1.5 * kSampleRate));
    for (size_t i = 0; i < fade; ++i) {
        float g = float(i) / float(fade);
        out.samples[i] *= std::min(1.0f, g * 4);
        out.samples[out.samples.size() - 1 - i] *= g;
    }
    Normalise(out.samples, 0.85f);
    return out;
}

}  // namespace content
