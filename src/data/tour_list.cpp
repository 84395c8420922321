/*
 * Reads the tournament file into TourRecords. ParseTourList takes each list item as a tournament's
 * name, then ReadTour reads Laps, Difficulty and Num_Tracks, three End-closed unlock lists (cars,
 * tracks, tours) and one four-field group per race. A tournament is appended only when every field
 * was read; text that ends inside a record drops that record, stops parsing and keeps the earlier
 * ones. Difficulties and race counts outside their ranges are clamped with a warning instead of
 * being rejected. FindTour searches TourList by exact name.
 */
#include "data/tour_list.h"

#include "data/data_warning.h"
#include "data/token_reader.h"
#include "platform/files.h"

std::vector<TourRecord> TourList;

namespace {

// Difficulty indexes the game's tables of names and driver settings.
void ClampDifficulty(const TokenReader& reader, const char* what, int* difficulty) {
    if (*difficulty >= 0 && *difficulty <= 2) return;
    // Out-of-range values go to the nearer end, so -3 becomes 0 and 7 becomes 2.
    DataWarning(reader.Source(), "line %d: %s difficulty %d is not 0, 1 or 2; using %d",
                reader.Line(), what, *difficulty, *difficulty < 0 ? 0 : 2);
    *difficulty = *difficulty < 0 ? 0 : 2;
}

// A list of bare names closed by its own "End"; false when the text runs out.
bool ReadNameList(TokenReader& reader, std::vector<Name64>* names) {
    std::string_view token;
    for (;;) {
        switch (reader.NextListItem(&token)) {
            case TokenReader::ListStep::kEnd:
                return true;
            case TokenReader::ListStep::kEndOfFile:
                return false;
            case TokenReader::ListStep::kItem:
                // Names past kMaxListEntries are still consumed, so the reader still reaches this
                // list's End and stays in step with the file.
                if (names->size() < kMaxListEntries) {
                    names->emplace_back();
                    reader.StoreText(token, &names->back(), "name");
                }
                break;
        }
    }
}

bool ReadRace(TokenReader& reader, TourRace* race) {
    if (!reader.ReadQuoted("TrackName", &race->trackName) ||
        !reader.ReadInt("Direction", &race->direction) || !reader.ReadInt("Laps", &race->laps) ||
        !reader.ReadInt("Difficulty", &race->difficulty)) {
        return false;
    }
    // Clamping runs only after all four fields were read; a race cut off by the end of the text
    // returns false and gives no difficulty warning.
    ClampDifficulty(reader, "race", &race->difficulty);
    return true;
}

// Everything after the Name token; false when the text ends inside the record.
bool ReadTour(TokenReader& reader, TourRecord* tour) {
    int requested = 0;
    if (!reader.ReadInt("Laps", &tour->laps) || !reader.ReadInt("Difficulty", &tour->difficulty) ||
        !reader.ReadInt("Num_Tracks", &requested)) {
        return false;
    }
    ClampDifficulty(reader, "tournament", &tour->difficulty);
    if (!ReadNameList(reader, &tour->unlockedCars) ||
        !ReadNameList(reader, &tour->unlockedTracks) ||
        !ReadNameList(reader, &tour->unlockedTours)) {
        return false;
    }

    if (requested < 0) {
        DataWarning(reader.Source(), "tournament \"%s\": Num_Tracks %d is negative; no races",
                    PrintableToken(tour->name.View()), requested);
        requested = 0;
    } else if (requested > kMaxTourRaces) {
        DataWarning(reader.Source(),
                    "tournament \"%s\": Num_Tracks %d is more than %d; the extra races are "
                    "skipped",
                    PrintableToken(tour->name.View()), requested, kMaxTourRaces);
    }
    // For example, Num_Tracks 12 gives trackCount 10, and a negative count has already become 0.
    tour->trackCount = requested < kMaxTourRaces ? requested : kMaxTourRaces;
    // The loop runs to requested, not to trackCount. With Num_Tracks 12, races 10 and 11 are read
    // into the local skipped record and discarded, so the next tournament's name is not taken from
    // their fields.
    for (int i = 0; i < requested; ++i) {
        TourRace skipped;
        TourRace* race = i < kMaxTourRaces ? &tour->races[i] : &skipped;
        if (!ReadRace(reader, race)) return false;
    }
    return true;
}

}  // namespace

void ParseTourList(std::string_view text, const char* source, std::vector<TourRecord>* list) {
    TokenReader reader(text, source);
    std::string_view token;
    size_t added = 0;
    while (reader.NextListItem(&token) == TokenReader::ListStep::kItem) {
        // The cap is checked before the record is read, so tournaments past the limit are left
        // unparsed.
        if (!reader.RoomForMore(added)) break;
        TourRecord tour;
        reader.ApplyQuoted(token, "Name", &tour.name);
        if (!ReadTour(reader, &tour)) {
            DataWarning(source, "the file ends inside the tournament \"%s\"; tournament dropped",
                        PrintableToken(tour.name.View()));
            break;
        }
        // A tournament joins the list only after ReadTour succeeded in full.
        list->push_back(std::move(tour));
        ++added;
    }
}

void LoadTourList(const std::string& path) {
    std::string text;
    // Parsing appends, so a second load adds every tournament again.
    if (!ReadGameFile(path, &text)) return;
    ParseTourList(text, path.c_str(), &TourList);
}

// The first match wins, so a later tournament with the same name cannot be found by name.
int FindTour(std::string_view name) {
    for (size_t i = 0; i < TourList.size(); ++i) {
        if (TourList[i].name == name) return static_cast<int>(i);
    }
    return -1;
}
