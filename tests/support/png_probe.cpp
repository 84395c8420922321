// Prints the RGB of one pixel of a PNG, for the shell tests that look at
// what the real program drew: png_probe FILE X Y  ->  "R G B"
// (X and Y as fractions of the width and height). png_probe FILE mean prints
// the mean colour of a PNG or TGA picture, weighted by its alpha.
// png_probe FILE reach X0 Y0 X1 Y1 DX DY prints "X Y", the fractions of the
// dark pixel (red under 128) inside the rectangle that lies farthest along
// the direction DX, DY (in pixels, y down), or fails when none is dark.
// BMP files are read as well.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb_image.h>

namespace {

int PrintMean(const char* file) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(file, &width, &height, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "png_probe: cannot read %s\n", file);
        return 1;
    }
    double sum[3] = {}, weight = 0;
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        const unsigned char* p = pixels + i * 4;
        for (int c = 0; c < 3; ++c) sum[c] += double(p[c]) * p[3];
        weight += p[3];
    }
    stbi_image_free(pixels);
    if (weight <= 0) weight = 1;
    std::printf("%d %d %d\n", int(sum[0] / weight), int(sum[1] / weight), int(sum[2] / weight));
    return 0;
}

int PrintReach(const char* file, char** box) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(file, &width, &height, &channels, 3);
    if (!pixels) {
        std::fprintf(stderr, "png_probe: cannot read %s\n", file);
        return 1;
    }
    auto column = [&](const char* f) {
        const int c = static_cast<int>(std::atof(f) * width);
        return c < 0 ? 0 : (c >= width ? width - 1 : c);
    };
    auto row = [&](const char* f) {
        const int r = static_cast<int>(std::atof(f) * height);
        return r < 0 ? 0 : (r >= height ? height - 1 : r);
    };
    const int x0 = column(box[0]), y0 = row(box[1]), x1 = column(box[2]), y1 = row(box[3]);
    const double dx = std::atof(box[4]), dy = std::atof(box[5]);
    int bestX = -1, bestY = -1;
    double best = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (pixels[(static_cast<size_t>(y) * width + x) * 3] >= 128) continue;
            const double along = dx * x + dy * y;
            if (bestX < 0 || along > best) {
                best = along;
                bestX = x;
                bestY = y;
            }
        }
    }
    stbi_image_free(pixels);
    if (bestX < 0) {
        std::printf("none\n");
        return 1;
    }
    std::printf("%.5f %.5f\n", (bestX + 0.5) / width, (bestY + 0.5) / height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[2], "mean") == 0) return PrintMean(argv[1]);
    if (argc == 9 && std::strcmp(argv[2], "reach") == 0) return PrintReach(argv[1], argv + 3);
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: png_probe FILE X Y | png_probe FILE mean | png_probe FILE reach X0 Y0 "
                     "X1 Y1 DX DY\n");
        return 2;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(argv[1], &width, &height, &channels, 3);
    if (!pixels) {
        std::fprintf(stderr, "png_probe: cannot read %s\n", argv[1]);
        return 1;
    }
    int x = static_cast<int>(std::atof(argv[2]) * width);
    int y = static_cast<int>(std::atof(argv[3]) * height);
    x = x < 0 ? 0 : (x >= width ? width - 1 : x);
    y = y < 0 ? 0 : (y >= height ? height - 1 : y);
    const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
    std::printf("%d %d %d\n", p[0], p[1], p[2]);
    stbi_image_free(pixels);
    return 0;
}
