// extras.ini: the settings of what the game adds, read line by line, written
// with the defaults when missing.

#include "core/extras.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

// Each case parses into a fresh ExtraSettings, so a field the text leaves alone must come out as
// that struct's default; the empty text shows those defaults are results screen, speed readout and
// widescreen all on, in kilometres per hour.
TEST(Extras, ReadsEverySettingAndKeepsTheOldValueOfABadLine) {
    struct Case {
        const char* text;
        bool results, readout, widescreen;
        SpeedUnit unit;
    };
    const Case cases[] = {
        {"", true, true, true, SpeedUnit::kKilometresPerHour},
        {"ResultsScreen=0\nSpeedUnits=mph\n", false, true, true, SpeedUnit::kMilesPerHour},
        {"  Widescreen = off \r\nSpeedReadout=0", true, false, false,
         SpeedUnit::kKilometresPerHour},
        {"# a comment\n; another\nSpeedUnits=km/h\n", true, true, true,
         SpeedUnit::kKilometresPerHour},
        // Bad values, unknown keys and lines without '=' change nothing.
        {"ResultsScreen=maybe\nSpeedUnits=knots\nColour=red\nWidescreen\n", true, true, true,
         SpeedUnit::kKilometresPerHour},
        // The last of two lines wins.
        {"ResultsScreen=0\nResultsScreen=1\n", true, true, true, SpeedUnit::kKilometresPerHour},
    };
    for (const Case& c : cases) {
        ExtraSettings settings;
        ParseExtras(c.text, "extras.ini", &settings);
        EXPECT_EQ(settings.resultsScreen, c.results) << c.text;
        EXPECT_EQ(settings.speedReadout, c.readout) << c.text;
        EXPECT_EQ(settings.widescreen, c.widescreen) << c.text;
        EXPECT_EQ(settings.speedUnit, c.unit) << c.text;
    }
}

// Round trip through FormatExtras and ParseExtras; speedReadout is never changed here, so it must
// read back as its default, true.
TEST(Extras, WhatIsWrittenReadsBackTheSame) {
    ExtraSettings written;
    written.resultsScreen = false;
    written.speedUnit = SpeedUnit::kMilesPerHour;
    written.widescreen = false;
    ExtraSettings read;
    ParseExtras(FormatExtras(written), "extras.ini", &read);
    EXPECT_EQ(read.resultsScreen, false);
    EXPECT_EQ(read.speedReadout, true);
    EXPECT_EQ(read.speedUnit, SpeedUnit::kMilesPerHour);
    EXPECT_EQ(read.widescreen, false);
}

TEST(Extras, AMissingFileIsWrittenWithTheDefaultsAndAnEditedOneIsKept) {
    ScopedGameDir dir;
    // Setting the global to a non-default value first shows that LoadExtras replaces what gExtras
    // held rather than merging the file into it.
    gExtras.resultsScreen = false;  // left over from an earlier game
    LoadExtras();
    EXPECT_TRUE(gExtras.resultsScreen);
    std::string text;
    ASSERT_TRUE(ReadGameFile(kExtrasFile, &text));
    EXPECT_EQ(text, FormatExtras(ExtraSettings()));

    // Now the file exists, so LoadExtras reads it, and the text afterwards must still be exactly
    // what was written here.
    dir.WriteFile(kExtrasFile, "SpeedUnits=mph\n");
    LoadExtras();
    EXPECT_EQ(gExtras.speedUnit, SpeedUnit::kMilesPerHour);
    ASSERT_TRUE(ReadGameFile(kExtrasFile, &text));
    EXPECT_EQ(text, "SpeedUnits=mph\n") << "the player's file is never rewritten";
    // Puts the global back to the defaults for whatever test runs next.
    gExtras = ExtraSettings();
}

}  // namespace
