#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "formats/bytes.h"
#include "formats/emd.h"
#include "formats/image.h"

namespace content {

// The game folder being written. Paths are relative, with '/' separators and the
// case the game asks for. Also collects what the contact sheet shows.
class ContentOutput {
public:
    explicit ContentOutput(std::string root) : root_(std::move(root)) {}

    const std::string& Root() const { return root_; }
    // Creates the folders; false (and the reason in Error()) when it cannot write.
    bool Write(const std::string& path, const formats::Bytes& bytes);
    bool WriteText(const std::string& path, const std::string& text);
    // Makes an empty folder the game writes into.
    bool MakeFolder(const std::string& path);

    // Every picture and mesh written, for the contact sheet.
    void AddPicture(const std::string& path, const formats::Image& image);
    void AddMesh(const std::string& path, const formats::EmdFile& mesh);
    // A picture shown large on the contact sheet only (track views).
    void AddPreview(const std::string& title, const formats::Image& image);

    struct Picture {
        std::string path;
        formats::Image image;
    };
    struct Mesh {
        std::string path;
        formats::EmdFile mesh;
    };
    std::vector<Picture> Pictures() const;
    std::vector<Mesh> Meshes() const;
    std::vector<Picture> Previews() const;
    std::vector<std::string> Files() const;
    uint64_t BytesWritten() const;
    bool Failed() const;
    std::string Error() const;

private:
    std::string root_;
    mutable std::mutex mutex_;
    std::vector<std::string> files_;
    std::vector<Picture> pictures_;
    std::vector<Mesh> meshes_;
    std::vector<Picture> previews_;
    uint64_t bytes_ = 0;
    std::string error_;
};

}  // namespace content

namespace content {

// Writes a picture in the format its extension names (.tga, .bmp, .jpg, .png) and
// registers it for the contact sheet.
bool SavePicture(ContentOutput& out, const std::string& path, const formats::Image& image);
// Writes an EMD mesh and registers it for the contact sheet.
bool SaveMesh(ContentOutput& out, const std::string& path, const formats::EmdFile& mesh);

}  // namespace content
