#pragma once
#include <cstdint>
#include <string>

namespace content {

// Deterministic generator (SplitMix64). Every kind of content draws from its own
// stream, named by a string, so adding content to one kind leaves the others alone.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    Rng(uint64_t seed, const std::string& stream) : state_(seed ^ Hash(stream)) { Next(); }

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // Uniform integer in [0, n).
    int Int(int n) { return n > 0 ? int(Next() % uint64_t(n)) : 0; }
    bool Chance(double p) { return Uniform() < p; }

    static uint64_t Hash(const std::string& s) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        return h;
    }

private:
    uint64_t state_;
};

}  // namespace content
