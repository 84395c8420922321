#pragma once
// The one store of loaded EMD meshes. A caller asks by file name and folder and
// keeps the MeshRef it gets back; every file is parsed once and shared by all
// that name it. Records are only ever appended, so indices stay valid.

#include <memory>
#include <string>
#include <vector>

#include "render/emd_mesh.h"

// Same layout as TextureRef: name, folder, cache index (-1 = no mesh).
struct MeshRef {
    char name[128];
    char folder[128];
    int index;
};

class MeshCache {
public:
    void BindDevice(IDirect3DDevice8* device, HWND window);

    // Parses folder + name, or the given file image instead of the file. A file
    // that cannot be read or parsed shows the warning box and leaves the record
    // not loaded; the result carries its index all the same. Index -1 only
    // without a device, or for a name or folder too long for the record.
    MeshRef Load(const char* name, const char* folder, const std::string* image = nullptr);
    // Null without a device or for an index that is not a record.
    EmdMesh* GetMesh(int index);
    bool IsLoaded(const MeshRef& ref) const;
    // Buffers and textures released, the record kept (not loaded). A texture
    // that another loaded mesh still draws with stays loaded.
    void Unload(const MeshRef& ref);
    void ReleaseAll();
    // Forgets the device once it is gone; calls without one do nothing.
    void Unbind() {
        device_ = nullptr;
        window_ = nullptr;
    }

    int Count() const { return int(records_.size()); }
    // How many times a file was actually parsed (shared loads do not count).
    int ParseCount() const { return parses_; }

private:
    struct Record {
        std::unique_ptr<EmdMesh> mesh;
        char name[128];
        char folder[128];
        bool loaded;
    };

    bool Parse(const Record& record, const std::string* image, EmdFile* file);
    void LoadTextures(EmdMesh& mesh);
    bool TextureUsedElsewhere(int textureIndex, size_t exceptRecord) const;

    std::vector<Record> records_;
    IDirect3DDevice8* device_ = nullptr;
    HWND window_ = nullptr;
    int parses_ = 0;
};

extern MeshCache gMeshCache;
