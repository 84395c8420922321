/*
 * Writes the generated game folder under a root directory and keeps an account of it under one
 * mutex: the relative paths written, their byte total, the first error, and the pictures, meshes
 * and previews for the contact sheet. Accessors lock and return copies, so the lists can be read
 * while other threads add to them. SavePicture and SaveMesh encode an item, register it, then
 * write it through Write.
 */
#include "content_output.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace content {

// A failure to create the folders is ignored here; it shows up as a stream that will not open. The
// file is written before the lock is taken, so several files can be written at once and only the
// bookkeeping is serialised. A failed write keeps only the first error and adds nothing to the
// file list or the byte count.
bool ContentOutput::Write(const std::string& path, const formats::Bytes& bytes) {
    fs::path target = fs::path(root_) / path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    // An empty Bytes still opens and truncates the file, leaving it empty.
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out) {
        if (error_.empty()) error_ = "cannot write " + target.string();
        return false;
    }
    files_.push_back(path);
    bytes_ += bytes.size();
    return true;
}

bool ContentOutput::WriteText(const std::string& path, const std::string& text) {
    return Write(path, formats::Bytes(text.begin(), text.end()));
}

bool ContentOutput::MakeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(root_) / path, ec);
    // An existing folder is not an error: create_directories returns without setting ec.
    if (ec) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error_.empty()) error_ = "cannot make folder " + path;
        return false;
    }
    return true;
}

void ContentOutput::AddPicture(const std::string& path, const formats::Image& image) {
    std::lock_guard<std::mutex> lock(mutex_);
    pictures_.push_back({path, image});
}

void ContentOutput::AddMesh(const std::string& path, const formats::EmdFile& mesh) {
    std::lock_guard<std::mutex> lock(mutex_);
    meshes_.push_back({path, mesh});
}

void ContentOutput::AddPreview(const std::string& title, const formats::Image& image) {
    std::lock_guard<std::mutex> lock(mutex_);
    previews_.push_back({title, image});
}

std::vector<ContentOutput::Picture> ContentOutput::Previews() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return previews_;
}

std::vector<ContentOutput::Picture> ContentOutput::Pictures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pictures_;
}

std::vector<ContentOutput::Mesh> ContentOutput::Meshes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return meshes_;
}

std::vector<std::string> ContentOutput::Files() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sorted, because threads finish their writes in any order; a path written twice appears
    // twice.
    std::vector<std::string> sorted = files_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

uint64_t ContentOutput::BytesWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

bool ContentOutput::Failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !error_.empty();
}

std::string ContentOutput::Error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

}  // namespace content

#include <cctype>

#include "formats/bmp_tga.h"
#include "formats/codecs.h"

namespace content {

bool SavePicture(ContentOutput& out, const std::string& path, const formats::Image& image) {
    // The extension is the text after the last '.', lowercased, so "Car.TGA" writes a TGA; "jpeg"
    // matches nothing. A path with no '.' makes the whole path the extension.
    std::string ext = path.substr(path.find_last_of('.') + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    formats::Bytes bytes;
    if (ext == "tga")
        bytes = formats::WriteTga(image);
    else if (ext == "bmp")
        bytes = formats::WriteBmp(image);
    else if (ext == "jpg")
        bytes = formats::WriteJpg(image, 90);
    else if (ext == "png")
        bytes = formats::WritePng(image);
    else
        return false;
    // The picture is registered before Write, so it is listed on the contact sheet even if the
    // write then fails. An unknown extension returns false before either step.
    out.AddPicture(path, image);
    return out.Write(path, bytes);
}

bool SaveMesh(ContentOutput& out, const std::string& path, const formats::EmdFile& mesh) {
    // Registered before writing, as in SavePicture.
    out.AddMesh(path, mesh);
    return out.Write(path, formats::WriteEmd(mesh));
}

}  // namespace content
