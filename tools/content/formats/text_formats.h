#pragma once
#include <array>
#include <string>
#include <vector>

namespace formats {

// The game's whitespace-token text files. Writers produce exactly the token order
// the game expects; readers follow the same grammar and fail on any mismatch.

using Vec3f = std::array<float, 3>;

std::vector<std::string> SplitTokens(const std::string& text);
// Shortest fixed-point form with at most four decimals ("1.5", "-0.25", "12").
std::string FormatNumber(double value);

struct CarFile {
    std::string name;  // display name; a blank is written as byte 0xE0
    float maxSpeed = 0, maxReverseSpeed = 0, accel = 0, maxSteer = 0, steer = 0, mass = 0;
    float frontSpring = 0, rearSpring = 0;
    int refraction = 0;
    std::string bodyMesh;  // relative to "Meshes/Cars/"
    float bodyHeight = 0;
    Vec3f bodyOffset{}, box1Size{}, box1Position{}, box2Size{}, box2Position{};
    std::string wheelMesh;
    float wheelHeight = 0;
    std::array<Vec3f, 4> wheels{};  // 1 and 2 are the front wheels
    std::string engineSound;        // relative to "Sound//SFX//"
    float engineBaseHz = 0, engineTopHz = 0;
    float speedRating = 0, accelRating = 0, handlingRating = 0, massRating = 0;
};
std::string WriteCarFile(const CarFile& car);
bool ReadCarFile(const std::string& text, CarFile* out, std::string* error = nullptr);

// Name="value" tokens closed by End (CarList.txt and the playlists).
std::string WriteNameList(const std::vector<std::string>& values);
bool ReadNameList(const std::string& text, std::vector<std::string>* out);
// Bare words closed by End ("AI Names.txt").
std::string WriteWordList(const std::vector<std::string>& words);
bool ReadWordList(const std::string& text, std::vector<std::string>* out);

// Skin.txt: element count, then per element type, four margins in 1024x768
// reference pixels and its pieces as x1 y1 x2 y2 in atlas pixels.
struct SkinElement {
    int type = 0;
    std::array<int, 4> margins{};  // left, top, right, bottom
    std::vector<std::array<int, 4>> pieces;
};
int SkinPieceCount(int type);
std::string WriteSkin(const std::vector<SkinElement>& elements);
bool ReadSkin(const std::string& text, std::vector<SkinElement>* out, std::string* error = nullptr);

// FontWidth.ini: 128 code=width tokens, token n for character 32 + n.
std::string WriteFontWidths(const std::array<int, 128>& widths);
bool ReadFontWidths(const std::string& text, std::array<int, 128>* out);

// GUI.txt: windows with their controls, positions in 1024x768 reference pixels.
enum class ControlKind { kStatic, kButton, kWinButton, kSlider };
const char* ControlKeyword(ControlKind kind);

struct LayoutControl {
    ControlKind kind = ControlKind::kStatic;
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    bool centred = false;     // Static, Button
    bool framed = false;      // Static
    bool hasPicture = false;  // Static
    std::string picture;      // Static with a picture: file in "Texture/"
    int style = 0;            // Button
    std::string text;
};
struct LayoutWindow {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    std::string caption;
    std::vector<LayoutControl> controls;
};
std::string WriteLayout(const std::vector<LayoutWindow>& windows);
// Reads by the game's rules (quoted strings joined word by word).
bool ReadLayout(const std::string& text, std::vector<LayoutWindow>* out,
                std::string* error = nullptr);

}  // namespace formats
