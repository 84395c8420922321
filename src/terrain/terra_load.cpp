// The terrain's block of a scene file. Data the ground cannot be drawn from
// (too many textures, a texture index out of range, a grid too small or too
// large, a size that is not positive) refuses the whole scene file with a
// warning, rather than drawing outside the texture table or the buffers.

#include <cmath>
#include <string>

#include "scene/scene_reader.h"
#include "terrain/terra.h"

namespace {

// Longest name accepted: the slot's fixed name buffer less one byte for the terminating zero.
constexpr size_t kMaxTextureName = sizeof(TerraTextureSlot::name) - 1;

// Formats a vertex's column and row as "(c, r)" for the warnings below.
std::string Cell(int c, int r) {
    return "(" + std::to_string(c) + ", " + std::to_string(r) + ")";
}

}  // namespace

// Reads the block in a fixed order: texture count and names, width, depth, columns, rows, then a
// texture index and height for each vertex, row by row. A failed read returns without rejecting.
// Textures are unloaded and reloaded before the size checks, so a size rejected later leaves the
// new textures and textureCount in place.
void TNode_Terra::Load(SceneReader& in) {
    int named = 0;
    if (!in.Int(&named)) return;
    // The named textures fill slots 1 to named, so at most kTerraPatchTextures - 1 of them fit;
    // UnloadGroundTextures is called with 1, the first slot this loop fills.
    if (named < 0 || named > kTerraPatchTextures - 1) {
        in.Reject("the terrain names " + std::to_string(named) + " ground textures; 0 to " +
                  std::to_string(kTerraPatchTextures - 1) + " are possible");
        return;
    }
    UnloadGroundTextures(1);
    std::string name;
    for (int i = 1; i <= named; ++i) {
        if (!in.Token(&name)) return;
        // Only the first 32 characters of an overlong name go into the warning.
        if (name.size() > kMaxTextureName) {
            in.Reject("the ground texture name " + name.substr(0, 32) + "... is longer than " +
                      std::to_string(kMaxTextureName) + " characters");
            return;
        }
        LoadGroundTexture(i, name.c_str());
        // Updated after each slot loads, so a read that fails midway leaves textureCount covering
        // only the slots filled. For example, named = 3 ends at textureCount = 4, which allows
        // vertex indices 0 to 3.
        textureCount = i + 1;
    }

    float newWidth = 0, newDepth = 0;
    int newCols = 0, newRows = 0;
    if (!in.Float(&newWidth) || !in.Float(&newDepth) || !in.Int(&newCols) || !in.Int(&newRows)) {
        return;
    }
    // Written as a negation so that a NaN width or depth is also rejected, since every comparison
    // with NaN is false.
    if (!(newWidth > 0 && newDepth > 0 && newWidth <= kMaxTerraExtent &&
          newDepth <= kMaxTerraExtent)) {
        in.Reject("the terrain's size " + std::to_string(newWidth) + " x " +
                  std::to_string(newDepth) + " is not positive or too large");
        return;
    }
    // The product is taken in 64 bits so that huge column and row counts cannot overflow int
    // before the comparison.
    if (newCols < 2 || newRows < 2 || int64_t(newCols) * newRows > kMaxTerraVertices) {
        in.Reject("the terrain grid of " + std::to_string(newCols) + " x " +
                  std::to_string(newRows) + " vertices is not between 2 x 2 and 513 x 513");
        return;
    }
    // A row of n vertices has n - 1 gaps. For example, width 100 over 5 columns gives cells of 25.
    const float newCellX = newWidth / float(newCols - 1);
    const float newCellZ = newDepth / float(newRows - 1);
    // Catches spacing that rounds to zero when a tiny size is split over many vertices.
    if (!(newCellX > 0 && newCellZ > 0)) {
        in.Reject("the terrain's cells are too small to measure");
        return;
    }
    // The buffers are resized only when the counts change; both passes below rewrite every vertex
    // in either case.
    if (newCols != cols || newRows != rows) ResizeGrid(newCols, newRows);
    width = newWidth;
    depth = newDepth;
    cellX = newCellX;
    cellZ = newCellZ;
    // The first pass centres the grid on the origin. Column 0 sits at x = -width/2, and row 0 sits
    // at z = +depth/2, with z falling as the row rises. For example, width 100 over 5 columns
    // gives x = -50, -25, 0, 25, 50.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            TerraGridVertex& v = vertices[size_t(c) + size_t(r) * size_t(cols)];
            v.x = float(c) * cellX - width / 2;
            v.z = depth / 2 - float(r) * cellZ;
            v.shade = 255;
        }
    }

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            TerraGridVertex& v = vertices[size_t(c) + size_t(r) * size_t(cols)];
            int tex = 0;
            float height = 0;
            // A read failing here leaves the earlier vertices updated and the rest holding their
            // old tex and y, with no geometry rebuilt.
            if (!in.Int(&tex) || !in.Float(&height)) return;
            if (tex < 0 || tex >= textureCount) {
                in.Reject("terrain vertex " + Cell(c, r) + " names ground texture " +
                          std::to_string(tex) + " of " + std::to_string(textureCount));
                return;
            }
            // The <= test inside the negation also rejects a NaN height.
            if (!(std::fabs(height) <= kMaxTerraExtent)) {
                in.Reject("terrain vertex " + Cell(c, r) + " has the height " +
                          std::to_string(height) + ", beyond what the game can place");
                return;
            }
            v.tex = tex;
            v.y = height;
        }
    }
    // Geometry is rebuilt only after every vertex has passed its checks.
    BuildGeometry();
}
