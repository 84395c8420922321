/*
 * Tests pin down how TokenReader and its pattern helpers read game data text. AllTokens drains a
 * reader through Next to show where tokens split. Other cases check three reader behaviours: the
 * end of text stays reported across Next, ReadInt and NextListItem; warnings carry the file name
 * and line; and a field that fails to match keeps its old value while its token is still used up.
 * The free Match helpers are checked case by case for quoted, text, integer and float values.
 * AsFileToken is checked to write blanks as kBlankByte, so a written value reads back as exactly
 * one token.
 */
#include "data/token_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_test_support.h"

namespace {

// Collects every token Next yields until it returns false, so an empty result means the text held
// only whitespace or nothing at all.
std::vector<std::string> AllTokens(std::string_view text) {
    TokenReader reader(text, "test");
    std::vector<std::string> tokens;
    std::string_view token;
    while (reader.Next(&token)) tokens.emplace_back(token);
    return tokens;
}

}  // namespace

TEST(TokenReader, SplitsOnEveryKindOfWhitespaceAndNothingElse) {
    // Space, tab, CR, LF, vertical tab and form feed all split tokens, and runs of them count as
    // one gap; kBlankByte is not whitespace, so Wild, the byte and West stay one token.
    const std::string text = std::string(" a\tb\r\nc\v\fd  Wild") + kBlankByte + "West\n\n";
    EXPECT_EQ(AllTokens(text), (std::vector<std::string>{
                                   "a", "b", "c", "d", std::string("Wild") + kBlankByte + "West"}));
    EXPECT_TRUE(AllTokens("").empty());
    EXPECT_TRUE(AllTokens(" \n\t ").empty());
}

TEST(TokenReader, KeepsReportingTheEndOfTheText) {
    TokenReader reader("only", "test");
    std::string_view token;
    // After the single token, Next keeps returning false on every further call rather than
    // starting over.
    ASSERT_TRUE(reader.Next(&token));
    EXPECT_FALSE(reader.Next(&token));
    EXPECT_FALSE(reader.Next(&token));
    int value = 7;
    // ReadInt at the end of the text returns false and never writes its target, so 7 survives.
    EXPECT_FALSE(reader.ReadInt("Laps", &value));
    EXPECT_EQ(value, 7);
    // NextListItem also reports kEndOfFile once the text is spent, instead of a list item.
    EXPECT_EQ(reader.NextListItem(&token), TokenReader::ListStep::kEndOfFile);
}

TEST(TokenReader, CountsLinesForWarnings) {
    CapturedWarnings warnings;
    TokenReader reader("Laps=1\n\nLaps=x\n", "Data/Test.txt");
    int laps = 0;
    reader.ReadInt("Laps", &laps);
    reader.ReadInt("Laps", &laps);
    EXPECT_EQ(laps, 1);
    // Exactly one warning: the successful read stays quiet.
    ASSERT_EQ(warnings.Lines().size(), 1u);
    EXPECT_NE(warnings.Lines()[0].find("Data/Test.txt: line 3"), std::string::npos)
        << warnings.Lines()[0];
}

TEST(TokenPatterns, QuotedValueDropsTheFinalCharacterWhateverItIs) {
    struct Case {
        const char* token;
        bool matches;
        const char* value;
    };
    // The value is what follows Name=" with its last character removed, quote or not: Name="Count
    // gives Coun, and Name="a gives an empty value. Name=" alone fails because nothing is left to
    // read, and inner quotes are kept, as in a"b.
    const Case cases[] = {
        {"Name=\"Greece\"", true, "Greece"},
        {"Name=\"a\"", true, "a"},  // one letter in quotes
        {"Name=\"a", true, ""},     // no closing quote: the letter is lost
        {"Name=\"Count", true, "Coun"},
        {"Name=\"\"", true, ""},
        {"Name=\"", false, ""},  // nothing for %s to read
        {"Name=Greece", false, ""},
        {"name=\"Greece\"", false, ""},  // keys are case-sensitive
        {"Names=\"Greece\"", false, ""},
        {"Nam=\"Greece\"", false, ""},
        {"\"Greece\"", false, ""},
        {"Name=\"a\"b\"", true, "a\"b"},
    };
    for (const Case& c : cases) {
        // A sentinel shows that a failed match never writes the output.
        std::string_view value = "untouched";
        EXPECT_EQ(MatchQuoted(c.token, "Name", &value), c.matches) << c.token;
        EXPECT_EQ(value, c.matches ? c.value : "untouched") << c.token;
    }
}

TEST(TokenPatterns, TextValueIsTheWholeRestOfTheToken) {
    std::string_view value;
    // MatchText keeps every character after the key and =, a trailing quote included, but needs at
    // least one.
    ASSERT_TRUE(MatchText("Name=Beemer\"", "Name", &value));
    EXPECT_EQ(value, "Beemer\"");
    EXPECT_FALSE(MatchText("Name=", "Name", &value));
    EXPECT_FALSE(MatchText("Beemer", "Name", &value));
}

TEST(TokenPatterns, IntegersReadLikeScanfPercentI) {
    struct Case {
        const char* token;
        const char* key;
        int base;
        NumberMatch match;
        int value;
    };
    // Base 0 follows scanf %i: 0x means hex and a leading 0 means octal, and reading stops at the
    // first character that does not fit, so 12abc gives 12 and 08 gives 0. Anything outside int,
    // such as 2147483648 or 0xFFFFFFFF, reports kOutOfRange and, like kNoMatch, leaves the
    // sentinel -99 in place.
    const Case cases[] = {
        {"Laps=4", "Laps", 0, NumberMatch::kOk, 4},
        {"Laps=-3", "Laps", 0, NumberMatch::kOk, -3},
        {"Laps=+7", "Laps", 0, NumberMatch::kOk, 7},
        {"Laps=0x1F", "Laps", 0, NumberMatch::kOk, 31},
        {"Laps=010", "Laps", 0, NumberMatch::kOk, 8},  // %i reads a leading 0 as octal
        {"Laps=08", "Laps", 0, NumberMatch::kOk, 0},   // and stops at the 8
        {"Laps=010", "Laps", 10, NumberMatch::kOk, 10},
        {"Laps=12abc", "Laps", 0, NumberMatch::kOk, 12},
        {"Laps=2147483647", "Laps", 0, NumberMatch::kOk, 2147483647},
        {"Laps=-2147483648", "Laps", 0, NumberMatch::kOk, -2147483647 - 1},
        {"Laps=2147483648", "Laps", 0, NumberMatch::kOutOfRange, -99},
        {"Laps=0xFFFFFFFF", "Laps", 0, NumberMatch::kOutOfRange, -99},
        {"Laps=99999999999999999999999", "Laps", 0, NumberMatch::kOutOfRange, -99},
        {"Laps=", "Laps", 0, NumberMatch::kNoMatch, -99},
        {"Laps=abc", "Laps", 0, NumberMatch::kNoMatch, -99},
        {"Laps4", "Laps", 0, NumberMatch::kNoMatch, -99},
        {"Difficulty=1", "Laps", 0, NumberMatch::kNoMatch, -99},
        {"-1", "", 10, NumberMatch::kOk, -1},
        {"x1", "", 10, NumberMatch::kNoMatch, -99},
    };
    for (const Case& c : cases) {
        int value = -99;
        // With an empty key the whole token is the number, so -1 reads and x1 does not.
        EXPECT_EQ(MatchInt(c.token, c.key, c.base, &value), c.match) << c.token;
        EXPECT_EQ(value, c.value) << c.token;
    }
}

TEST(TokenPatterns, FloatsRejectWhatNoGameValueMayBe) {
    struct Case {
        const char* token;
        NumberMatch match;
        float value;
    };
    // Infinity, NaN and values beyond float range report kOutOfRange rather than being stored;
    // text after a valid number, as in .25kg, is ignored.
    const Case cases[] = {
        {"MASS=1.5", NumberMatch::kOk, 1.5f},
        {"MASS=-2e2", NumberMatch::kOk, -200.0f},
        {"MASS=3", NumberMatch::kOk, 3.0f},
        {"MASS=.25kg", NumberMatch::kOk, 0.25f},
        {"MASS=inf", NumberMatch::kOutOfRange, -1.0f},
        {"MASS=nan", NumberMatch::kOutOfRange, -1.0f},
        {"MASS=1e999", NumberMatch::kOutOfRange, -1.0f},
        {"MASS=heavy", NumberMatch::kNoMatch, -1.0f},
        {"MASS", NumberMatch::kNoMatch, -1.0f},
    };
    for (const Case& c : cases) {
        float value = -1.0f;
        EXPECT_EQ(MatchFloat(c.token, "MASS", &value), c.match) << c.token;
        EXPECT_EQ(value, c.value) << c.token;
    }
}

TEST(TokenReader, CutsLongValuesToTheFieldAndSaysSo) {
    CapturedWarnings warnings;
    // A 100-character name against a Name64 field: only the first 63 characters are kept, and a
    // warning names the limit.
    const std::string longName(100, 'x');
    const std::string text = "Name=\"" + longName + "\"";
    TokenReader reader(text, "test");
    Name64 name;
    ASSERT_TRUE(reader.ReadQuoted("Name", &name));
    EXPECT_EQ(name.View(), std::string(63, 'x'));
    EXPECT_TRUE(warnings.Contains("longer than 63"));
}

TEST(TokenReader, AMismatchKeepsTheFieldAndUsesUpItsPosition) {
    CapturedWarnings warnings;
    // Lap=3 misses the Laps key, yet ReadInt returns true and uses up the token: laps stays 5, and
    // the next ReadInt reads Difficulty=2 in step.
    TokenReader reader("Lap=3 Difficulty=2", "test");
    int laps = 5;
    int difficulty = 0;
    ASSERT_TRUE(reader.ReadInt("Laps", &laps));
    ASSERT_TRUE(reader.ReadInt("Difficulty", &difficulty));
    EXPECT_EQ(laps, 5);
    EXPECT_EQ(difficulty, 2);
    EXPECT_TRUE(warnings.Contains("\"Lap=3\" does not match Laps=%i"));
}

TEST(FileTokens, WriteBlanksAsTheBlankByteAndNeverAnEmptyToken) {
    // Spaces and tabs both become kBlankByte, an empty string becomes a single kBlankByte, and
    // text without blanks passes through unchanged.
    EXPECT_EQ(AsFileToken("Ann Lee\tJr"),
              std::string("Ann") + kBlankByte + "Lee" + kBlankByte + "Jr");
    EXPECT_EQ(AsFileToken(""), std::string(1, kBlankByte));
    EXPECT_EQ(AsFileToken("Greece"), "Greece");
    const std::string written = AsFileToken("a b");
    // The written pair reads back as exactly two tokens, so the empty value still takes up a token
    // instead of vanishing.
    EXPECT_EQ(AllTokens(written + "\n" + AsFileToken("")).size(), 2u);
}
