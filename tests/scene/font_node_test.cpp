/*
 * Checks how the font node loads from a record. After a header, each item is read as a quoted
 * name, a quoted text, three numbers and four colour bytes. FindItem looks an item up by its name.
 * Release empties the items, and Load refuses records that break its limits.
 */
#include "gui/font_node.h"

#include <gtest/gtest.h>

#include <string>

#include "scene/scene_reader.h"

namespace {

// Init runs before every Load, and success means only that the reader did not fail.
bool LoadRecord(TNode_Font* font, const std::string& record) {
    font->Init();
    SceneReader in(record.data(), record.size());
    font->Load(in);
    return !in.Failed();
}

TEST(TNode_Font, ReadsItemsWithQuotedTextsAndFindsThemByName) {
    TNode_Font font;
    // The header ends with the item count, 3 here. The quoted name "big name" shows that a quoted
    // field may hold spaces, and an empty quoted text is accepted.
    ASSERT_TRUE(LoadRecord(&font,
                           "128 16 16 0.5 0.4 3\n"
                           "\"lap\" \"Lap 1 / 3\" 0.1 0.2 0.05 255 200 0 255\n"
                           "\"time\" \"\" 0.5 0.2 0.05 1 2 3 4\n"
                           "\"big name\" \"x\" 0 0 1 0 0 0 0\n"));
    ASSERT_EQ(font.items.size(), 3u);
    EXPECT_STREQ(font.items[0].text, "Lap 1 / 3");
    EXPECT_FLOAT_EQ(font.items[0].y, 0.2f);
    EXPECT_EQ(font.items[0].g, 200);
    EXPECT_STREQ(font.items[1].text, "");
    EXPECT_EQ(font.items[1].a, 4);
    EXPECT_EQ(font.cellW, 16);
    // The layout of the atlas stays as initialised, whatever the record's cell size.
    EXPECT_FLOAT_EQ(font.cellU, 0.0625f);
    EXPECT_FLOAT_EQ(font.advance, 0.5f);
    // FindItem matches the exact name and ignores visibility. So the hidden item is still found,
    // and "Lap", which only begins an item's text, is not.
    font.items[1].visible = false;
    EXPECT_EQ(font.FindItem("time"), 1);
    EXPECT_EQ(font.FindItem("big name"), 2);
    EXPECT_EQ(font.FindItem("Lap"), -1);
    font.Release();
    EXPECT_TRUE(font.items.empty());
}

// Texts may hold at most 127 characters, so 128 is refused while the same record one character
// shorter loads. A negative or huge count, an unclosed quote and a missing colour number each
// leave the reader failed.
TEST(TNode_Font, RefusesRecordsBeyondItsLimits) {
    const std::string longText(128, 'a');
    const struct {
        const char* name;
        std::string record;
    } cases[] = {
        {"text of 128 characters",
         "128 32 32 0.55 0.45 1 \"n\" \"" + longText + "\" 0 0 1 1 1 1 1"},
        {"negative item count", "128 32 32 0.55 0.45 -1"},
        {"a million items", "128 32 32 0.55 0.45 1000000"},
        {"unclosed quote", "128 32 32 0.55 0.45 1 \"name text 0 0 1 1 1 1 1"},
        {"number missing", "128 32 32 0.55 0.45 1 \"n\" \"t\" 0 0 1 1 1 1"},
    };
    for (const auto& c : cases) {
        TNode_Font font;
        EXPECT_FALSE(LoadRecord(&font, c.record)) << c.name;
        font.Release();
    }
    TNode_Font font;
    EXPECT_TRUE(LoadRecord(
        &font, "128 32 32 0.55 0.45 1 \"n\" \"" + longText.substr(1) + "\" 0 0 1 1 1 1 1"));
    font.Release();
}

}  // namespace
