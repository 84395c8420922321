/*
 * Renders a still preview of the race from a chase camera, entirely in software. RenderChaseView
 * picks a focus sample on the route and puts the camera behind and 40 degrees above it. It fills a
 * sky gradient row by row, then draws the terrain cells, the scenery within 240 units of the
 * focus, and each chase car. All triangles go through Project and Fill, which share one depth
 * buffer of 1/z, so the nearer surface wins whatever the drawing order. Each ground pixel's colour
 * comes from the corner textures of its terrain cell, the road painted where RoadField finds the
 * centre line near, and the light map. Textures and meshes are fetched by name through the
 * caller's lookups.
 */
#include "preview/chase_view.h"

#include <algorithm>
#include <cmath>

#include "pictures/painter.h"

namespace content {
namespace {

constexpr float kPi = 3.14159265f;

struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(V3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Unit(V3 a) {
    const float l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}

// The race's camera: a left-handed look-at, 54 by 44 degrees.
struct Camera {
    // The eye position and an orthonormal basis; fx and fy are the focal lengths in pixels, and w
    // and h the image size.
    V3 eye, right, up, forward;
    float fx = 1, fy = 1;
    int w = 1, h = 1;
};

// A projected corner: screen position, 1/z and its attributes divided by z
// (texture u, v, world x, world z, light), for perspective-correct filling.
struct Corner {
    float sx = 0, sy = 0, iz = 0;
    float a[5] = {};
};

// Returns false for points less than one unit in front of the eye. Callers then drop the whole
// triangle instead of clipping it.
bool Project(const Camera& cam, V3 p, const float attr[5], Corner* out) {
    const V3 d = p - cam.eye;
    const float z = Dot(d, cam.forward);
    if (z < 1.0f) return false;
    out->iz = 1 / z;
    // Screen x grows to the right and y grows downward, so the up component is subtracted.
    out->sx = float(cam.w) / 2 + Dot(d, cam.right) * cam.fx * out->iz;
    out->sy = float(cam.h) / 2 - Dot(d, cam.up) * cam.fy * out->iz;
    // Attributes are stored divided by z so Fill can interpolate them linearly on screen.
    for (int k = 0; k < 5; ++k) out->a[k] = attr[k] * out->iz;
    return true;
}

template <class Shade>
void Fill(formats::Image& img, std::vector<float>& depth, const Corner c[3], Shade&& shade) {
    // Twice the signed screen area. Dividing the edge functions by it makes the weights positive
    // inside either winding, so no triangle is culled by facing.
    const float area =
        (c[1].sx - c[0].sx) * (c[2].sy - c[0].sy) - (c[2].sx - c[0].sx) * (c[1].sy - c[0].sy);
    // Degenerate triangles are skipped, which also avoids dividing by zero.
    if (std::fabs(area) < 1e-6f) return;
    // The bounding box is clamped to the image, so off-screen parts cost nothing.
    const int x0 = std::max(0, int(std::floor(std::min({c[0].sx, c[1].sx, c[2].sx}))));
    const int x1 = std::min(img.width - 1, int(std::ceil(std::max({c[0].sx, c[1].sx, c[2].sx}))));
    const int y0 = std::max(0, int(std::floor(std::min({c[0].sy, c[1].sy, c[2].sy}))));
    const int y1 = std::min(img.height - 1, int(std::ceil(std::max({c[0].sy, c[1].sy, c[2].sy}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float w0 =
                ((c[1].sx - px) * (c[2].sy - py) - (c[2].sx - px) * (c[1].sy - py)) / area;
            const float w1 =
                ((c[2].sx - px) * (c[0].sy - py) - (c[0].sx - px) * (c[2].sy - py)) / area;
            const float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            // 1/z is linear in screen space, so the weights interpolate it directly.
            const float iz = w0 * c[0].iz + w1 * c[1].iz + w2 * c[2].iz;
            float& d = depth[size_t(y) * size_t(img.width) + size_t(x)];
            // A larger 1/z is nearer. The buffer starts at 0, so the first surface at a pixel
            // always passes.
            if (iz <= d) continue;
            float attr[5];
            for (int k = 0; k < 5; ++k)
                attr[k] = (w0 * c[0].a[k] + w1 * c[1].a[k] + w2 * c[2].a[k]) / iz;
            const uint32_t colour = shade(attr);
            // Pixels whose alpha is below 128 write neither colour nor depth, so whatever lies
            // behind them shows through cut-out texels.
            if ((colour >> 24) < 128) continue;
            d = iz;
            img.Set(x, y, colour | 0xFF000000u);
        }
}

uint32_t Texel(const formats::Image* tex, float u, float v) {
    if (!tex || tex->Empty()) return 0xFFC0C0C0u;
    u -= std::floor(u);
    v -= std::floor(v);
    const int x = std::min(tex->width - 1, int(u * float(tex->width)));
    const int y = std::min(tex->height - 1, int(v * float(tex->height)));
    return tex->Get(x, y);
}

uint32_t Blend(uint32_t a, uint32_t b, float t) {
    return Mix(a, b, std::clamp(t, 0.0f, 1.0f)) | 0xFF000000u;
}

// Distance to the road's centre line and the length along it, on a grid round
// the camera's focus, for painting the road over the ground.
class RoadField {
public:
    // A grid of 0.5 unit cells over a square of side 2 × half centred on (cx, cz); half = 260
    // gives 1040 cells a side. Every route point within half + reach of the centre stamps its
    // distance onto the cells within reach of it, and each cell keeps the nearest point's index.
    RoadField(const Route& route, float cx, float cz, float half, float reach)
        : route_(route), cx_(cx), cz_(cz), half_(half), n_(int(2 * half / kCell)) {
        dist_.assign(size_t(n_) * size_t(n_), 1e30f);
        nearest_.assign(dist_.size(), 0);
        const int r = int(std::ceil(reach / kCell));
        for (size_t i = 0; i < route.points.size(); ++i) {
            const P2 p = route.points[i];
            if (std::fabs(p.x - cx) > half + reach || std::fabs(p.z - cz) > half + reach) continue;
            const int gi = int((p.x - (cx - half)) / kCell), gj = int((p.z - (cz - half)) / kCell);
            for (int j = gj - r; j <= gj + r; ++j)
                for (int k = gi - r; k <= gi + r; ++k) {
                    if (k < 0 || j < 0 || k >= n_ || j >= n_) continue;
                    const float x = cx - half + (float(k) + 0.5f) * kCell,
                                z = cz - half + (float(j) + 0.5f) * kCell;
                    const float d = std::hypot(x - p.x, z - p.z);
                    const size_t at = size_t(j) * size_t(n_) + size_t(k);
                    // A later point replaces the stored one only when strictly nearer, so ties
                    // keep the earlier point.
                    if (d < dist_[at]) dist_[at] = d, nearest_[at] = int(i);
                }
        }
    }
    // Exact distance and length along, from the nearest sample's two legs.
    bool At(float x, float z, float* dist, float* along) const {
        const int k = int((x - (cx_ - half_)) / kCell), j = int((z - (cz_ - half_)) / kCell);
        if (k < 0 || j < 0 || k >= n_ || j >= n_) return false;
        const size_t at = size_t(j) * size_t(n_) + size_t(k);
        // Cells no route point reached still hold 1e30, so they report no road.
        if (dist_[at] > 1e29f) return false;
        const size_t n = route_.points.size(), i = size_t(nearest_[at]);
        *dist = 1e30f;
        // Checks the leg into sample i and the leg out of it; the indices wrap modulo n, so the
        // route is treated as a closed loop.
        for (size_t from : {(i + n - 1) % n, i}) {
            const P2 a = route_.points[from], b = route_.points[(from + 1) % n];
            const float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
            const float t =
                len2 > 0 ? std::clamp(((x - a.x) * dx + (z - a.z) * dz) / len2, 0.0f, 1.0f) : 0;
            const float d = std::hypot(a.x + dx * t - x, a.z + dz * t - z);
            // Length along is (leg index + t) × step: from 10, t 0.5 and step 2 give 21.
            if (d < *dist) *dist = d, *along = (float(from) + t) * route_.step;
        }
        return true;
    }

private:
    static constexpr float kCell = 0.5f;
    // Held by reference, so the Route must outlive the field.
    const Route& route_;
    float cx_, cz_, half_;
    int n_;
    std::vector<float> dist_;
    std::vector<int> nearest_;
};

// One mesh to draw: at is where its bounding box centre goes, height the height it is scaled to,
// and c and s the yaw rotation.
struct MeshPlacement {
    const formats::EmdFile* mesh;
    V3 at;         // where the mesh's box centre goes
    float height;  // drawn height
    float c, s;    // x' = x c + z s, z' = -x s + z c
};

void DrawMesh(formats::Image& img, std::vector<float>& depth, const Camera& cam,
              const MeshPlacement& m, const TextureLookup& textures, V3 sun) {
    // The bounding box covers the vertices of every object in the mesh.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const auto& o : m.mesh->objects)
        for (const auto& v : o.vertices)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v.position[size_t(a)]);
                hi[a] = std::max(hi[a], v.position[size_t(a)]);
            }
    // Meshes with no vertices or no height are skipped; this also keeps the scale below finite.
    if (hi[1] <= lo[1]) return;
    // A uniform scale that makes the box exactly height tall: a 2 unit mesh drawn 6 tall gets k =
    // 3.
    const float k = m.height / (hi[1] - lo[1]);
    const V3 centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    // Recentres a vertex on the box centre, turns it about the vertical axis, scales it and moves
    // it to at.
    auto place = [&](const std::array<float, 3>& p) {
        const V3 d = V3{p[0], p[1], p[2]} - centre;
        return V3{m.at.x + (d.x * m.c + d.z * m.s) * k, m.at.y + d.y * k,
                  m.at.z + (-d.x * m.s + d.z * m.c) * k};
    };
    for (const auto& o : m.mesh->objects)
        for (const auto& g : o.groups) {
            // A material index out of range leaves no texture, so Texel paints the group grey.
            const formats::EmdMaterial* mat =
                g.material >= 0 && size_t(g.material) < m.mesh->materials.size()
                    ? &m.mesh->materials[size_t(g.material)]
                    : nullptr;
            const formats::Image* tex =
                mat && !mat->texture1.empty() ? textures(mat->texture1) : nullptr;
            for (size_t f = 0; f < g.corners.size(); ++f) {
                Corner c[3];
                bool visible = true;
                for (int q = 0; q < 3 && visible; ++q) {
                    const auto& vx = o.vertices[size_t(g.corners[f][size_t(q)])];
                    float attr[5] = {};
                    // UVs come only from the first channel, and only when both the vertex and the
                    // group have them; otherwise they stay at 0, 0.
                    if (!vx.channels.empty() && !g.uvCorners.empty()) {
                        const auto& uv = vx.channels[0][size_t(g.uvCorners[0][f][size_t(q)])];
                        attr[0] = uv[0], attr[1] = uv[1];
                    }
                    const auto& n = vx.normals[size_t(g.normalCorners[f][size_t(q)])];
                    // Normals turn by the same yaw but are not scaled.
                    const V3 turned{n[0] * m.c + n[2] * m.s, n[1], -n[0] * m.s + n[2] * m.c};
                    // Light is 0.5 plus up to 0.6 where the normal faces the sun, so from 0.5 to
                    // 1.1.
                    attr[4] = 0.5f + 0.6f * std::max(0.0f, Dot(turned, sun));
                    // The loop stops at the first corner that fails to project, and the triangle
                    // is skipped.
                    visible = Project(cam, place(vx.position), attr, &c[q]);
                }
                if (!visible) continue;
                Fill(img, depth, c, [&](const float* a) {
                    const uint32_t t = Texel(tex, a[0], a[1]);
                    // The texel's own alpha is kept so Fill's alpha test can cut out transparent
                    // parts.
                    return (t & 0xFF000000u) | (Shade(t, a[4]) & 0x00FFFFFFu);
                });
            }
        }
}

}  // namespace

formats::Image RenderChaseView(const Track& track, const formats::Image& lightMap,
                               const TextureLookup& textures, const MeshLookup& meshes,
                               const ChaseView& view, uint32_t skyTop, uint32_t skyHorizon,
                               int width, int height) {
    const Route& route = track.route;
    const Heightfield& g = track.ground;
    const size_t n = route.points.size();
    // Turns a distance in units into a route sample index counted from view.sample, negated when
    // looking backward and wrapped into 0 to n - 1. With n = 100, sample 5 and k = -8, (-3 % 100 +
    // 100) % 100 gives 97.
    auto along = [&](float units) {
        const long k = std::lround(units / route.step) * (view.backward ? -1 : 1);
        return size_t(((long(view.sample) + k) % long(n) + long(n)) % long(n));
    };
    auto heading = [&](size_t i) {
        // The direction from two samples behind to two ahead, flattened onto the ground, smooths
        // the heading; it is reversed when the view looks backward.
        const P2 a = route.points[(i + n - 2) % n], b = route.points[(i + 2) % n];
        const V3 d = Unit({b.x - a.x, 0, b.z - a.z});
        return view.backward ? d * -1 : d;
    };
    const size_t focus = along(0);
    const P2 fp = route.points[focus];
    // The camera aims one unit above the ground at the focus sample.
    const V3 target{fp.x, g.HeightAt(fp.x, fp.z) + 1.0f, fp.z};
    V3 back = heading(focus) * -1.0f;
    const float off = view.yawOffset * kPi / 180;
    // The backward direction is turned by yawOffset degrees about the vertical axis.
    back = {back.x * std::cos(off) - back.z * std::sin(off), 0,
            back.x * std::sin(off) + back.z * std::cos(off)};
    const float pitch = 40 * kPi / 180;
    Camera cam;
    // The eye sits view.distance from the target at a 40 degree pitch: for a distance of 10, 7.66
    // back and 6.43 up.
    cam.eye = target + back * (view.distance * std::cos(pitch)) +
              V3{0, view.distance * std::sin(pitch), 0};
    cam.forward = Unit(target - cam.eye);
    // right is up × forward, then up is rebuilt from forward and right so the basis is
    // orthonormal.
    cam.right = Unit(Cross({0, 1, 0}, cam.forward));
    cam.up = Cross(cam.forward, cam.right);
    cam.w = width, cam.h = height;
    // Half-angles of 27 and 22 degrees give the 54 by 44 degree view.
    cam.fx = float(width) / 2 / std::tan(27 * kPi / 180);
    cam.fy = float(height) / 2 / std::tan(22 * kPi / 180);

    formats::Image img(width, height);
    for (int y = 0; y < height; ++y) {
        // Each row of sky takes its colour from the elevation of the ray through its centre:
        // horizon colour at 0 degrees, skyTop at 50 degrees and above, and horizon colour below
        // the horizon because of the clamp.
        const V3 ray = cam.forward + cam.up * ((float(height) / 2 - float(y) - 0.5f) / cam.fy);
        const float elevation = std::atan2(ray.y, std::hypot(ray.x, ray.z));
        const uint32_t c = Blend(skyHorizon, skyTop, elevation / (50 * kPi / 180));
        for (int x = 0; x < width; ++x) img.Set(x, y, c);
    }
    std::vector<float> depth(size_t(width) * size_t(height), 0.0f);

    // Ground: the cells round the focus, textured as the game tiles them (half a
    // picture per grid step, blended between the corners' textures), lit by the
    // light map, with the road painted over.
    const float reach = 240;
    // Terrain texture numbers count from 1, so entry t - 1 belongs to number t, and 0 means no
    // texture.
    std::vector<const formats::Image*> ground;
    for (const std::string& name : track.set.textures) ground.push_back(textures(name));
    const formats::Image* road = textures(track.set.road);
    // The road field reaches 20 units past the drawn ground, and each point stamps cells up to 2
    // units past the road's half width.
    const RoadField field(route, target.x, target.z, reach + 20, track.roadHalfWidth + 2);
    const float hw = track.roadHalfWidth;
    auto groundColour = [&](float x, float z) {
        // col and row are fractional grid coordinates; row grows as z falls.
        const float col = (x + g.width / 2) / g.CellX(), row = (g.depth / 2 - z) / g.CellZ();
        // Clamping to cols - 2 and rows - 2 keeps the +1 corners inside the grid.
        const int c0 = std::clamp(int(col), 0, g.cols - 2),
                  r0 = std::clamp(int(row), 0, g.rows - 2);
        const float fx = std::clamp(col - float(c0), 0.0f, 1.0f),
                    fz = std::clamp(row - float(r0), 0.0f, 1.0f);
        // Half a picture per cell, with the axes swapped: u follows -row and v follows col.
        const float tu = -row * 0.5f, tv = col * 0.5f;
        float sum[3] = {};
        // Bilinear weights of the four corners; q / 2 picks the row and q % 2 the column.
        const float weights[4] = {(1 - fx) * (1 - fz), fx * (1 - fz), (1 - fx) * fz, fx * fz};
        for (int q = 0; q < 4; ++q) {
            const int t = g.tex[size_t(r0 + q / 2) * size_t(g.cols) + size_t(c0 + q % 2)];
            const formats::Image* tex =
                t >= 1 && size_t(t) <= ground.size() ? ground[size_t(t - 1)] : nullptr;
            const uint32_t texel = Texel(tex, tu, tv);
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += weights[q] * float((texel >> (16 - 8 * ch)) & 255);
        }
        uint32_t colour = Argb(255, int(sum[0]), int(sum[1]), int(sum[2]));
        float dist = 0, run = 0;
        if (road && field.At(x, z, &dist, &run) && dist < hw) {
            // One road picture per 18 units of length. dist has no sign, so v runs from 0.5 at the
            // centre to 1 at the edge on both sides.
            const uint32_t r = Texel(road, run / 18.0f, 0.5f + 0.5f * dist / hw);
            // The road texel's alpha sets how much road covers the ground.
            colour = Blend(colour, r, float(r >> 24) / 255.0f);
        }
        // The light map, filtered as the card filters it.
        const float lx = std::clamp(col / float(g.cols) * float(lightMap.width) - 0.5f, 0.0f,
                                    float(lightMap.width - 2)),
                    ly = std::clamp(row / float(g.rows) * float(lightMap.height) - 0.5f, 0.0f,
                                    float(lightMap.height - 2));
        const int ix = int(lx), iy = int(ly);
        const float ax = lx - float(ix), ay = ly - float(iy);
        const float light = (float(lightMap.At(ix, iy)[0]) * (1 - ax) * (1 - ay) +
                             float(lightMap.At(ix + 1, iy)[0]) * ax * (1 - ay) +
                             float(lightMap.At(ix, iy + 1)[0]) * (1 - ax) * ay +
                             float(lightMap.At(ix + 1, iy + 1)[0]) * ax * ay) /
                            255.0f;
        // Only the light map's first channel is used, and it is raised by 10% before shading.
        return Shade(colour, light * 1.1f) | 0xFF000000u;
    };
    // The cell range covering the square of ±reach round the target, clamped to the grid.
    const int cMin = std::max(0, int((target.x - reach + g.width / 2) / g.CellX()));
    const int cMax = std::min(g.cols - 2, int((target.x + reach + g.width / 2) / g.CellX()));
    const int rMin = std::max(0, int((g.depth / 2 - target.z - reach) / g.CellZ()));
    const int rMax = std::min(g.rows - 2, int((g.depth / 2 - target.z + reach) / g.CellZ()));
    for (int r = rMin; r <= rMax; ++r)
        for (int c = cMin; c <= cMax; ++c) {
            const V3 p[4] = {{g.X(c), g.H(c, r), g.Z(r)},
                             {g.X(c + 1), g.H(c + 1, r), g.Z(r)},
                             {g.X(c), g.H(c, r + 1), g.Z(r + 1)},
                             {g.X(c + 1), g.H(c + 1, r + 1), g.Z(r + 1)}};
            // Each cell is split along its 0 to 3 diagonal into two triangles.
            for (const auto& tri : {std::array<int, 3>{0, 1, 3}, std::array<int, 3>{0, 3, 2}}) {
                Corner corner[3];
                bool visible = true;
                for (int q = 0; q < 3 && visible; ++q) {
                    const V3 v = p[tri[size_t(q)]];
                    // Only world x and z are carried, and groundColour recomputes everything from
                    // them for each pixel.
                    const float attr[5] = {0, 0, v.x, v.z, 1};
                    visible = Project(cam, v, attr, &corner[q]);
                }
                if (visible)
                    Fill(img, depth, corner,
                         [&](const float* a) { return groundColour(a[2], a[3]); });
            }
        }

    const V3 sun{track.sun[0], track.sun[1], track.sun[2]};
    for (const Placement& p : track.scenery) {
        // Scenery is culled by horizontal distance from the target.
        if (std::hypot(p.x - target.x, p.z - target.z) > reach) continue;
        const formats::EmdFile* mesh = meshes(p.mesh);
        if (!mesh) continue;
        const float a = p.yaw * kPi / 180;
        DrawMesh(img, depth, cam, {mesh, {p.x, p.y, p.z}, p.height, std::cos(a), std::sin(a)},
                 textures, sun);
    }
    for (const ChaseCar& car : view.cars) {
        if (!car.body) continue;
        const size_t at = along(car.ahead);
        const V3 dir = heading(at);
        // side is the heading turned a quarter turn in the ground plane; car.aside moves the car
        // along it.
        const V3 side{dir.z, 0, -dir.x};
        const P2 rp = route.points[at];
        const float x = rp.x + side.x * car.aside, z = rp.z + side.z * car.aside;
        DrawMesh(img, depth, cam,
                 {car.body,
                  {x, g.HeightAt(x, z) + car.height / 2 + 0.35f, z},
                  car.height,
                  dir.x,
                  -dir.z},
                 textures, sun);
    }
    return img;
}

}  // namespace content
