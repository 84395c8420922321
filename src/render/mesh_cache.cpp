/*
 * Keeps one record per name and folder pair, each owning an EmdMesh, and hands out the record's
 * index inside a MeshRef. Load finds or appends the record, parses the file or the given image
 * into an EmdFile, builds the mesh with Create and loads its textures. Unload and ReleaseAll
 * release meshes but keep their records, so loading the same name again parses into the same
 * index.
 */
#include "render/mesh_cache.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/system.h"

MeshCache gMeshCache;

namespace {

// Copies text into a 128-byte field; false when it does not fit.
bool CopyField(char (&field)[128], const char* text) {
    const size_t length = std::strlen(text);
    // The terminator needs room: 127 characters fit, while 128 fail and leave the field unchanged.
    if (length >= sizeof field) return false;
    std::memcpy(field, text, length + 1);
    return true;
}

}  // namespace

void MeshCache::BindDevice(IDirect3DDevice8* device, HWND window) {
    device_ = device;
    window_ = window;
}

MeshRef MeshCache::Load(const char* name, const char* folder, const std::string* image) {
    MeshRef result{};
    result.index = -1;
    if (!name) name = "";
    if (!folder) folder = "";
    // The && skips the folder when the name is too long.
    const bool fits = CopyField(result.name, name) && CopyField(result.folder, folder);
    if (!device_) return result;
    if (!fits) {
        // The record could not tell this file from another with the same start.
        std::string text =
            std::string("EMD file ") + name + " not loaded. There why some objects will be missed.";
        MessageBoxA(window_, text.c_str(), "Warning!", MB_ICONWARNING);
        SetCursorHidden();
        return result;
    }

    size_t index = records_.size();
    // This is a linear scan on exact name and folder, so the same file under another folder gets
    // its own record.
    for (size_t i = 0; i < records_.size(); ++i) {
        if (std::strcmp(records_[i].name, name) == 0 &&
            std::strcmp(records_[i].folder, folder) == 0) {
            index = i;
            break;
        }
    }
    // A loaded record returns without parsing; one that failed or was unloaded falls through and
    // is parsed again in place.
    if (index < records_.size() && records_[index].loaded) {
        result.index = int(index);
        return result;
    }
    if (index == records_.size()) {
        Record record{};
        record.mesh = std::make_unique<EmdMesh>();
        std::memcpy(record.name, result.name, sizeof record.name);
        std::memcpy(record.folder, result.folder, sizeof record.folder);
        record.loaded = false;
        records_.push_back(std::move(record));
    }
    result.index = int(index);
    Record& record = records_[index];

    EmdFile file;
    if (Parse(record, image, &file)) {
        // Create must come before LoadTextures, because it sets the names and folders the texture
        // loads read.
        record.mesh->Create(file);
        record.loaded = true;
        LoadTextures(*record.mesh);
    } else {
        std::string text =
            std::string("EMD file ") + name + " not loaded. There why some objects will be missed.";
        MessageBoxA(window_, text.c_str(), "Warning!", MB_ICONWARNING);
    }
    SetCursorHidden();
    return result;
}

bool MeshCache::Parse(const Record& record, const std::string* image, EmdFile* file) {
    std::string contents;
    const std::string path = std::string(record.folder) + record.name;
    if (!image) {
        if (!ReadGameFile(path, &contents, kMaxMeshFileBytes)) {
            std::fputs("Couldn't open the model file.\n", stdout);
            std::fflush(stdout);
            return false;
        }
        image = &contents;
    }
    // The counter goes up before parsing, so a file that fails to parse still counts; a file that
    // cannot be read does not.
    ++parses_;
    if (file->Parse(reinterpret_cast<const uint8_t*>(image->data()), image->size())) return true;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), file->Error());
    return false;
}

void MeshCache::LoadTextures(EmdMesh& mesh) {
    for (EmdMaterial& m : mesh.materials) {
        m.texture1 = gTextureCache.Load(m.texture1.name, m.texture1.folder, true);
        m.texture2 = gTextureCache.Load(m.texture2.name, m.texture2.folder, true);
    }
}

EmdMesh* MeshCache::GetMesh(int index) {
    // A record that is not loaded still yields its mesh, empty or released, so callers check its
    // objects.
    if (!device_ || index < 0 || size_t(index) >= records_.size()) return nullptr;
    return records_[size_t(index)].mesh.get();
}

bool MeshCache::IsLoaded(const MeshRef& ref) const {
    return ref.index >= 0 && size_t(ref.index) < records_.size() &&
           records_[size_t(ref.index)].loaded;
}

bool MeshCache::TextureUsedElsewhere(int textureIndex, size_t exceptRecord) const {
    for (size_t i = 0; i < records_.size(); ++i) {
        // Only other loaded records are searched, so a texture used twice within the unloading
        // mesh is not counted as used elsewhere.
        if (i == exceptRecord || !records_[i].loaded) continue;
        for (const EmdMaterial& m : records_[i].mesh->materials) {
            if (m.texture1.index == textureIndex || m.texture2.index == textureIndex) return true;
        }
    }
    return false;
}

void MeshCache::Unload(const MeshRef& ref) {
    if (!IsLoaded(ref)) return;
    const size_t index = size_t(ref.index);
    Record& record = records_[index];
    // Textures are shared between meshes: one still drawn elsewhere stays.
    for (EmdMaterial& m : record.mesh->materials) {
        for (TextureRef* texture : {&m.texture1, &m.texture2}) {
            if (texture->index >= 0 && TextureUsedElsewhere(texture->index, index)) {
                texture->index = -1;
            }
        }
    }
    record.mesh->Release();
    record.loaded = false;
}

void MeshCache::ReleaseAll() {
    // Every loaded mesh goes, so there is no check for shared textures; the records and their
    // indices remain.
    for (Record& record : records_) {
        if (!record.loaded) continue;
        record.mesh->Release();
        record.loaded = false;
    }
}
