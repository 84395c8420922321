/*
 * Parses an EMD model image into materials, tags and objects whose vertices are EmdVertex594
 * records with 16-bit face indices. A Cursor reads little-endian values and, once one read runs
 * past the end, fails every later one, so a reader can check Ok() once after a run of reads. The
 * vertex and group readers first record only where normals, texture coordinates and corner lists
 * lie in the image. The Welder then reads them back by offset, merging each distinct vertex,
 * normal and coordinate combination into one output vertex. Parse runs the header, materials, tags
 * and objects in that order, and on the first refusal clears everything and keeps the reason.
 */
#include "render/emd_file.h"

#include <cstring>
#include <unordered_map>

namespace {

// Little-endian reads that never pass the end: once one fails, every later one
// yields zero and Ok() stays false.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    size_t Left() const { return size_ - pos_; }

    bool Skip(size_t bytes) {
        // Setting ok_ here makes every later read return zero too, which keeps the cursor from
        // moving.
        if (!ok_ || bytes > Left()) return ok_ = false;
        pos_ += bytes;
        return true;
    }
    void Raw(void* out, size_t bytes) {
        if (!Need(bytes)) return;
        std::memcpy(out, data_ + pos_, bytes);
        pos_ += bytes;
    }
    uint16_t U16() {
        if (!Need(2)) return 0;
        // Assembled byte by byte, so the result is little-endian whatever the host's order.
        const uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    int32_t I32() {
        if (!Need(4)) return 0;
        const int32_t v = At(pos_);
        pos_ += 4;
        return v;
    }
    float F32() {
        const int32_t bits = I32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // The int32 at any offset already known to lie inside the image.
    int32_t At(size_t offset) const {
        // Has no bounds check. The callers' offsets all come from ranges the cursor has already
        // skipped over successfully.
        const uint8_t* p = data_ + offset;
        return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                       (uint32_t(p[3]) << 24));
    }
    float FloatAt(size_t offset) const {
        const int32_t bits = At(offset);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // A zero-terminated string, cut to fit a field of `capacity` bytes.
    bool Name(char* out, size_t capacity) {
        std::string text;
        // One byte of the field is kept back for the terminator copied below.
        if (!Text(&text, capacity - 1)) return false;
        std::memcpy(out, text.c_str(), text.size() + 1);
        return true;
    }
    bool Text(std::string* out, size_t maxLength) {
        // A string with no terminator before the end is refused rather than read to the end.
        if (!ok_ || Left() == 0) return ok_ = false;
        const void* end = std::memchr(data_ + pos_, 0, Left());
        if (!end) return ok_ = false;
        const size_t length = size_t(static_cast<const uint8_t*>(end) - (data_ + pos_));
        out->assign(reinterpret_cast<const char*>(data_ + pos_),
                    length < maxLength ? length : maxLength);
        // Moves past the whole string and its terminator, even when only maxLength characters were
        // kept.
        pos_ += length + 1;
        return true;
    }
    // A count read from the file that must be non-negative and leave room for
    // that many records of at least `recordBytes` each.
    bool Fits(int32_t count, size_t recordBytes) {
        if (!ok_ || count < 0) return ok_ = false;
        // Compared by division so a huge count cannot overflow. For example, with 100 bytes left
        // and 24-byte records, at most 4 records fit.
        if (recordBytes > 0 && size_t(count) > Left() / recordBytes) return ok_ = false;
        return true;
    }

private:
    bool Need(size_t bytes) {
        // Like Skip, a failure is permanent for this cursor.
        if (!ok_ || bytes > Left()) ok_ = false;
        return ok_;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Where one file vertex's attributes lie in the image.
struct FileVertex {
    float position[3];
    // The offset of this vertex's first normal record. The normalStride describes the step between
    // records.
    size_t normalsAt;
    size_t normalStride;
    int32_t normalCount;
    int32_t channelCount;
    // The offsets and coordinate counts of the first two channels only; any further channels are
    // skipped.
    size_t channelAt[2];
    int32_t channelSize[2];
};

// Where one face group's corner lists lie in the image.
struct FileGroup {
    size_t cornersAt;
    size_t normalCornersAt;
    size_t uvCornersAt[2];
    int32_t uvChannels;
};

// One distinct corner: the file vertex, its normal and its coordinates in two channels, with -1
// for a missing channel.
struct WeldKey {
    int32_t vertex, normal, uv0, uv1;
    bool operator==(const WeldKey& o) const {
        return vertex == o.vertex && normal == o.normal && uv0 == o.uv0 && uv1 == o.uv1;
    }
};

struct WeldHash {
    size_t operator()(const WeldKey& k) const {
        uint64_t h = uint32_t(k.vertex) * 0x9E3779B97F4A7C15ull;
        h ^= (uint32_t(k.normal) + 0x7F4A7C15ull + (h << 6) + (h >> 2)) * 0xBF58476D1CE4E5B9ull;
        h ^= (uint32_t(k.uv0) + (h << 6) + (h >> 2)) * 0x94D049BB133111EBull;
        h ^= uint32_t(k.uv1) + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

// A welded combination: the position-in-list of its vertex's combinations.
struct Combination {
    WeldKey key;
    // The order in which this combination first appeared among its own vertex's combinations.
    uint32_t slot;
};

bool EndsWithAlphaLetter(const char* name) {
    const size_t length = std::strlen(name);
    if (length == 0) return false;
    const char last = name[length - 1];
    // The last letter of the texture name alone decides whether a group is drawn with alpha.
    return last == 'A' || last == 'a' || last == 's' || last == 'S';
}

bool ReadMaterial(Cursor& in, EmdFileMaterial* m) {
    float colours[9];
    // Nine floats: ambient, diffuse and specular RGB, in that order.
    for (float& c : colours) c = in.F32();
    in.F32();  // the file's specular power is never used
    m->clampU = in.I32();
    m->clampV = in.I32();
    m->material.Ambient = {colours[0], colours[1], colours[2], 1.0f};
    m->material.Diffuse = {colours[3], colours[4], colours[5], 1.0f};
    m->material.Specular = {colours[6], colours[7], colours[8], 1.0f};
    m->material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    // The file's own power is ignored, so every material uses 50.
    m->material.Power = 50.0f;
    // The smallest material is 48 bytes of numbers plus two one-byte names, which is the 50 that
    // ReadMaterials checks for.
    return in.Name(m->texture1, sizeof m->texture1) && in.Name(m->texture2, sizeof m->texture2);
}

bool ReadVertex(Cursor& in, FileVertex* v) {
    for (float& c : v->position) c = in.F32();
    const int32_t influences = in.I32();
    // Each influence record is 20 bytes and is skipped. It is also repeated inside each normal
    // record, which makes the stride 12 + influenceBytes.
    if (!in.Fits(influences, 20)) return false;
    const size_t influenceBytes = size_t(influences) * 20;
    in.Skip(influenceBytes);
    v->normalCount = in.I32();
    // Example: 2 influences give a normal record of 12 + 40 = 52 bytes.
    v->normalStride = 12 + influenceBytes;
    if (!in.Fits(v->normalCount, v->normalStride)) return false;
    v->normalsAt = in.Pos();
    in.Skip(size_t(v->normalCount) * v->normalStride);
    v->channelCount = in.I32();
    if (!in.Fits(v->channelCount, 4)) return false;
    // Reset because the vertex list is reused from object to object, so a vertex with fewer
    // channels keeps no offsets from an earlier object.
    v->channelAt[0] = v->channelAt[1] = 0;
    v->channelSize[0] = v->channelSize[1] = 0;
    for (int32_t c = 0; c < v->channelCount; ++c) {
        const int32_t count = in.I32();
        // Each coordinate is a u and v float pair, 8 bytes.
        if (!in.Fits(count, 8)) return false;
        if (c < 2) {
            v->channelAt[c] = in.Pos();
            v->channelSize[c] = count;
        }
        in.Skip(size_t(count) * 8);
    }
    return in.Ok();
}

bool ReadGroup(Cursor& in, int32_t materialCount, EmdFileGroup* g, FileGroup* where) {
    g->materialIndex = in.I32();
    g->faceCount = in.I32();
    // Each face has three 4-byte vertex corners and three 4-byte normal corners, so it takes at
    // least 24 bytes.
    if (!in.Fits(g->faceCount, 24)) return false;
    // A materialIndex of -1 is accepted and means no material.
    if (g->materialIndex < -1 || g->materialIndex >= materialCount) return false;
    const size_t listBytes = size_t(g->faceCount) * 12;
    where->cornersAt = in.Pos();
    where->normalCornersAt = where->cornersAt + listBytes;
    in.Skip(2 * listBytes);
    where->uvChannels = in.I32();
    // A group without faces carries no coordinate lists, so only the sign of its channel count is
    // checked.
    if (!in.Fits(where->uvChannels, g->faceCount > 0 ? listBytes : 0)) return false;
    where->uvCornersAt[0] = where->uvCornersAt[1] = 0;
    if (g->faceCount > 0) {
        // Coordinate lists follow one another, each listBytes long, and only the first two are
        // recorded.
        for (int32_t c = 0; c < 2 && c < where->uvChannels; ++c) {
            where->uvCornersAt[c] = in.Pos() + size_t(c) * listBytes;
        }
        in.Skip(size_t(where->uvChannels) * listBytes);
    }
    return in.Ok();
}

// The coordinate index of one corner in one channel, or -1 when the vertex has
// no such channel; false when the file's index does not fit.
bool UvIndex(const Cursor& in, const FileVertex& v, const FileGroup& g, int channel, size_t corner,
             int32_t* index) {
    *index = -1;
    // Not an error: the corner simply gets no coordinates in that channel.
    if (v.channelCount <= channel || g.uvChannels <= channel) return true;
    *index = in.At(g.uvCornersAt[channel] + corner * 4);
    // An index outside the vertex's channel would point outside the bytes recorded for it.
    return *index >= 0 && *index < v.channelSize[channel];
}

class Welder {
public:
    // Turns every corner of every group into an index of a welded vertex.
    bool Weld(const Cursor& in, const std::vector<FileVertex>& vertices,
              const std::vector<FileGroup>& where, EmdFileObject* object) {
        // The Welder is reused across objects, so each object starts with empty tables.
        combinations_.clear();
        // A big table emptied for every small object after it would cost its
        // bucket count each time; a fresh one costs nothing.
        if (lookup_.bucket_count() > 4096) {
            std::unordered_map<WeldKey, uint32_t, WeldHash>().swap(lookup_);
        } else {
            lookup_.clear();
        }
        // Counts how many distinct combinations each file vertex has produced so far.
        slotsPerVertex_.assign(vertices.size(), 0);
        std::vector<std::vector<uint32_t>> cornerCombination(object->groups.size());
        for (size_t gi = 0; gi < object->groups.size(); ++gi) {
            const EmdFileGroup& group = object->groups[gi];
            const FileGroup& at = where[gi];
            cornerCombination[gi].resize(size_t(group.faceCount) * 3);
            for (size_t corner = 0; corner < cornerCombination[gi].size(); ++corner) {
                WeldKey key{};
                key.vertex = in.At(at.cornersAt + corner * 4);
                // Every corner index is checked against this object's vertices before it is used
                // as an offset.
                if (key.vertex < 0 || size_t(key.vertex) >= vertices.size()) return false;
                const FileVertex& v = vertices[size_t(key.vertex)];
                key.normal = in.At(at.normalCornersAt + corner * 4);
                if (key.normal < 0 || key.normal >= v.normalCount) return false;
                if (!UvIndex(in, v, at, 0, corner, &key.uv0)) return false;
                if (!UvIndex(in, v, at, 1, corner, &key.uv1)) return false;
                auto found = lookup_.find(key);
                if (found == lookup_.end()) {
                    // Stops once the cap on welded vertices is reached, so the uint16_t indices
                    // below stay within the cap.
                    if (combinations_.size() >= EmdFile::kMaxWeldedVertices) return false;
                    found = lookup_.emplace(key, uint32_t(combinations_.size())).first;
                    // A new combination takes the next slot of its own vertex, which also counts
                    // it for the base offsets below.
                    combinations_.push_back({key, slotsPerVertex_[size_t(key.vertex)]++});
                }
                cornerCombination[gi][corner] = found->second;
            }
        }
        // Each vertex's combinations follow all those of the vertices before it.
        std::vector<uint32_t> base(vertices.size());
        uint32_t total = 0;
        // Example: with slots 2, 0 and 1 the bases are 0, 2 and 2, for a total of 3. File vertex
        // 1, used by no corner, yields no output vertex.
        for (size_t v = 0; v < vertices.size(); ++v) {
            base[v] = total;
            total += slotsPerVertex_[v];
        }
        object->vertices.resize(total);
        for (const Combination& c : combinations_) {
            // Output vertices are ordered by file vertex, then by first use, not by the order in
            // which corners were met.
            object->vertices[base[size_t(c.key.vertex)] + c.slot] =
                Output(in, vertices[size_t(c.key.vertex)], c.key);
        }
        for (size_t gi = 0; gi < object->groups.size(); ++gi) {
            std::vector<uint16_t>& indices = object->groups[gi].indices;
            indices.resize(cornerCombination[gi].size());
            for (size_t corner = 0; corner < indices.size(); ++corner) {
                const Combination& c = combinations_[cornerCombination[gi][corner]];
                // The same base plus slot rule as above, so each index points at its combination's
                // output vertex.
                indices[corner] = uint16_t(base[size_t(c.key.vertex)] + c.slot);
            }
        }
        return true;
    }

private:
    static EmdVertex594 Output(const Cursor& in, const FileVertex& v, const WeldKey& key) {
        EmdVertex594 out{};
        out.x = v.position[0];
        out.y = v.position[1];
        out.z = v.position[2];
        const size_t normal = v.normalsAt + size_t(key.normal) * v.normalStride;
        out.nx = in.FloatAt(normal);
        out.ny = in.FloatAt(normal + 4);
        out.nz = in.FloatAt(normal + 8);
        // Every welded vertex starts opaque white; the file stores no vertex colour.
        out.colour = 0xFFFFFFFF;
        // A missing channel leaves the coordinates at the zero given by out{}.
        if (key.uv0 >= 0) {
            out.u0 = in.FloatAt(v.channelAt[0] + size_t(key.uv0) * 8);
            out.v0 = in.FloatAt(v.channelAt[0] + size_t(key.uv0) * 8 + 4);
        }
        if (key.uv1 >= 0) {
            out.u1 = in.FloatAt(v.channelAt[1] + size_t(key.uv1) * 8);
            out.v1 = in.FloatAt(v.channelAt[1] + size_t(key.uv1) * 8 + 4);
        }
        return out;
    }

    std::vector<Combination> combinations_;
    std::unordered_map<WeldKey, uint32_t, WeldHash> lookup_;
    std::vector<uint32_t> slotsPerVertex_;
};

// Each section reader returns why the file is refused, or null when its
// section was read whole.

const char* ReadHeader(Cursor& in, uint16_t* materialCount) {
    char magic[4] = {};
    // The four magic bytes are compared with "emd" and its terminator.
    in.Raw(magic, sizeof magic);
    const uint16_t version = in.U16();
    *materialCount = in.U16();
    // Two header bytes are skipped unread.
    in.Skip(2);
    // Thanks to the cursor's sticky failure, one Ok() check covers all four reads.
    if (!in.Ok() || std::memcmp(magic, "emd", 4) != 0) return "not an EMD file";
    if (version != EmdFile::kVersion) return "EMD version is not 0x0300";
    return nullptr;
}

const char* ReadMaterials(Cursor& in, uint16_t count, std::vector<EmdFileMaterial>* materials) {
    // A uint16_t count is checked against the 50-byte minimum material before anything is
    // allocated.
    if (!in.Fits(count, 50)) return "material count exceeds the file";
    materials->resize(count);
    for (EmdFileMaterial& m : *materials) {
        if (!ReadMaterial(in, &m)) return "truncated material";
    }
    return nullptr;
}

const char* ReadTags(Cursor& in, std::vector<EmdTag>* tags) {
    const int32_t count = in.I32();
    // The smallest tag is a one-byte name plus a 4-byte value.
    if (!in.Fits(count, 5)) return "tag count exceeds the file";
    tags->resize(size_t(count));
    for (EmdTag& tag : *tags) {
        // Tag names longer than 127 characters are cut, though the cursor still skips the whole
        // name.
        in.Text(&tag.name, 127);
        tag.value = in.I32();
        if (!in.Ok()) return "truncated tag";
    }
    return nullptr;
}

// The object-space box over the file's vertex positions.
void SetBounds(const std::vector<FileVertex>& vertices, EmdFileObject* object) {
    // An object without vertices keeps whatever bounds it already had.
    if (vertices.empty()) return;
    const float* first = vertices[0].position;
    // Both corners start from the first position, so the box is exact even when every coordinate
    // is negative.
    object->boundsMax = object->boundsMin = {first[0], first[1], first[2]};
    float* hi[3] = {&object->boundsMax.x, &object->boundsMax.y, &object->boundsMax.z};
    float* lo[3] = {&object->boundsMin.x, &object->boundsMin.y, &object->boundsMin.z};
    for (const FileVertex& v : vertices) {
        for (int k = 0; k < 3; ++k) {
            if (v.position[k] > *hi[k]) *hi[k] = v.position[k];
            if (v.position[k] < *lo[k]) *lo[k] = v.position[k];
        }
    }
}

// Reads the objects one after another; the lists of where each vertex and
// group lies and the weld table serve them all.
class ObjectReader {
public:
    ObjectReader(Cursor& in, const std::vector<EmdFileMaterial>& materials)
        : in_(in), materials_(materials) {}

    // Sets *alphaMesh when a group's material has an alpha texture.
    const char* Read(EmdFileObject* object, bool* alphaMesh) {
        // Objects are read strictly in order, with names first, so a bad object stops the whole
        // file.
        if (!in_.Name(object->name, sizeof object->name)) return "truncated object name";
        if (const char* why = ReadVertices(object)) return why;
        if (const char* why = ReadGroups(object, alphaMesh)) return why;
        // Welding runs only after both lists have been read and checked, because it reads back
        // their recorded offsets.
        if (!welder_.Weld(in_, vertices_, where_, object)) {
            return "corner index out of range or more than 65536 welded vertices";
        }
        return nullptr;
    }

private:
    const char* ReadVertices(EmdFileObject* object) {
        const int32_t count = in_.I32();
        // The smallest vertex is 24 bytes: a 12-byte position and three 4-byte counts.
        if (!in_.Fits(count, 24)) return "vertex count exceeds the file";
        object->fileVertexCount = count;
        vertices_.resize(size_t(count));
        for (FileVertex& v : vertices_) {
            if (!ReadVertex(in_, &v)) return "truncated vertex";
        }
        SetBounds(vertices_, object);
        return nullptr;
    }

    const char* ReadGroups(EmdFileObject* object, bool* alphaMesh) {
        const int32_t count = in_.I32();
        // The smallest group is its three 4-byte counts.
        if (!in_.Fits(count, 12)) return "group count exceeds the file";
        object->groups.resize(size_t(count));
        where_.resize(size_t(count));
        for (size_t g = 0; g < object->groups.size(); ++g) {
            EmdFileGroup& group = object->groups[g];
            if (!ReadGroup(in_, int32_t(materials_.size()), &group, &where_[g])) {
                return "truncated face group or bad material index";
            }
            if (group.materialIndex != -1 &&
                EndsWithAlphaLetter(materials_[size_t(group.materialIndex)].texture1)) {
                group.alpha = true;
                *alphaMesh = true;
            }
        }
        return nullptr;
    }

    Cursor& in_;
    const std::vector<EmdFileMaterial>& materials_;
    // Kept between objects to reuse their storage; each object resizes them to its own counts.
    std::vector<FileVertex> vertices_;
    std::vector<FileGroup> where_;
    Welder welder_;
};

const char* ReadObjects(Cursor& in, const std::vector<EmdFileMaterial>& materials,
                        std::vector<EmdFileObject>* objects, bool* alphaMesh) {
    int32_t count = in.I32();
    // Objects beyond kMaxObjects are not read, and their bytes are ignored. A negative count still
    // passes this and is refused by Fits.
    if (count > EmdFile::kMaxObjects) count = EmdFile::kMaxObjects;
    // The smallest object is a one-byte name plus two 4-byte counts.
    if (!in.Fits(count, 9)) return "object count exceeds the file";
    objects->resize(size_t(count));
    ObjectReader reader(in, materials);
    for (EmdFileObject& object : *objects) {
        if (const char* why = reader.Read(&object, alphaMesh)) return why;
    }
    return nullptr;
}

}  // namespace

bool EmdFile::Parse(const uint8_t* data, size_t size) {
    // Cleared first so a reused EmdFile keeps nothing from an earlier parse.
    Clear();
    Cursor in(data, size);
    uint16_t materialCount = 0;
    const char* why = ReadHeader(in, &materialCount);
    // Each section runs only while no reason has been set, so the first refusal is the one kept.
    if (!why) why = ReadMaterials(in, materialCount, &materials);
    if (!why) why = ReadTags(in, &tags);
    if (!why) why = ReadObjects(in, materials, &objects, &alphaMesh);
    if (why) {
        // Cleared again so a failed parse leaves no partly read objects.
        Clear();
        error_ = why;
        return false;
    }
    // error_ is set on both paths, because Clear leaves it untouched.
    error_ = "";
    return true;
}

void EmdFile::Clear() {
    materials.clear();
    tags.clear();
    objects.clear();
    // alphaMesh is reset here since ReadGroups only ever sets it to true.
    alphaMesh = false;
}
