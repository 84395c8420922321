/*
 * Plane geometry in x and z, with heights ignored, that the progress and opponent code use. Cars
 * are projected onto the line of a waypoint segment, the foot is tested against the segment's
 * bounding box, and horizontal distances are measured.
 */
#include "track/path.h"

#include <cmath>

void FootOnSegmentLine(const Waypoint& a, const Waypoint& b, float x, float z, float* fx,
                       float* fz) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float lengthSq = dx * dx + dz * dz;
    // A zero-length segment has no direction, so its foot is A itself.
    if (lengthSq <= 0.0f) {
        *fx = a.x;
        *fz = a.z;
        return;
    }
    // The projection without a slope, so vertical and horizontal segments work alike.
    const float t = ((x - a.x) * dx + (z - a.z) * dz) / lengthSq;
    *fx = a.x + t * dx;
    *fz = a.z + t * dz;
}

bool InSegmentBox(const Waypoint& a, const Waypoint& b, float x, float z) {
    const float minX = std::fmin(a.x, b.x), maxX = std::fmax(a.x, b.x);
    const float minZ = std::fmin(a.z, b.z), maxZ = std::fmax(a.z, b.z);
    return minX < x && x < maxX && minZ < z && z < maxZ;
}

float HorizontalDistance(float ax, float az, float bx, float bz) {
    const float dx = bx - ax;
    const float dz = bz - az;
    return std::sqrt(dx * dx + dz * dz);
}
