/*
 * Splits a generated scene file's token text into an announced record count and three sections of
 * typed, named records with their companion blocks, then decodes two record kinds into structs.
 * Tokens hands out the tokens from formats::SplitTokens one at a time, with one token of
 * lookahead. ParseSceneFile walks the grammar: the count, then per section a name, Begin, records
 * of the form type name Begin data End with an optional GFX Begin block of companions, and the
 * section's End. ReadSceneObject and ReadGameLogic then read one record's raw data tokens,
 * requiring each numeric token to parse in full and the token count to match exactly.
 */
#include "scene_file.h"

#include <cstdlib>

#include "formats/text_formats.h"

namespace {

// Forward-only cursor over the token list. Next and Peek return false at the end and then leave
// out untouched.
class Tokens {
public:
    explicit Tokens(std::vector<std::string> t) : t_(std::move(t)) {}
    bool Next(std::string* out) {
        if (i_ >= t_.size()) return false;
        *out = t_[i_++];
        return true;
    }
    bool Peek(std::string* out) const {
        if (i_ >= t_.size()) return false;
        *out = t_[i_];
        return true;
    }

private:
    std::vector<std::string> t_;
    size_t i_ = 0;
};

// Tokens up to the "End" that closes a record's data.
bool Data(Tokens& in, std::vector<std::string>* out) {
    std::string t;
    // Consumes the closing End itself. It returns false if the tokens run out first, which callers
    // report as unterminated.
    while (in.Next(&t)) {
        if (t == "End") return true;
        out->push_back(t);
    }
    return false;
}

// Accepts only a string that is entirely a number. end must have moved past at least one character
// and stopped at the terminator, so "1.5x" fails even though *v still receives strtof's partial
// value.
bool Float(const std::string& s, float* v) {
    char* end = nullptr;
    *v = std::strtof(s.c_str(), &end);
    return end && *end == '\0' && end != s.c_str();
}

// Same whole-string rule for base-10 integers; the long result is narrowed to int.
bool Int(const std::string& s, int* v) {
    char* end = nullptr;
    *v = int(std::strtol(s.c_str(), &end, 10));
    return end && *end == '\0' && end != s.c_str();
}

}  // namespace

// Puts a newline after every token, so the tokens a and b give "a\nb\n".
std::string SceneRecord::Text() const {
    std::string text;
    for (const std::string& t : data) text += t + "\n";
    return text;
}

const SceneCompanion* SceneRecord::Companion(const std::string& t) const {
    for (const SceneCompanion& c : companions)
        if (c.type == t) return &c;
    return nullptr;
}

// Counts each record once, plus once per companion, for comparison with total.
int SceneFile::CountedRecords() const {
    int n = 0;
    for (const auto& section : sections)
        for (const SceneRecord& r : section) n += 1 + int(r.companions.size());
    return n;
}

const SceneRecord* SceneFile::Find(const std::string& name) const {
    for (const auto& section : sections)
        for (const SceneRecord& r : section)
            if (r.name == name) return &r;
    return nullptr;
}

std::vector<const SceneRecord*> SceneFile::OfType(const std::string& type) const {
    std::vector<const SceneRecord*> out;
    for (const auto& section : sections)
        for (const SceneRecord& r : section)
            if (r.type == type) out.push_back(&r);
    return out;
}

SceneFile ParseSceneFile(const std::string& text) {
    SceneFile file;
    Tokens in(formats::SplitTokens(text));
    std::string t;
    // Records the reason and returns a copy of the file as parsed so far, with ok still false.
    auto fail = [&](const std::string& why) {
        file.problem = why;
        return file;
    };
    if (!in.Next(&t) || !Int(t, &file.total)) return fail("no record count");
    // Exactly three sections are read, because sections is a fixed array of three. Each needs a
    // name followed by Begin.
    for (auto& section : file.sections) {
        std::string name, begin;
        if (!in.Next(&name) || !in.Next(&begin) || begin != "Begin") return fail("no section");
        while (in.Next(&t) && t != "End") {
            SceneRecord r;
            r.type = t;
            if (!in.Next(&r.name) || !in.Next(&begin) || begin != "Begin")
                return fail("bad record " + r.type);
            if (!Data(in, &r.data)) return fail("unterminated " + r.name);
            // The GFX block is optional. It is recognised only right after a record's End, and its
            // companions are stored on that record.
            if (in.Peek(&t) && t == "GFX") {
                in.Next(&t);
                if (!in.Next(&begin) || begin != "Begin") return fail("bad GFX of " + r.name);
                while (in.Next(&t) && t != "End") {
                    SceneCompanion c;
                    c.type = t;
                    if (!in.Next(&begin) || begin != "Begin" || !Data(in, &c.data))
                        return fail("bad companion " + c.type + " of " + r.name);
                    r.companions.push_back(c);
                }
            }
            section.push_back(r);
        }
        if (t != "End") return fail("unterminated section " + name);
    }
    // Leftover tokens make the file invalid. ok is set only after the whole text has been
    // consumed.
    if (in.Next(&t)) return fail("tokens after the last section");
    file.ok = true;
    return file;
}

// An EMD record holds exactly 14 tokens: nine rotation floats, the x, y and z position, a height,
// and a quoted mesh name whose quotes are stripped ("\"a\"" is the shortest accepted). Without the
// physics companion the object is complete, and mass, bodyKind and primitives are left as out held
// them.
bool ReadSceneObject(const SceneRecord& record, SceneObject* out) {
    const auto& d = record.data;
    if (record.type != "EMD" || d.size() != 14) return false;
    out->name = record.name;
    for (int i = 0; i < 9; ++i)
        if (!Float(d[size_t(i)], &out->rotation[i])) return false;
    if (!Float(d[9], &out->position.x) || !Float(d[10], &out->position.y) ||
        !Float(d[11], &out->position.z) || !Float(d[12], &out->height))
        return false;
    if (d[13].size() < 3 || d[13].front() != '"' || d[13].back() != '"') return false;
    out->mesh = d[13].substr(1, d[13].size() - 2);
    const SceneCompanion* physics = record.Companion("TokamakPhysics");
    if (!physics) return true;
    const auto& p = physics->data;
    int count = 0;
    // The physics data is a count, seven tokens per primitive (offset x y z, size x y z, integer
    // type), then the mass and the body kind. So a count of 2 needs 2 * 7 + 3 = 17 tokens.
    if (p.empty() || !Int(p[0], &count) || p.size() != size_t(count) * 7 + 3) return false;
    for (int i = 0; i < count; ++i) {
        ScenePrimitive prim;
        const size_t b = 1 + size_t(i) * 7;
        if (!Float(p[b], &prim.offset.x) || !Float(p[b + 1], &prim.offset.y) ||
            !Float(p[b + 2], &prim.offset.z) || !Float(p[b + 3], &prim.size.x) ||
            !Float(p[b + 4], &prim.size.y) || !Float(p[b + 5], &prim.size.z) ||
            !Int(p[b + 6], &prim.type))
            return false;
        out->primitives.push_back(prim);
    }
    return Float(p[p.size() - 2], &out->mass) && Int(p.back(), &out->bodyKind);
}

// The data is a waypoint count, five tokens per waypoint (x, y, z, integer useTr, speed limit),
// then a cell count and a column and row per dust cell. The first check ensures the cell-count
// token exists, and the second fixes the total: 2 waypoints and 3 cells need 1 + 10 + 1 + 6 = 18
// tokens. Results are appended to out's vectors.
bool ReadGameLogic(const SceneRecord& record, SceneLogic* out) {
    const auto& d = record.data;
    int count = 0;
    if (d.empty() || !Int(d[0], &count) || count < 0 || d.size() < size_t(count) * 5 + 2)
        return false;
    for (int i = 0; i < count; ++i) {
        SceneWaypoint w;
        const size_t b = 1 + size_t(i) * 5;
        if (!Float(d[b], &w.p.x) || !Float(d[b + 1], &w.p.y) || !Float(d[b + 2], &w.p.z) ||
            !Int(d[b + 3], &w.useTr) || !Float(d[b + 4], &w.speedLimit))
            return false;
        out->waypoints.push_back(w);
    }
    const size_t c = 1 + size_t(count) * 5;
    int cells = 0;
    if (!Int(d[c], &cells) || d.size() != c + 1 + size_t(cells) * 2) return false;
    for (int i = 0; i < cells; ++i) {
        int col = 0, row = 0;
        if (!Int(d[c + 1 + size_t(i) * 2], &col) || !Int(d[c + 2 + size_t(i) * 2], &row))
            return false;
        out->dust.push_back({col, row});
    }
    return true;
}
