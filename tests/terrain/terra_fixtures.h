#pragma once
// Terrain blocks written in code, and terrains loaded from them straight
// through the node's reader.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene/scene_reader.h"
#include "terrain/terra.h"

struct GroundVertex {
    int tex;
    float height;
};
using GroundFunction = std::function<GroundVertex(int c, int r)>;

// The terrain's scene block: texture names, size, grid, then the pairs.
inline std::string TerraBlock(const std::vector<std::string>& textures, float width, float depth,
                              int cols, int rows, const GroundFunction& ground) {
    std::string text = std::to_string(textures.size());
    for (const std::string& name : textures) text += " " + name;
    text += "\n" + std::to_string(width) + " " + std::to_string(depth) + " " +
            std::to_string(cols) + " " + std::to_string(rows) + "\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const GroundVertex v = ground(c, r);
            char pair[64];
            std::snprintf(pair, sizeof pair, "%d %.9g ", v.tex, double(v.height));
            text += pair;
        }
        text += "\n";
    }
    return text;
}

struct TerraReleaser {
    void operator()(TNode_Terra* terra) const {
        terra->Release();
        delete terra;
    }
};
using TerraPtr = std::unique_ptr<TNode_Terra, TerraReleaser>;

inline TerraPtr LoadTerra(const std::string& block) {
    TerraPtr terra(new TNode_Terra);
    terra->Init();
    SceneReader in(block.data(), block.size());
    terra->Load(in);
    EXPECT_FALSE(in.Failed()) << in.Problem();
    return terra;
}

// Vertex x and z of a grid, as the scene places them.
inline float GridX(const TNode_Terra& t, int c) {
    return float(c) * t.cellX - t.width / 2;
}
inline float GridZ(const TNode_Terra& t, int r) {
    return t.depth / 2 - float(r) * t.cellZ;
}
