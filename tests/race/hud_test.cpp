// The HUD node's scene record: quoted names with blanks, the written layout
// read back unchanged, and records that break their limits.

#include "race/hud.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scene/scene_reader.h"

namespace {

// Load's own return value is ignored here; a record counts as read only when the SceneReader over
// the string's bytes reports no failure afterwards.
bool LoadRecord(TNode_HUD* hud, const std::string& record) {
    SceneReader in(record.data(), record.size());
    hud->Load(in);
    return !in.Failed();
}

// Save writes to a FILE*, so the text goes through a temporary file. After Save, ftell gives the
// number of bytes written and sizes the buffer, rewind returns to the start, and the string is
// trimmed to the count fread actually returned.
std::string Saved(TNode_HUD& hud) {
    FILE* out = std::tmpfile();
    hud.Save(out);
    std::string text(size_t(std::ftell(out)), '\0');
    std::rewind(out);
    const size_t got = std::fread(text.data(), 1, text.size(), out);
    std::fclose(out);
    text.resize(got);
    return text;
}

// The three blanks inside "Speed   Arrow" come back as one. Load sets the texture folder to
// "Texture//HUD//" by itself. FindElement matches case-sensitively, so "map" is not "Map", and it
// returns -1 when nothing matches, while Element returns nullptr.
TEST(TNode_HUD, ReadsElementsWithQuotedNamesJoinedByOneBlank) {
    TNode_HUD hud;
    ASSERT_TRUE(
        LoadRecord(&hud,
                   "2\n"
                   "\"Speed   Arrow\" 0.1 0.2 0.3 0.4 0 0.25 1 0.75 -90 200 \"needle one.tga\"\n"
                   "\"Map\" 0.86 0.2 0.24 0.32 0 0 1 1 0 255 \"map.tga\"\n"));
    ASSERT_EQ(hud.elements.size(), 2u);
    const HudElement& arrow = hud.elements[0];
    EXPECT_STREQ(arrow.name, "Speed Arrow");
    EXPECT_FLOAT_EQ(arrow.x, 0.1f);
    EXPECT_FLOAT_EQ(arrow.h, 0.4f);
    EXPECT_FLOAT_EQ(arrow.tv0, 0.25f);
    EXPECT_FLOAT_EQ(arrow.tv1, 0.75f);
    EXPECT_FLOAT_EQ(arrow.angle, -90.0f);
    EXPECT_EQ(arrow.alpha, 200);
    EXPECT_TRUE(arrow.visible);
    EXPECT_STREQ(arrow.texture.name, "needle one.tga");
    EXPECT_STREQ(arrow.texture.folder, "Texture//HUD//");
    EXPECT_EQ(hud.FindElement("Map"), 1);
    EXPECT_EQ(hud.FindElement("Speed Arrow"), 0);
    EXPECT_EQ(hud.FindElement("map"), -1);
    EXPECT_EQ(hud.Element("Circle"), nullptr);
}

// Save puts the count and then each value, or each pair of values, on its own line: name, x y, w
// h, tu0 tv0, tu1 tv1, angle, alpha, picture, with a blank line at the end. Reading that text back
// must give the same name, angle and alpha.
TEST(TNode_HUD, WritesPairsOnALineAndReadsBackTheSameElements) {
    TNode_HUD hud;
    ASSERT_TRUE(LoadRecord(&hud, "1 \"Pl dot\" 0.5 0.25 0.02 0.03 0 0 1 1 12.5 128 \"dot.tga\""));
    const std::string text = Saved(hud);
    EXPECT_EQ(text, "1\n\"Pl dot\"\n0.5 0.25\n0.02 0.03\n0 0\n1 1\n12.5\n128\n\"dot.tga\"\n\n");
    TNode_HUD again;
    ASSERT_TRUE(LoadRecord(&again, text));
    ASSERT_EQ(again.elements.size(), 1u);
    EXPECT_STREQ(again.elements[0].name, "Pl dot");
    EXPECT_FLOAT_EQ(again.elements[0].angle, 12.5f);
    EXPECT_EQ(again.elements[0].alpha, 128);
}

// Each broken record must both fail the reader and leave no elements behind: a negative count, a
// huge count, fewer elements than the count, a cut inside an element, an unterminated picture
// quote, and a letter where x belongs.
TEST(TNode_HUD, RejectsRecordsThatBreakTheirLimits) {
    const std::string longName(64, 'n');
    const std::string longPicture(128, 'p');
    const char* const cases[] = {
        "-1",
        "100000",
        "2 \"Map\" 0.86 0.2 0.24 0.32 0 0 1 1 0 255 \"map.tga\"",  // one element short
        "1 \"Map\" 0.86 0.2",                                      // cut inside an element
        "1 \"Map\" 0.86 0.2 0.24 0.32 0 0 1 1 0 255 \"unterminated",
        "1 \"Map\" x 0.2 0.24 0.32 0 0 1 1 0 255 \"map.tga\"",
    };
    for (const char* record : cases) {
        TNode_HUD hud;
        EXPECT_FALSE(LoadRecord(&hud, record)) << record;
        EXPECT_TRUE(hud.elements.empty()) << record;
    }
    TNode_HUD hud;
    // One node is reused for all three loads. A 64-character name and a 128-character picture name
    // are refused, while the 63-character name below is accepted, which puts the name limit
    // between 63 and 64.
    EXPECT_FALSE(LoadRecord(&hud, "1 \"" + longName + "\" 0 0 1 1 0 0 1 1 0 255 \"a.tga\""));
    EXPECT_FALSE(LoadRecord(&hud, "1 \"Map\" 0 0 1 1 0 0 1 1 0 255 \"" + longPicture + "\""));
    // Names that fill the record exactly are kept whole.
    ASSERT_TRUE(LoadRecord(&hud, "1 \"" + longName.substr(1) + "\" 0 0 1 1 0 0 1 1 0 255 \"a\""));
    EXPECT_EQ(std::string(hud.elements[0].name), longName.substr(1));
}

}  // namespace
