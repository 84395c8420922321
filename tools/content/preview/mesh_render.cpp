/*
 * Draws an EMD mesh into an existing image with an orthographic camera. The mesh is centred on its
 * bounding box and scaled so the box's half-diagonal spans half the picture's shorter side times
 * zoom. It is turned by yaw, then pitch, and each triangle is rasterised against a depth buffer
 * private to the call. Colour is a nearest texel times the material diffuse, scaled by light from
 * the vertex normals. Pixels no triangle covers keep what the picture held.
 */
#include "preview/mesh_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace content {
namespace {

// One triangle corner: screen pixels, view depth, texture coordinates and light factor.
struct Projected {
    float x, y, z;
    float u, v;
    float light;
};

uint32_t Sample(const formats::Image* tex, float u, float v, const float diffuse[3]) {
    uint32_t c = 0xFFFFFFFFu;
    if (tex && !tex->Empty()) {
        // Wraps coordinates into [0, 1), so 1.25 becomes 0.25 and -0.25 becomes 0.75.
        u -= std::floor(u);
        v -= std::floor(v);
        int x = std::min(tex->width - 1, int(u * float(tex->width)));
        int y = std::min(tex->height - 1, int(v * float(tex->height)));
        c = tex->Get(x, y);
    }
    // Without a texture the colour starts white, so the clamped diffuse alone sets it. The texel's
    // alpha passes through unchanged.
    uint32_t r = uint32_t(float((c >> 16) & 255) * std::min(1.0f, diffuse[0]));
    uint32_t g = uint32_t(float((c >> 8) & 255) * std::min(1.0f, diffuse[1]));
    uint32_t b = uint32_t(float(c & 255) * std::min(1.0f, diffuse[2]));
    return (c & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

}  // namespace

void RenderMesh(formats::Image& target, const formats::EmdFile& mesh, const MeshView& view,
                const TextureLookup& textures) {
    float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
    for (const auto& o : mesh.objects)
        for (const auto& v : o.vertices)
            for (int i = 0; i < 3; ++i) {
                mn[i] = std::min(mn[i], v.position[size_t(i)]);
                mx[i] = std::max(mx[i], v.position[size_t(i)]);
            }
    // With no vertices the bounds never move, so min stays above max and the picture is left
    // untouched.
    if (mn[0] > mx[0]) return;
    const float c[3] = {(mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2};
    // Half the box diagonal: a 2 by 2 by 1 box has diagonal 3, giving radius 1.5.
    const float radius =
        0.5f * std::sqrt((mx[0] - mn[0]) * (mx[0] - mn[0]) + (mx[1] - mn[1]) * (mx[1] - mn[1]) +
                         (mx[2] - mn[2]) * (mx[2] - mn[2]));
    const float yaw = view.yawDegrees * 3.14159265f / 180,
                pitch = view.pitchDegrees * 3.14159265f / 180;
    // A 200 by 100 picture at zoom 1 with radius 1.5 gives 100 * 0.5 / 1.5, about 33 pixels per
    // unit. The floor keeps a single-point mesh from dividing by zero.
    const float scale =
        float(std::min(target.width, target.height)) * 0.5f * view.zoom / std::max(radius, 1e-4f);
    // Left-handed world: looking along +z after the yaw turn, y up.
    auto toView = [&](const std::array<float, 3>& p, float* out) {
        float x = p[0] - c[0], y = p[1] - c[1], z = p[2] - c[2];
        float x1 = x * std::cos(yaw) - z * std::sin(yaw);
        float z1 = x * std::sin(yaw) + z * std::cos(yaw);
        float y2 = y * std::cos(pitch) + z1 * std::sin(pitch);
        float z2 = -y * std::sin(pitch) + z1 * std::cos(pitch);
        out[0] = x1;
        out[1] = y2;
        out[2] = z2;
    };
    // Close to unit length (about 1.001), so the dot product stays near the cosine.
    const float lightDir[3] = {-0.4f, 0.8f, -0.45f};
    std::vector<float> depth(size_t(target.width) * size_t(target.height), 1e30f);
    for (const auto& o : mesh.objects)
        for (const auto& g : o.groups) {
            // A missing or out-of-range material index draws white and untextured.
            const formats::EmdMaterial* mat =
                g.material >= 0 && size_t(g.material) < mesh.materials.size()
                    ? &mesh.materials[size_t(g.material)]
                    : nullptr;
            const formats::Image* tex =
                mat && !mat->texture1.empty() ? textures(mat->texture1) : nullptr;
            static const float kWhite[3] = {1, 1, 1};
            const float* diffuse = mat ? mat->diffuse : kWhite;
            for (size_t f = 0; f < g.corners.size(); ++f) {
                Projected p[3];
                for (int k = 0; k < 3; ++k) {
                    // Positions and normals have separate corner indices per face.
                    const auto& vx = o.vertices[size_t(g.corners[f][size_t(k)])];
                    float vpos[3];
                    toView(vx.position, vpos);
                    p[k].x = float(target.width) * view.centreX + vpos[0] * scale;
                    p[k].y = float(target.height) * view.centreY - vpos[1] * scale;
                    p[k].z = vpos[2];
                    const auto& n = vx.normals[size_t(g.normalCorners[f][size_t(k)])];
                    float lit = (n[0] * lightDir[0] + n[1] * lightDir[1] + n[2] * lightDir[2]);
                    // A unit normal gives light between 0.45 (facing away) and 1.1, so lit colours
                    // can clip at 255 below.
                    p[k].light = 0.45f + 0.65f * std::max(0.0f, lit);
                    p[k].u = p[k].v = 0;
                    // Only the first UV channel and first UV corner set are read; without them
                    // every corner samples (0, 0).
                    if (!vx.channels.empty() && !g.uvCorners.empty()) {
                        const auto& uv = vx.channels[0][size_t(g.uvCorners[0][f][size_t(k)])];
                        p[k].u = uv[0];
                        p[k].v = uv[1];
                    }
                }
                // Back faces: the game's front faces turn clockwise on screen.
                float area =
                    (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
                // Zero area (edge-on) is skipped as well; the area also normalises the weights
                // below.
                if (area <= 0) continue;
                // The triangle's bounding box is clipped to the picture.
                int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
                int x1 =
                    std::min(target.width - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
                int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
                int y1 =
                    std::min(target.height - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        // Coverage is tested at pixel centres.
                        float px = float(x) + 0.5f, py = float(y) + 0.5f;
                        float w0 =
                            ((p[1].x - px) * (p[2].y - py) - (p[2].x - px) * (p[1].y - py)) / area;
                        float w1 =
                            ((p[2].x - px) * (p[0].y - py) - (p[0].x - px) * (p[2].y - py)) / area;
                        float w2 = 1 - w0 - w1;
                        // A negative weight means the pixel centre lies outside the triangle.
                        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                        float z = w0 * p[0].z + w1 * p[1].z + w2 * p[2].z;
                        float& d = depth[size_t(y) * size_t(target.width) + size_t(x)];
                        // Smaller z is nearer; equal depth keeps what was drawn first.
                        if (z >= d) continue;
                        uint32_t texel = Sample(tex, w0 * p[0].u + w1 * p[1].u + w2 * p[2].u,
                                                w0 * p[0].v + w1 * p[1].v + w2 * p[2].v, diffuse);
                        // Textured pixels with alpha under 100 are cut out without writing depth,
                        // so surfaces behind them can still draw.
                        if ((texel >> 24) < 100 && tex) continue;
                        d = z;
                        float light = w0 * p[0].light + w1 * p[1].light + w2 * p[2].light;
                        // Writes red, green and blue bytes from the packed texel, then an opaque
                        // alpha byte.
                        uint8_t* out = target.At(x, y);
                        out[0] = uint8_t(std::min(255.0f, float((texel >> 16) & 255) * light));
                        out[1] = uint8_t(std::min(255.0f, float((texel >> 8) & 255) * light));
                        out[2] = uint8_t(std::min(255.0f, float(texel & 255) * light));
                        out[3] = 255;
                    }
            }
        }
}

}  // namespace content
