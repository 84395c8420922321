/*
 * Builds one overview image of a content run. Pictures, meshes and track previews are each sorted
 * by path. Pictures, then mesh thumbnails, fill a 12-column grid of 176-pixel cells under a title
 * line. Previews follow in larger squares below the grid. Mesh thumbnails are drawn by RenderMesh
 * through a lookup built from the same sorted pictures, so their textures resolve by bare file
 * name.
 */
#include "preview/contact_sheet.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "pictures/painter.h"

namespace content {
namespace {

// Each cell leaves an 8-pixel margin on either side of the 160-pixel thumb, and kLabel keeps the
// bottom strip of the thumb for the path text. The sheet is 12 * 176 = 2112 wide, which fits 2112
// / 528 = 4 previews to a row.
constexpr int kCell = 176, kThumb = 160, kLabel = 16, kColumns = 12, kPreview = 528;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Chequer(Image& img, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alternates every 8 pixels across and down, giving 8-by-8 squares.
            bool dark = ((x / 8) + (y / 8)) % 2 != 0;
            img.Set(x0 + x, y0 + y, dark ? 0xFF9A9A9Au : 0xFFCCCCCCu);
        }
}

void Label(Image& sheet, const std::string& text, int x, int y) {
    // Paths over 30 characters keep their last 27 behind "...", so the shown text is never longer
    // than 30.
    std::string shown = text.size() > 30 ? "..." + text.substr(text.size() - 27) : text;
    // Callers pass y - 12, so the text baseline lands at the cell's y + 160, inside the label
    // strip under the 144-pixel image area.
    DrawText(sheet, shown, float(x + 2), float(y + kThumb + 12), 10, 0xFFFFFFFFu, FontFace::kSans);
}

}  // namespace

// Both maps live in shared_ptrs held by the returned lambda, so the lookup outlives the caller's
// vector. The stored Image pointers stay valid because the owned copy is never resized.
TextureLookup PictureLookup(const std::vector<ContentOutput::Picture>& pictures) {
    auto byName = std::make_shared<std::map<std::string, const Image*>>();
    auto owned = std::make_shared<std::vector<ContentOutput::Picture>>(pictures);
    // Names that repeat after lower-casing and stripping folders overwrite earlier entries, so the
    // last one in vector order wins.
    for (const auto& p : *owned) (*byName)[Lower(BaseName(p.path))] = &p.image;
    return [byName, owned](const std::string& name) -> const Image* {
        // The query is reduced the same way, so "Textures/Grass.JPG" finds "grass.jpg".
        auto it = byName->find(Lower(BaseName(name)));
        return it == byName->end() ? nullptr : it->second;
    };
}

Image BuildContactSheet(const ContentOutput& out) {
    std::vector<ContentOutput::Picture> pictures = out.Pictures();
    std::vector<ContentOutput::Mesh> meshes = out.Meshes();
    std::sort(pictures.begin(), pictures.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    std::sort(meshes.begin(), meshes.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    std::vector<ContentOutput::Picture> previews = out.Previews();
    std::sort(previews.begin(), previews.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    const size_t cells = pictures.size() + meshes.size();
    // Rounds up: for example, 30 cells make 3 rows.
    const int rows = int((cells + kColumns - 1) / kColumns);
    // Track views go below the cells, four to a row at full size.
    const int previewColumns = kColumns * kCell / kPreview;
    const int previewRows =
        int((previews.size() + size_t(previewColumns) - 1) / size_t(previewColumns));
    // Even with no cells, one row of space is kept. The 30 pixels hold the title, so 30 cells put
    // the previews at y = 558.
    const int previewTop = std::max(1, rows) * kCell + 30;
    Image sheet(kColumns * kCell, previewTop + previewRows * (kPreview + 8), 0xFF202024u);
    DrawText(sheet,
             "Dunmarrow content: " + std::to_string(pictures.size()) + " pictures, " +
                 std::to_string(meshes.size()) + " meshes",
             8, 20, 16, 0xFFFFFFFFu, FontFace::kBold);
    size_t index = 0;
    // index runs on from the pictures into the meshes, so mesh thumbnails continue in the same
    // grid.
    auto cellOrigin = [&](size_t i, int* x, int* y) {
        *x = int(i % kColumns) * kCell + (kCell - kThumb) / 2;
        *y = 30 + int(i / kColumns) * kCell + 2;
    };
    for (const auto& p : pictures) {
        int x, y;
        cellOrigin(index++, &x, &y);
        Chequer(sheet, x, y, kThumb, kThumb - kLabel);
        // Scales to fit the 160 by 144 area, up or down. A 320 by 64 picture gets min(0.5, 2.25) =
        // 0.5 and becomes 160 by 32, centred vertically.
        float fit = std::min(float(kThumb) / float(p.image.width),
                             float(kThumb - kLabel) / float(p.image.height));
        int w = std::max(1, int(float(p.image.width) * fit)),
            h = std::max(1, int(float(p.image.height) * fit));
        Blit(sheet, p.image, x + (kThumb - w) / 2, y + (kThumb - kLabel - h) / 2, w, h);
        Label(sheet, p.path, x, y - kLabel + 4);
    }
    TextureLookup lookup = PictureLookup(pictures);
    for (const auto& m : meshes) {
        int x, y;
        cellOrigin(index++, &x, &y);
        // This fill stays visible wherever the mesh covers no pixels.
        Image thumb(kThumb, kThumb - kLabel, 0xFF3A4250u);
        MeshView view;
        view.zoom = 0.95f;
        RenderMesh(thumb, m.mesh, view, lookup);
        Blit(sheet, thumb, x, y, thumb.width, thumb.height);
        Label(sheet, m.path, x, y - kLabel + 4);
    }
    for (size_t i = 0; i < previews.size(); ++i) {
        const Image& p = previews[i].image;
        const int x = int(i % size_t(previewColumns)) * kPreview + 4,
                  y = previewTop + int(i / size_t(previewColumns)) * (kPreview + 8);
        // Every preview is stretched to 520 by 520, leaving 4-pixel gaps inside each 528 column,
        // whatever its own size.
        Blit(sheet, p, x, y, kPreview - 8, kPreview - 8);
    }
    return sheet;
}

}  // namespace content
