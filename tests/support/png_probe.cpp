// Prints the RGB of one pixel of a PNG, for the shell tests that look at
// what the real program drew: png_probe FILE X Y  ->  "R G B"
// (X and Y as fractions of the width and height). png_probe FILE mean prints
// the mean colour of a PNG or TGA picture, weighted by its alpha.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[2], "mean") == 0) return PrintMean(argv[1]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: png_probe FILE X Y | png_probe FILE mean\n");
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
