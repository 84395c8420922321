// Prints the RGB of one pixel of a PNG, for the shell tests that look at
// what the real program drew: png_probe FILE X Y  ->  "R G B"
// (X and Y as fractions of the width and height).

#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: png_probe FILE X Y\n");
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
