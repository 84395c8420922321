/*
 * Reads and writes the game's text files as sequences of whitespace-separated tokens. Each reader
 * splits the text with SplitTokens into a TokenStream and pulls tokens in the exact order the
 * matching writer emits them. Small helpers fail when a token is missing or does not parse
 * completely. Readers build results in locals and copy them to *out once their records parsed, and
 * FormatNumber gives writers a compact decimal form that ParseFloat reads back.
 */
#include "formats/text_formats.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace formats {
namespace {

// Hands out a text's tokens one at a time; once they run out, Next returns false and leaves *out
// unchanged.
class TokenStream {
public:
    explicit TokenStream(const std::string& text) : tokens_(SplitTokens(text)) {}
    bool Next(std::string* out) {
        if (pos_ >= tokens_.size()) return false;
        *out = tokens_[pos_++];
        return true;
    }
    bool Done() const { return pos_ >= tokens_.size(); }

private:
    std::vector<std::string> tokens_;
    size_t pos_ = 0;
};

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool ParseFloat(const std::string& s, float* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    *out = std::strtof(s.c_str(), &end);
    // The whole token must be a number: "1.5x" leaves end on 'x' and fails.
    return end && *end == 0;
}

bool ParseInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end != 0) return false;
    *out = int(v);
    return true;
}

bool KeyFloat(TokenStream& in, const std::string& key, float* out) {
    std::string t;
    // Key and value form one token with no blanks, such as MASS=1200, and the value parses from
    // just past the '='.
    return in.Next(&t) && StartsWith(t, key + "=") && ParseFloat(t.substr(key.size() + 1), out);
}

bool KeyInt(TokenStream& in, const std::string& key, int* out) {
    std::string t;
    return in.Next(&t) && StartsWith(t, key + "=") && ParseInt(t.substr(key.size() + 1), out);
}

bool Float(TokenStream& in, float* out) {
    std::string t;
    return in.Next(&t) && ParseFloat(t, out);
}

bool Int(TokenStream& in, int* out) {
    std::string t;
    return in.Next(&t) && ParseInt(t, out);
}

bool Triple(TokenStream& in, Vec3f* v) {
    return Float(in, &(*v)[0]) && Float(in, &(*v)[1]) && Float(in, &(*v)[2]);
}

std::string TripleText(const Vec3f& v) {
    return FormatNumber(v[0]) + " " + FormatNumber(v[1]) + " " + FormatNumber(v[2]);
}

// The layout's quoted string: words joined with single blanks up to the one
// that ends with a quote.
bool Quoted(TokenStream& in, std::string* out) {
    std::string word;
    if (!in.Next(&word) || word.empty() || word[0] != '"') return false;
    std::string text = word;
    // A lone quote token both starts and ends with '"', so at least two characters are needed
    // before a closing quote counts. Example: tokens "Main and menu" give Main menu; several
    // blanks between words come back as one.
    while (text.size() < 2 || text.back() != '"') {
        if (!in.Next(&word)) return false;
        text += " " + word;
    }
    *out = text.substr(1, text.size() - 2);
    return true;
}

bool Flag(TokenStream& in, bool* out) {
    int v = 0;
    if (!Int(in, &v)) return false;
    *out = v == 1;
    return true;
}

std::string QuotedText(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

std::vector<std::string> SplitTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : text) {
        // The cast keeps isspace defined for bytes above 127.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

std::string FormatNumber(double value) {
    // Magnitudes this small would print as 0.0000 or -0.0000; returning "0" here avoids "-0".
    if (std::fabs(value) < 0.00005) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", value);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string WriteCarFile(const CarFile& c) {
    std::string s;
    s += "Name=" + c.name + "\n";
    s += "MAX_SPEED=" + FormatNumber(c.maxSpeed) + "\n";
    s += "MAX_REVERSE_SPEED=" + FormatNumber(c.maxReverseSpeed) + "\n";
    s += "ACCEL=" + FormatNumber(c.accel) + "\n";
    s += "MAX_STEER=" + FormatNumber(c.maxSteer) + "\n";
    s += "STEER=" + FormatNumber(c.steer) + "\n";
    s += "MASS=" + FormatNumber(c.mass) + "\n";
    s += "front_spring=" + FormatNumber(c.frontSpring) + "\n";
    s += "rear_spring=" + FormatNumber(c.rearSpring) + "\n";
    // Refraction is an int and is written without decimals; blank lines produce no tokens, so
    // ReadCarFile ignores them.
    s += "Refraction=" + std::to_string(c.refraction) + "\n\n";
    s += c.bodyMesh + " Height=" + FormatNumber(c.bodyHeight) + "\n";
    s += TripleText(c.bodyOffset) + "\n";
    s += TripleText(c.box1Size) + "\n" + TripleText(c.box1Position) + "\n";
    s += TripleText(c.box2Size) + "\n" + TripleText(c.box2Position) + "\n\n";
    s += c.wheelMesh + " Height=" + FormatNumber(c.wheelHeight) + "\n";
    for (const Vec3f& w : c.wheels) s += TripleText(w) + "\n";
    s += "\n" + c.engineSound + "\n";
    s += FormatNumber(c.engineBaseHz) + " " + FormatNumber(c.engineTopHz) + "\n";
    s += FormatNumber(c.speedRating) + " " + FormatNumber(c.accelRating) + " " +
         FormatNumber(c.handlingRating) + " " + FormatNumber(c.massRating) + "\n";
    return s;
}

bool ReadCarFile(const std::string& text, CarFile* out, std::string* error) {
    TokenStream in(text);
    CarFile c;
    std::string t;
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // The name is the rest of one token, so it cannot contain whitespace, and an empty value is
    // rejected.
    if (!in.Next(&t) || !StartsWith(t, "Name=") || t.size() == 5) return fail("Name=");
    c.name = t.substr(5);
    if (!KeyFloat(in, "MAX_SPEED", &c.maxSpeed) ||
        !KeyFloat(in, "MAX_REVERSE_SPEED", &c.maxReverseSpeed) ||
        !KeyFloat(in, "ACCEL", &c.accel) || !KeyFloat(in, "MAX_STEER", &c.maxSteer) ||
        !KeyFloat(in, "STEER", &c.steer) || !KeyFloat(in, "MASS", &c.mass) ||
        !KeyFloat(in, "front_spring", &c.frontSpring) ||
        !KeyFloat(in, "rear_spring", &c.rearSpring) || !KeyInt(in, "Refraction", &c.refraction))
        return fail("car parameters");
    // Mesh paths are single tokens, and the Height= token must come right after.
    if (!in.Next(&c.bodyMesh) || !KeyFloat(in, "Height", &c.bodyHeight)) return fail("body mesh");
    if (!Triple(in, &c.bodyOffset) || !Triple(in, &c.box1Size) || !Triple(in, &c.box1Position) ||
        !Triple(in, &c.box2Size) || !Triple(in, &c.box2Position))
        return fail("body boxes");
    if (!in.Next(&c.wheelMesh) || !KeyFloat(in, "Height", &c.wheelHeight))
        return fail("wheel mesh");
    // Exactly four wheel triples are read, one per array slot.
    for (Vec3f& w : c.wheels)
        if (!Triple(in, &w)) return fail("wheel positions");
    if (!in.Next(&c.engineSound)) return fail("engine sound");
    if (!Float(in, &c.engineBaseHz) || !Float(in, &c.engineTopHz) || !Float(in, &c.speedRating) ||
        !Float(in, &c.accelRating) || !Float(in, &c.handlingRating) || !Float(in, &c.massRating))
        return fail("engine and ratings");
    // Any leftover token makes the whole file invalid, and out is left untouched.
    if (!in.Done()) return fail("tokens after the ratings");
    *out = c;
    return true;
}

std::string WriteNameList(const std::vector<std::string>& values) {
    std::string s;
    for (const std::string& v : values) s += "Name=\"" + v + "\"\n";
    return s + "End\n";
}

bool ReadNameList(const std::string& text, std::vector<std::string>* out) {
    TokenStream in(text);
    std::vector<std::string> values;
    std::string t;
    // Tokens after End are ignored; text without End fails.
    while (in.Next(&t)) {
        if (t == "End") {
            *out = values;
            return true;
        }
        // The token must be Name=" followed by at least one character and a closing quote; Name=""
        // is 7 characters and fails the size test.
        if (!StartsWith(t, "Name=\"") || t.size() < 8 || t.back() != '"') return false;
        values.push_back(t.substr(6, t.size() - 7));
    }
    return false;
}

std::string WriteWordList(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += w + "\n";
    return s + "End\n";
}

bool ReadWordList(const std::string& text, std::vector<std::string>* out) {
    TokenStream in(text);
    std::vector<std::string> words;
    std::string t;
    while (in.Next(&t)) {
        // A word spelled End closes the list, so a list that contains it reads back shorter.
        if (t == "End") {
            *out = words;
            return true;
        }
        words.push_back(t);
    }
    return false;
}

// ReadSkin sizes each element's pieces from this table, so WriteSkin's pieces must match it for
// the text to read back.
int SkinPieceCount(int type) {
    switch (type) {
        case 1:
        case 2:
            return 3;
        case 3:
            return 8;
        default:
            return 1;
    }
}

std::string WriteSkin(const std::vector<SkinElement>& elements) {
    std::string s = std::to_string(elements.size()) + "\n\n";
    for (size_t i = 0; i < elements.size(); ++i) {
        const SkinElement& e = elements[i];
        s += std::to_string(e.type) + "\n";
        for (int m : e.margins) s += std::to_string(m) + " ";
        // Turns the blank after the last margin into the line break.
        s.back() = '\n';
        for (const auto& p : e.pieces)
            s += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
                 " " + std::to_string(p[3]) + "\n";
        s += "\n";
    }
    return s;
}

bool ReadSkin(const std::string& text, std::vector<SkinElement>* out, std::string* error) {
    TokenStream in(text);
    int count = 0;
    // Counts above 1000 are refused before the element vector is sized.
    if (!Int(in, &count) || count < 0 || count > 1000) {
        if (error) *error = "bad element count";
        return false;
    }
    std::vector<SkinElement> elements(static_cast<size_t>(count));
    for (SkinElement& e : elements) {
        bool ok = Int(in, &e.type);
        // Once a read fails, ok stays false and the later Int calls are skipped.
        for (int& m : e.margins) ok = ok && Int(in, &m);
        e.pieces.resize(size_t(SkinPieceCount(e.type)));
        for (auto& p : e.pieces)
            for (int& v : p) ok = ok && Int(in, &v);
        if (!ok) {
            if (error) *error = "truncated skin element";
            return false;
        }
    }
    *out = elements;
    // True only if no tokens follow the last element.
    return in.Done();
}

std::string WriteFontWidths(const std::array<int, 128>& widths) {
    std::string s;
    for (int i = 0; i < 128; ++i)
        s += std::to_string(32 + i) + "=" + std::to_string(widths[size_t(i)]) + "\n";
    return s;
}

bool ReadFontWidths(const std::string& text, std::array<int, 128>* out) {
    TokenStream in(text);
    std::array<int, 128> widths{};
    std::string t;
    for (int& w : widths) {
        if (!in.Next(&t)) return false;
        size_t eq = t.find('=');
        // The part before '=' is not checked; only the token order decides which character a width
        // belongs to.
        if (eq == std::string::npos || !ParseInt(t.substr(eq + 1), &w)) return false;
    }
    *out = widths;
    return in.Done();
}

const char* ControlKeyword(ControlKind kind) {
    switch (kind) {
        case ControlKind::kStatic:
            return "Static";
        case ControlKind::kButton:
            return "Button";
        case ControlKind::kWinButton:
            return "WinButton";
        case ControlKind::kSlider:
            return "Slider";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

std::string WriteLayout(const std::vector<LayoutWindow>& windows) {
    std::string s;
    auto rect = [](int x, int y, int w, int h) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
               std::to_string(h);
    };
    for (const LayoutWindow& win : windows) {
        // Window and control names are written raw, so they must be single tokens for ReadLayout;
        // captions and texts may hold blanks because Quoted joins words.
        s += "Window " + win.name + " " + rect(win.x, win.y, win.w, win.h) + " " +
             QuotedText(win.caption) + "\nbegin\n";
        for (const LayoutControl& c : win.controls) {
            s += std::string("    ") + ControlKeyword(c.kind) + " " + c.name + " " +
                 rect(c.x, c.y, c.w, c.h);
            switch (c.kind) {
                case ControlKind::kStatic:
                    // Bools print as 0 or 1, which Flag reads back.
                    s += " " + std::to_string(c.centred) + " " + std::to_string(c.framed) + " " +
                         std::to_string(c.hasPicture);
                    if (c.hasPicture) s += " " + QuotedText(c.picture);
                    break;
                case ControlKind::kButton:
                    s += " " + std::to_string(c.centred) + " " + std::to_string(c.style);
                    break;
                // WinButton and Slider carry only the rectangle and the text.
                default:
                    break;
            }
            s += " " + QuotedText(c.text) + "\n";
        }
        s += "end\n\n";
    }
    return s;
}

bool ReadLayout(const std::string& text, std::vector<LayoutWindow>* out, std::string* error) {
    TokenStream in(text);
    std::vector<LayoutWindow> windows;
    std::string word;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Empty text gives true with no windows.
    while (in.Next(&word)) {
        if (word != "Window") return fail("expected Window, found " + word);
        LayoutWindow win;
        if (!in.Next(&win.name) || !Int(in, &win.x) || !Int(in, &win.y) || !Int(in, &win.w) ||
            !Int(in, &win.h) || !Quoted(in, &win.caption))
            return fail("bad window header");
        if (!in.Next(&word) || word != "begin") return fail("window without begin: " + win.name);
        for (;;) {
            if (!in.Next(&word)) return fail("window not closed: " + win.name);
            if (word == "end") break;
            LayoutControl c;
            if (word == "Static")
                c.kind = ControlKind::kStatic;
            else if (word == "Button")
                c.kind = ControlKind::kButton;
            else if (word == "WinButton")
                c.kind = ControlKind::kWinButton;
            else if (word == "Slider")
                c.kind = ControlKind::kSlider;
            else
                return fail("unknown word in " + win.name + ": " + word);
            bool ok = in.Next(&c.name) && Int(in, &c.x) && Int(in, &c.y) && Int(in, &c.w) &&
                      Int(in, &c.h);
            // Extra fields are read in the order WriteLayout writes them for each kind.
            if (ok && c.kind == ControlKind::kStatic) {
                ok = Flag(in, &c.centred) && Flag(in, &c.framed) && Flag(in, &c.hasPicture);
                if (ok && c.hasPicture) ok = Quoted(in, &c.picture);
            } else if (ok && c.kind == ControlKind::kButton) {
                ok = Flag(in, &c.centred) && Int(in, &c.style);
            }
            ok = ok && Quoted(in, &c.text);
            if (!ok) return fail("bad control record in " + win.name);
            win.controls.push_back(c);
        }
        windows.push_back(win);
    }
    *out = windows;
    return true;
}

}  // namespace formats
