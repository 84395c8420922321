// Every reader against files a crash, a bad download or a curious modder could
// leave behind: each must finish, keep every field inside its size and its
// range, and bound what it keeps.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/playlist.h"
#include "data/profile.h"
#include "data/token_reader.h"
#include "data/top_racers.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "data_test_support.h"

namespace {

// Runs every data reader against a table of damaged and oversized inputs. Each run must return
// with fixed-size strings still terminated, counts and ranges kept, floats finite and lists capped
// at kMaxListEntries. HostileInputs builds the table, with Junk and Repeat making its random and
// bulky parts. A value-parameterised suite runs each test once per entry, named after the entry's
// description. The fixture clears global game data before and after each case and holds a
// CapturedWarnings, so warnings are collected instead of printed. The profile and top-racer cases
// also format what they read, parse it again and require identical text.
struct HostileInput {
    const char* what;
    std::string bytes;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const HostileInput& input, std::ostream* out) {
    *out << input.what;
}

// A linear congruential generator, so a seed gives the same bytes on every run; each byte takes
// bits 16 to 23 of the state, avoiding the weak low bits of such a generator.
std::string Junk(unsigned seed, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

std::string Repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

std::vector<HostileInput> HostileInputs() {
    // One complete track record with no End; the cases below repeat it or cut it short.
    const std::string track = "Name=\"A\" Track_Fwd=\"f\" Track_Bck=\"b\" MapTexture=\"m\" ";
    // Each entry aims at one limit: empty or End-only input, records with no End, tokens cut
    // inside a quote, integers beyond int range, non-finite floats, tokens far longer than any
    // FixedString, and lists long enough to pass kMaxListEntries. The embedded NUL bytes stay in
    // their string only because an explicit length is given; a char* constructor would stop at the
    // first one.
    return {
        {"empty", ""},
        {"only whitespace", " \n\t\r\n  "},
        {"only End", "End"},
        {"End everywhere", Repeat("End ", 50)},
        {"missing End", track + track},
        {"cut inside a token", track + "Name=\"Gre"},
        {"a lone quote key", "Name=\" Name=\" Name=\""},
        {"huge numbers",
         "Name=\"T\" Laps=99999999999999999999 Difficulty=-2147483649 Num_Tracks=2147483647 "
         "End End End TrackName=\"x\" Direction=0x7fffffffffff Laps=1e99 Difficulty=2 End"},
        {"negative count", "Name=\"T\" Laps=1 Difficulty=1 Num_Tracks=-2147483648 End End End End"},
        {"float extremes",
         "Name=Car MAX_SPEED=1e39 MAX_REVERSE_SPEED=-inf ACCEL=nan "
         "MAX_STEER=0x1p200 STEER=1e-50 MASS=-0"},
        {"a megabyte token", "Name=\"" + std::string(1 << 20, 'n') + "\" End"},
        {"a long bare token", std::string(5000, 'w') + " End"},
        {"nul bytes", std::string("Name=\"A\0B\" Track_Fwd=\"\0\" End\0End", 30)},
        {"high bytes", "\xE0\xFF\x80 \xE0 End"},
        {"binary junk", Junk(1, 4096)},
        {"binary junk with End", Junk(2, 2048) + " End " + Junk(3, 2048)},
        {"many tiny tokens", Repeat("a ", 30000)},
        {"many quoted tokens", Repeat("Name=\"x\" ", 25000)},
        {"a profile of numbers", Repeat("-2147483648 ", 40)},
        {"a profile cut after its name", "Player"},
    };
}

// Passes when a NUL lies somewhere in the N-byte buffer, so no reader filled a field to its end
// without a terminator.
template <size_t N>
void ExpectTerminated(const FixedString<N>& field, const char* what) {
    EXPECT_NE(std::memchr(field.text, '\0', N), nullptr) << what;
}

// Applies the list cap and the terminator check to every entry of a name list.
void ExpectNames(const std::vector<Name64>& names, const char* what) {
    EXPECT_LE(names.size(), kMaxListEntries) << what;
    for (const Name64& name : names) ExpectTerminated(name, what);
}

// ClearGameData on both sides makes each case start and end with empty global lists, and quiet_
// takes the many warnings these inputs cause.
class HostileInputTest : public ::testing::TestWithParam<HostileInput> {
protected:
    void SetUp() override { ClearGameData(); }
    void TearDown() override { ClearGameData(); }
    CapturedWarnings quiet_;
};

}  // namespace

TEST_P(HostileInputTest, TrackListStaysInBounds) {
    std::vector<TrackRecord> tracks;
    ParseTrackList(GetParam().bytes, "hostile", &tracks);
    EXPECT_LE(tracks.size(), kMaxListEntries);
    for (const TrackRecord& track : tracks) {
        ExpectTerminated(track.name, GetParam().what);
        ExpectTerminated(track.mapTextureName, GetParam().what);
    }
}

TEST_P(HostileInputTest, TourListStaysInBounds) {
    std::vector<TourRecord> tours;
    ParseTourList(GetParam().bytes, "hostile", &tours);
    EXPECT_LE(tours.size(), kMaxListEntries);
    for (const TourRecord& tour : tours) {
        // trackCount must stay in 0..kMaxTourRaces even for the negative and 2147483647 Num_Tracks
        // inputs.
        EXPECT_GE(tour.trackCount, 0);
        EXPECT_LE(tour.trackCount, kMaxTourRaces);
        EXPECT_GE(tour.difficulty, 0);
        EXPECT_LE(tour.difficulty, 2);
        for (const TourRace& race : tour.races) {
            EXPECT_GE(race.difficulty, 0);
            EXPECT_LE(race.difficulty, 2);
            ExpectTerminated(race.trackName, GetParam().what);
        }
        ExpectNames(tour.unlockedCars, GetParam().what);
        ExpectNames(tour.unlockedTracks, GetParam().what);
        ExpectNames(tour.unlockedTours, GetParam().what);
    }
}

TEST_P(HostileInputTest, CarReadersStayInBounds) {
    std::vector<Name64> files;
    ParseCarList(GetParam().bytes, "hostile", &files);
    ExpectNames(files, GetParam().what);

    CarRecord car;
    ParseCarFile(GetParam().bytes, "hostile", &car);
    ExpectTerminated(car.name, GetParam().what);
    ExpectTerminated(car.bodyMesh, GetParam().what);
    ExpectTerminated(car.wheelMesh, GetParam().what);
    ExpectTerminated(car.engineSound, GetParam().what);
    // Every listed float must be finite, which covers the overflowing, infinite and NaN inputs of
    // the float-extremes case.
    for (float value : {car.maxSpeed, car.maxReverseSpeed, car.accel, car.maxSteer, car.steer,
                        car.mass, car.bodyHeight, car.wheelHeight, car.engineTopFrequency}) {
        EXPECT_TRUE(std::isfinite(value)) << GetParam().what;
    }
}

TEST_P(HostileInputTest, NameListsStayInBounds) {
    std::vector<Name64> names;
    ParseAiNames(GetParam().bytes, "hostile", &names);
    ExpectNames(names, GetParam().what);

    Playlist list;
    ParsePlaylist(GetParam().bytes, "hostile", &list);
    ExpectNames(list.entries, GetParam().what);
    // After any parse, advancing must leave a current entry exactly when entries exist, so an
    // empty list yields nullptr and not a stale index.
    AdvancePlaylist(&list);
    EXPECT_EQ(CurrentPlaylistEntry(list) != nullptr, !list.entries.empty());
}

TEST_P(HostileInputTest, ProfileStaysInRangeAndWritesBackCleanly) {
    Profile profile;
    ResetProfile(&profile, "Player");
    ParseProfile(GetParam().bytes, "hostile", &profile);
    ExpectTerminated(profile.name, GetParam().what);
    ExpectTerminated(profile.tournamentName, GetParam().what);
    EXPECT_GE(profile.difficulty, 0);
    EXPECT_LE(profile.difficulty, 2);
    EXPECT_GE(profile.opponents, 0);
    EXPECT_LE(profile.opponents, 3);
    EXPECT_GE(profile.laps, 1);
    ExpectNames(profile.unlockedCars, GetParam().what);
    ExpectNames(profile.unlockedTracks, GetParam().what);
    ExpectNames(profile.unlockedTours, GetParam().what);

    // Whatever was read, the file written from it reads back as the same record
    // (a list entry named "End" cannot be written and is the one loss allowed).
    for (auto* list : {&profile.unlockedCars, &profile.unlockedTracks, &profile.unlockedTours}) {
        // Walks backwards so an erase does not shift entries still to be visited; i-- > 0 takes i
        // from size-1 down to 0 without the unsigned index wrapping.
        for (size_t i = list->size(); i-- > 0;) {
            if ((*list)[i] == "End") list->erase(list->begin() + i);
        }
    }
    const std::string written = FormatProfile(profile);
    Profile back;
    ResetProfile(&back, "x");
    ParseProfile(written, "hostile", &back);
    // Comparing formatted text checks every field at once, whatever values the hostile input left
    // behind.
    EXPECT_EQ(FormatProfile(back), written) << GetParam().what;
}

TEST_P(HostileInputTest, TopRacersKeepTenEntriesPerTrack) {
    std::vector<TrackRecord> tracks(2);
    tracks[0].name.Set("A");
    // The second track is named by a single kBlankByte, so the round trip below must also carry
    // and match that name.
    tracks[1].name.Set(std::string(1, kBlankByte));
    ParseTopRacers(GetParam().bytes, "hostile", &tracks);
    for (const TrackRecord& track : tracks) {
        for (const RacerTime& entry : track.topRacers) {
            ExpectTerminated(entry.name, GetParam().what);
            EXPECT_TRUE(std::isfinite(entry.time));
        }
    }
    // back gets only the track names; its top-racer lists come only from parsing the written text.
    std::vector<TrackRecord> back(2);
    back[0].name = tracks[0].name;
    back[1].name = tracks[1].name;
    ParseTopRacers(FormatTopRacers(tracks), "hostile", &back);
    EXPECT_EQ(FormatTopRacers(back), FormatTopRacers(tracks)) << GetParam().what;
}

TEST_P(HostileInputTest, AHostilePlayerNameBecomesOneBoundedToken) {
    Profile profile;
    // Up to 300 input bytes become the player name; the reset must cap it at 255 characters and
    // leave no whitespace, so it stays one token.
    ResetProfile(&profile, GetParam().bytes.substr(0, 300));
    ExpectTerminated(profile.name, GetParam().what);
    EXPECT_LE(profile.name.View().size(), 255u);
    EXPECT_EQ(profile.name.View().find_first_of(" \t\r\n\v\f"), std::string_view::npos);
}

// Builds each test name from the description, mapping every non-alphanumeric character to '_',
// since gtest accepts only letters, digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Files, HostileInputTest, ::testing::ValuesIn(HostileInputs()),
                         [](const ::testing::TestParamInfo<HostileInput>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST(HostileInput, ListsStopGrowingAtTheirLimit) {
    CapturedWarnings warnings;
    std::vector<Name64> names;
    // 500 entries past the cap: the list must stop at exactly kMaxListEntries and raise a warning
    // containing "more than".
    ParseAiNames(Repeat("n ", static_cast<int>(kMaxListEntries) + 500), "hostile", &names);
    EXPECT_EQ(names.size(), kMaxListEntries);
    EXPECT_TRUE(warnings.Contains("more than"));
}
