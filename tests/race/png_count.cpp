// Counts the pixels of a PNG near one colour inside a rectangle, for the shell
// tests that look for HUD pieces in the real program's screenshots:
//   png_count FILE X0 Y0 X1 Y1 R G B TOLERANCE  ->  "N"
// (the rectangle in fractions of the width and height; a pixel counts when
// each channel is within TOLERANCE of the colour).

#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "usage: png_count FILE X0 Y0 X1 Y1 R G B TOLERANCE\n");
        return 2;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(argv[1], &width, &height, &channels, 3);
    if (!pixels) {
        std::fprintf(stderr, "png_count: cannot read %s\n", argv[1]);
        return 1;
    }
    const auto column = [&](const char* text) {
        const int x = static_cast<int>(std::atof(text) * width);
        return x < 0 ? 0 : (x > width ? width : x);
    };
    const auto row = [&](const char* text) {
        const int y = static_cast<int>(std::atof(text) * height);
        return y < 0 ? 0 : (y > height ? height : y);
    };
    const int x0 = column(argv[2]), y0 = row(argv[3]), x1 = column(argv[4]), y1 = row(argv[5]);
    const int want[3] = {std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
    const int tolerance = std::atoi(argv[9]);
    long count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::abs(p[c] - want[c]) <= tolerance;
            count += near ? 1 : 0;
        }
    }
    std::printf("%ld\n", count);
    stbi_image_free(pixels);
    return 0;
}
