#pragma once
// The track's closed waypoint path and the plane geometry every race part
// measures against it. Indices wrap: after the last waypoint comes waypoint 0.

#include "vehicle/race_car.h"

// The scene record allows at most this many waypoints (a 16-bit count).
constexpr int kMaxWaypoints = 65535;

inline int WrapWaypoint(int index, int count) {
    if (count <= 0) return 0;
    index %= count;
    return index < 0 ? index + count : index;
}

// Foot of the perpendicular from (x, z) onto the line through A and B in the
// horizontal plane; A itself when the two coincide.
void FootOnSegmentLine(const Waypoint& a, const Waypoint& b, float x, float z, float* fx,
                       float* fz);

// Strictly inside the x-z rectangle spanned by A and B: a segment whose ends
// share their x or z has an empty box.
bool InSegmentBox(const Waypoint& a, const Waypoint& b, float x, float z);

float HorizontalDistance(float ax, float az, float bx, float bz);
