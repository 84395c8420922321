// Writes a small seed corpus for the fuzzers, one folder per target: <dir>/dds, <dir>/emd, ...

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/audio.h"
#include "formats/bmp_tga.h"
#include "formats/dds.h"
#include "formats/emd.h"

namespace {

// Red grows with x and green with y in steps of 40, blue stays 0x40 and alpha is 0x80. For
// example, pixel (2, 3) is 0x80507840. At the 6 by 5 and 4 by 4 sizes used by main, each channel
// stays below 256: red tops out at 200 and green at 160.
formats::Image Picture(int width, int height) {
    formats::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.Set(x, y, 0x80000000u | uint32_t(x * 40) << 16 | uint32_t(y * 40) << 8 | 0x40);
        }
    }
    return image;
}

// Two materials (one with alpha), a tag, and a quad welded from shared corners.
formats::EmdFile QuadMesh() {
    formats::EmdFile mesh;
    mesh.materials.resize(2);
    mesh.materials[0].texture1 = "bark.bmp";
    mesh.materials[1].texture1 = "leaves.tga";
    mesh.materials[1].clampU = 1;
    mesh.tags.push_back({"lod", 1});
    formats::EmdObject quad;
    quad.name = "quad";
    // Corner k sits at (k / 2, k % 2, 0), giving (0,0), (0,1), (1,0) and (1,1). The two triangles
    // {0,1,2} and {2,1,3} share the edge from corner 1 to corner 2, so four welded vertices cover
    // the quad.
    for (int k = 0; k < 4; ++k) {
        formats::EmdVertex v;
        v.position = {float(k / 2), float(k % 2), 0.0f};
        v.normals = {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}};
        // The first UV channel has two coordinates and the second has one, so uvCorners below
        // indexes each channel separately.
        v.channels = {{{0.0f, 0.0f}, {1.0f, 1.0f}}, {{0.5f, 0.5f}}};
        quad.vertices.push_back(v);
    }
    // One group for each material plus one with -1, the lowest material index the EMD fuzzer
    // accepts.
    for (int material : {0, 1, -1}) {
        formats::EmdFaceGroup g;
        g.material = material;
        g.corners = {{0, 1, 2}, {2, 1, 3}};
        g.normalCorners = {{0, 1, 0}, {0, 0, 1}};
        g.uvCorners = {{{0, 1, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
        quad.groups.push_back(g);
    }
    // The second, empty object seeds the case of an object with no vertices or groups.
    mesh.objects = {quad, formats::EmdObject{}};
    return mesh;
}

// The target's folder is created first, so each seed can name a folder that does not exist yet. An
// existing file at the path is overwritten.
void Write(const std::filesystem::path& path, const formats::Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

// Takes exactly one argument, the corpus folder; any other count exits with 2 and writes nothing.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    const formats::Image picture = Picture(6, 5);
    // Six equal faces feed the cube-map seed below.
    const std::vector<formats::Image> faces(6, Picture(4, 4));
    Write(dir / "bmp" / "rgb.bmp", formats::WriteBmp(picture));
    Write(dir / "bmp" / "argb.bmp", formats::WriteBmp(picture, true));
    Write(dir / "tga" / "argb.tga", formats::WriteTga(picture));
    // The DDS seeds cover one uncompressed format, the three DXT formats and a cube map.
    Write(dir / "dds" / "argb.dds",
          formats::WriteDds({picture}, formats::DdsFormat::kRgba8, false, true));
    Write(dir / "dds" / "dxt1.dds",
          formats::WriteDds({picture}, formats::DdsFormat::kDxt1, false, true));
    Write(dir / "dds" / "dxt3.dds",
          formats::WriteDds({picture}, formats::DdsFormat::kDxt3, false, false));
    Write(dir / "dds" / "dxt5.dds",
          formats::WriteDds({picture}, formats::DdsFormat::kDxt5, false, true));
    Write(dir / "dds" / "cube.dds",
          formats::WriteDds(faces, formats::DdsFormat::kDxt1, true, true));
    Write(dir / "emd" / "quad.emd", formats::WriteEmd(QuadMesh()));
    formats::Sound click;
    click.channels = 2;
    click.rate = 8000;
    // 64 samples over two channels make 32 frames. The ramp repeats every 8 samples, from -0.5 up
    // to 0.375.
    for (int i = 0; i < 64; ++i) click.samples.push_back(float(i % 8) / 8.0f - 0.5f);
    Write(dir / "wav" / "click.wav", formats::WriteWav(click));
    // One mesh object, an octree node with an empty body, empty controllers, and a font and fade
    // post effect.
    const std::string scene =
        "4\nSceneObjects Begin\n EMD rock Begin 1 0 0 0 1 0 0 0 1 0 0 10 2 \"Cube.emd\" End\n"
        " EMD_OctoTree tree Begin End\nEnd\nSceneControllers Begin End\nPostEffects Begin\n"
        " Font hud Begin 128 32 32 0.55 0.45 1 \"lap\" \"Lap 1/3\" 0.1 0.1 0.05 255 255 0 255 End\n"
        " Fade Fade Begin 0 0 0 30 End\nEnd\n";
    Write(dir / "scene" / "scene.txt", formats::Bytes(scene.begin(), scene.end()));
    std::string widths;
    // 128 entries for character codes 32 to 159, each "code=width" with width i % 33, so widths
    // run 0 to 32. For example, code 65 (i = 33) gets 0.
    for (int i = 0; i < 128; ++i)
        widths += std::to_string(32 + i) + "=" + std::to_string(i % 33) + " ";
    Write(dir / "font_widths" / "FontWidth.ini", formats::Bytes(widths.begin(), widths.end()));
    // The terrain fuzzer wraps these bytes inside a "Terra ground Begin ... End" record before
    // loading them.
    const std::string terrain =
        "2 a.bmp b.bmp 30 20 4 3 1 0 1 .5 2 1 2 1.5 1 2 2 2.5 1 3 2 3.5 1 4 2 4.5 1 5 2 5.5";
    Write(dir / "terrain" / "block.txt", formats::Bytes(terrain.begin(), terrain.end()));
    return 0;
}
