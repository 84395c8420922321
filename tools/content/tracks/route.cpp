/*
 * Builds and queries the closed centre line of a track. DesignRoute draws a random loop as a
 * circle whose radius is modulated by cosine harmonics and resamples it evenly. It measures
 * curvature and keeps the loop only if it fits the square, bends no tighter than kMinTurnRadius
 * and keeps distant parts apart. It then picks the straightest stretch as the start, turns the
 * loop onto an axis there and spaces waypoints from it. GradeRoute must come after, since it reads
 * the start and curvature to level the start straight and place crests. The other functions query
 * a finished route, and Wrap makes every index run round the loop.
 */
#include "tracks/route.h"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStep = 2.0f;            // centre-line sample spacing
constexpr float kMinTurnRadius = 30.0f;  // tighter bends stall the opponents
constexpr float kStartHalf = 50.0f;      // the start straight reaches this far either side
constexpr float kMinSeparation = 80.0f;  // distinct parts of the loop keep apart

// Index modulo n that also wraps negatives: Wrap(-3, 10) is 7, Wrap(12, 10) is 2.
size_t Wrap(long i, size_t n) {
    long m = long(n);
    return size_t(((i % m) + m) % m);
}

// Resamples a closed polyline evenly by arc length.
std::vector<P2> Resample(const std::vector<P2>& dense, float step, float* length) {
    // acc[i] is the arc length up to dense[i]; the extra last entry includes the closing segment
    // back to dense[0], so acc.back() is the loop's full length.
    std::vector<float> acc(dense.size() + 1, 0.0f);
    for (size_t i = 0; i < dense.size(); ++i) {
        const P2& a = dense[i];
        const P2& b = dense[(i + 1) % dense.size()];
        acc[i + 1] = acc[i] + std::hypot(b.x - a.x, b.z - a.z);
    }
    const float total = acc.back();
    // Spacing is adjusted so a whole number of samples fits: a length of 1000.8 with step 2 gives
    // 500 samples 2.0016 apart, the last falling just before the first. At least 3 samples are
    // kept.
    const int count = std::max(3, int(std::lround(total / step)));
    const float actual = total / float(count);
    std::vector<P2> out;
    out.reserve(size_t(count));
    size_t seg = 0;
    for (int i = 0; i < count; ++i) {
        const float s = float(i) * actual;
        while (seg + 1 < dense.size() && acc[seg + 1] < s) ++seg;
        const P2& a = dense[seg];
        const P2& b = dense[(seg + 1) % dense.size()];
        const float len = acc[seg + 1] - acc[seg];
        const float t = len > 0 ? (s - acc[seg]) / len : 0.0f;
        out.push_back({a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t});
    }
    *length = total;
    return out;
}

// Turning rate per unit length: the heading change between the chord from k samples back and the
// chord to k samples ahead, divided by k·step. On a circle of radius 30 with step 2 the heading
// turns about 8/30 rad, giving about 1/30. Positive values turn counterclockwise in x–z.
std::vector<float> Curvature(const std::vector<P2>& p, float step) {
    const int k = 4;  // over 2 * k * step units
    std::vector<float> out(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        const P2& a = p[Wrap(long(i) - k, p.size())];
        const P2& b = p[i];
        const P2& c = p[Wrap(long(i) + k, p.size())];
        float h0 = std::atan2(b.z - a.z, b.x - a.x), h1 = std::atan2(c.z - b.z, c.x - b.x);
        float turn = h1 - h0;
        while (turn > kPi) turn -= 2 * kPi;
        while (turn < -kPi) turn += 2 * kPi;
        out[i] = turn / (float(k) * step);
    }
    return out;
}

// Rejects a loop that leaves the square of ±halfExtent or has any bend tighter than
// kMinTurnRadius. It also rejects one where two samples at least 2·kMinSeparation apart along the
// loop, both ways round, come within kMinSeparation of each other on the ground.
bool Acceptable(const Route& r, float halfExtent) {
    for (const P2& p : r.points)
        if (std::fabs(p.x) > halfExtent || std::fabs(p.z) > halfExtent) return false;
    for (float c : r.curvature)
        if (std::fabs(c) > 1.0f / kMinTurnRadius) return false;
    // Parts of the loop that are far apart along it must be far apart on the ground.
    const size_t n = r.points.size();
    // With step 2 this is 80 samples; the j bounds keep both the forward gap j − i and the gap the
    // other way round, n − (j − i), at or above it. Every second sample is checked on both sides.
    const long apart = long(2.0f * kMinSeparation / r.step);
    for (size_t i = 0; i < n; i += 2)
        for (size_t j = i + size_t(apart); j + size_t(apart) < n + i && j < n; j += 2) {
            const float d =
                std::hypot(r.points[i].x - r.points[j].x, r.points[i].z - r.points[j].z);
            if (d < kMinSeparation) return false;
        }
    return true;
}

// The straightest stretch of the loop, for the start line; -1 when none is straight enough.
int FindStart(const Route& r) {
    // For each sample, the sharpest curvature within kStartHalf either side is found. The sample
    // whose worst value is smallest wins, and that value must be below 1/250, a radius of 250.
    // Ties keep the earliest sample.
    const long half = long(kStartHalf / r.step);
    int best = -1;
    float bestCurve = 1.0f / 250.0f;
    for (size_t i = 0; i < r.points.size(); ++i) {
        float worst = 0;
        for (long k = -half; k <= half; ++k)
            worst = std::max(worst, std::fabs(r.curvature[Wrap(long(i) + k, r.points.size())]));
        if (worst < bestCurve) {
            bestCurve = worst;
            best = int(i);
        }
    }
    return best;
}

// Hermite ease from 0 at e0 to 1 at e1, flat at both ends; e0 must differ from e1.
float SmoothStep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Turns the loop so its start straight runs along a world axis, and makes the
// straight exact: the race turns the start arch by the heading + 90 degrees in
// the left-handed sense, which lays it across the road only on such headings.
void AlignStart(Route& r) {
    const size_t n = r.points.size();
    // The heading is measured over a chord 20 units either side of the start rather than between
    // neighbouring samples.
    const long reach = long(20.0f / r.step);
    const P2 a = r.points[Wrap(long(r.start) - reach, n)],
             b = r.points[Wrap(long(r.start) + reach, n)];
    const float heading = std::atan2(b.z - a.z, b.x - a.x);
    const float quarter = kPi / 2;
    // Rotation to the nearest multiple of 90 degrees: a heading of 80 degrees gives a turn of +10.
    // The whole loop turns about the origin, which can push it out of the square; DesignRoute
    // checks it with Acceptable a second time for that reason.
    const float turn = std::round(heading / quarter) * quarter - heading;
    const float c = std::cos(turn), s = std::sin(turn);
    for (P2& p : r.points) p = {p.x * c - p.z * s, p.x * s + p.z * c};
    const P2 o = r.points[size_t(r.start)];
    const P2 dir{std::cos(heading + turn), std::sin(heading + turn)};
    // Samples within kStartHalf of the start move fully onto the exact line through it along dir.
    // The weight then fades to 0 over the next 30 units, so the straight joins the old curve
    // smoothly. Curvature is recomputed after the move.
    const long half = long((kStartHalf + 30.0f) / r.step);
    for (long k = -half; k <= half; ++k) {
        P2& p = r.points[Wrap(long(r.start) + k, n)];
        const float along = float(k) * r.step;
        const float w = 1.0f - SmoothStep(kStartHalf, kStartHalf + 30.0f, std::fabs(along));
        p = {p.x + (o.x + dir.x * along - p.x) * w, p.z + (o.z + dir.z * along - p.z) * w};
    }
    r.curvature = Curvature(r.points, r.step);
}

}  // namespace

// Degrees counterclockwise from +x in the x–z plane, within 0..360: (1, 1) gives 45, (−1, 0) gives
// 180, and (1, −1) gives −45 + 360 = 315. A zero vector gives 0.
float DirectionAngle(float fromX, float fromZ, float toX, float toZ) {
    const float dx = toX - fromX, dz = toZ - fromZ;
    if (dx == 0 && dz == 0) return 0;
    if (dx == 0) return dz > 0 ? 90.0f : 270.0f;
    float a = std::atan(dz / dx) * 180.0f / kPi;
    if (dx < 0) a += 180.0f;
    if (dx > 0 && dz < 0) a += 360.0f;
    return a;
}

// Makes up to 400 random tries; if none passes, the default-constructed best, with no samples, is
// returned.
Route DesignRoute(const TrackDesign& design, Rng& rng, float halfExtent) {
    Route best;
    for (int attempt = 0; attempt < 400; ++attempt) {
        constexpr int kMostHarmonics = 8;
        const int top = std::clamp(design.harmonics, 2, kMostHarmonics);
        float amp[kMostHarmonics + 1] = {}, phase[kMostHarmonics + 1] = {};
        // Later attempts calm the bends down and draw the loop in, so every
        // design finds a loop that fits.
        const float calm = 1.0f - 0.6f * float(attempt) / 400.0f;
        for (int k = 2; k <= top; ++k) {
            // Harmonic k of the radius has an amplitude falling as 1/(k−1), so higher harmonics
            // add only small wiggles. calm scales it from 1 down toward 0.4 by the last attempt.
            amp[k] = design.wiggle * calm * float(rng.Range(0.3, 1.0)) / float(k - 1);
            phase[k] = float(rng.Range(0, 2 * kPi));
        }
        // The base radius shrinks with the attempt count too, toward 70% at the end, so later
        // loops fit the square more easily.
        const float radius =
            design.radius * float(rng.Range(0.92, 1.05)) * (1.0f - 0.3f * float(attempt) / 400.0f);
        std::vector<P2> dense;
        const int n = 6000;
        for (int i = 0; i < n; ++i) {
            const float t = 2 * kPi * float(i) / float(n);
            float r = 1;
            for (int k = 2; k <= top; ++k) r += amp[k] * std::cos(float(k) * t + phase[k]);
            r *= radius;
            // aspect stretches x and squashes z by the same factor, making the loop oval.
            dense.push_back({r * std::cos(t) * design.aspect, r * std::sin(t) / design.aspect});
        }
        Route route;
        route.points = Resample(dense, kStep, &route.length);
        // The exact spacing after resampling, which can differ slightly from kStep.
        route.step = route.length / float(route.points.size());
        route.curvature = Curvature(route.points, route.step);
        if (!Acceptable(route, halfExtent)) continue;
        route.start = FindStart(route);
        if (route.start < 0) continue;
        AlignStart(route);
        if (!Acceptable(route, halfExtent)) continue;
        route.height.assign(route.points.size(), 0.0f);
        // Waypoints evenly along the loop, the last one on the start line.
        const int count = std::clamp(int(std::lround(route.length / design.spacing)), 20, 60);
        const size_t samples = route.points.size();
        for (int i = 1; i <= count; ++i) {
            const float s = float(i) * route.length / float(count);
            route.waypoints.push_back(
                int(Wrap(long(route.start) + std::lround(s / route.step), samples)));
        }
        return route;
    }
    return best;
}

// The steps run in a fixed order: smoothing first, then levelling the start, then the grade limit,
// which leaves the fixed start samples alone, and crests last.
void GradeRoute(const TrackDesign& design, Rng& rng,
                const std::function<float(float, float)>& natural, Route& route) {
    const size_t n = route.points.size();
    std::vector<float> h(n);
    for (size_t i = 0; i < n; ++i) h[i] = natural(route.points[i].x, route.points[i].z);
    // Smooth twice over about 60 units either side.
    const long window = long(60.0f / route.step);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<float> s(n);
        for (size_t i = 0; i < n; ++i) {
            float sum = 0;
            for (long k = -window; k <= window; ++k) sum += h[Wrap(long(i) + k, n)];
            s[i] = sum / float(2 * window + 1);
        }
        h = s;
    }
    // The start straight is level.
    const long half = long(kStartHalf / route.step), ramp = long(40.0f / route.step);
    const float level = h[size_t(route.start)];
    std::vector<bool> fixed(n, false);
    // Within half, the start samples take the start height outright and are marked fixed; over the
    // next 40 units the weight eases to 0.
    for (long k = -half - ramp; k <= half + ramp; ++k) {
        const size_t i = Wrap(long(route.start) + k, n);
        const float w = 1.0f - SmoothStep(float(half), float(half + ramp), float(std::labs(k)));
        h[i] = level * w + h[i] * (1 - w);
        if (std::labs(k) <= half) fixed[i] = true;
    }
    // Limit the grade, going round the loop both ways until it holds.
    const float rise = 0.12f * route.step;
    for (int pass = 0; pass < 8; ++pass) {
        for (size_t k = 1; k <= n; ++k) {
            size_t i = Wrap(long(route.start) + long(k), n), p = Wrap(long(i) - 1, n);
            if (!fixed[i]) h[i] = std::clamp(h[i], h[p] - rise, h[p] + rise);
        }
        for (size_t k = 1; k <= n; ++k) {
            size_t i = Wrap(long(route.start) - long(k), n), p = Wrap(long(i) + 1, n);
            if (!fixed[i]) h[i] = std::clamp(h[i], h[p] - rise, h[p] + rise);
        }
    }
    // Crests on the straighter stretches, well away from the start and each other.
    const long crestHalf = long(20.0f / route.step);
    std::vector<int> candidates;
    for (size_t i = 0; i < n; ++i) {
        // Distance from the start in samples, the shorter way round the loop.
        const long fromStart = std::min<long>(std::labs(long(i) - route.start),
                                              long(n) - std::labs(long(i) - route.start));
        if (float(fromStart) * route.step < 140.0f) continue;
        bool straight = true;
        // A candidate needs curvature below 1/140 over twice the crest half-length, 40 units,
        // either side.
        for (long k = -crestHalf * 2; k <= crestHalf * 2 && straight; ++k)
            straight = std::fabs(route.curvature[Wrap(long(i) + k, n)]) < 1.0f / 140.0f;
        if (straight) candidates.push_back(int(i));
    }
    for (int c = 0; c < design.crests && !candidates.empty(); ++c) {
        // Each crest is a raised-cosine bump of 2.2–3 units over ±20 units, peaking at the chosen
        // sample. Candidates within 200 units of it are then dropped so crests keep apart, and
        // fewer crests than asked are placed once candidates run out.
        const int at = candidates[size_t(rng.Int(int(candidates.size())))];
        const float height = float(rng.Range(2.2, 3.0));
        for (long k = -crestHalf; k <= crestHalf; ++k) {
            const float u = float(k + crestHalf) / float(2 * crestHalf);
            h[Wrap(at + k, n)] += height * 0.5f * (1 - std::cos(2 * kPi * u));
        }
        route.crestSamples.push_back(at);
        std::vector<int> rest;
        for (int s : candidates) {
            long d = std::labs(long(s) - at);
            d = std::min(d, long(n) - d);
            if (float(d) * route.step > 200.0f) rest.push_back(s);
        }
        candidates = rest;
    }
    route.height = h;
}

// Runs a coarse search over every fourth sample, then refines over the four samples either side of
// the best. Distances stay squared until the result, and distance may be null.
int NearestSample(const Route& route, float x, float z, float* distance) {
    const size_t n = route.points.size();
    size_t best = 0;
    float bestD = 1e30f;
    for (size_t i = 0; i < n; i += 4) {
        const float d = (route.points[i].x - x) * (route.points[i].x - x) +
                        (route.points[i].z - z) * (route.points[i].z - z);
        if (d < bestD) bestD = d, best = i;
    }
    const size_t coarse = best;
    for (long k = -4; k <= 4; ++k) {
        const size_t i = Wrap(long(coarse) + k, n);
        const float d = (route.points[i].x - x) * (route.points[i].x - x) +
                        (route.points[i].z - z) * (route.points[i].z - z);
        if (d < bestD) bestD = d, best = i;
    }
    if (distance) *distance = std::sqrt(bestD);
    return int(best);
}

std::vector<int> DirectionWaypoints(const Route& route, bool backward) {
    // Forward waypoints already end on the start line.
    if (!backward) return route.waypoints;
    // Reversed, keeping the start line last.
    std::vector<int> out;
    const size_t n = route.waypoints.size();
    // Forward [a, b, c, S] becomes [c, b, a, S].
    for (size_t i = 0; i + 1 < n; ++i) out.push_back(route.waypoints[n - 2 - i]);
    out.push_back(route.waypoints.back());
    return out;
}

float SpeedLimitAt(const Route& route, int sample) {
    // The sharpest bend within 20 units either side decides.
    const long reach = long(20.0f / route.step);
    float worst = 0;
    for (long k = -reach; k <= reach; ++k)
        worst = std::max(worst,
                         std::fabs(route.curvature[Wrap(long(sample) + k, route.points.size())]));
    if (worst < 1.0f / 90.0f) return -1.0f;
    const float radius = 1.0f / worst;
    return std::round(std::clamp(3.0f + radius * 0.075f, 5.0f, 10.0f) * 10.0f) / 10.0f;
}

}  // namespace content
