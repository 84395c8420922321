/*
 * Keeps the player profile as a record of fixed fields plus three unlocked-name lists, stored in a
 * slot file of whitespace-separated tokens. LoadProfile resets CurrentProfile to defaults, then
 * ParseProfile reads tokens over it in the file's fixed order. CheckRanges then pulls bad values
 * back to defaults. FormatProfile writes the same order back, and SaveProfile passes that text to
 * WriteDataFileAtomically. Fields are found by position, not by key, so ReadProfileTokens and
 * FormatProfile must keep identical orders.
 */
#include "data/profile.h"

#include <climits>
#include <cstdio>

#include "data/car_list.h"
#include "data/data_file.h"
#include "data/data_warning.h"
#include "data/token_reader.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "platform/files.h"

const char* const kProfileFolder = "Data//Profiles//";
Profile CurrentProfile;

namespace {

// The names the game unlocks for a new player; 0xE0 stands for a blank.
const char* const kDefaultCars[] = {"Beemer", "Mars"};
// Each 0xE0 escape ends its literal. Written as one literal, "\xE01" would be read as a single hex
// escape that takes in the digit.
const char* const kDefaultTracks[] = {
    "Countryside\xE0"
    "1",
    "Wild\xE0West\xE0"
    "1",
    "Greece"};
const char* const kDefaultTours[] = {
    "Tour\xE0"
    "1"};

template <size_t N>
void FillNames(std::vector<Name64>* list, const char* const (&names)[N]) {
    // The list is emptied first, so a reset replaces the unlocked names rather than adding to
    // them. Set cuts any name beyond 63 characters.
    list->clear();
    for (const char* name : names) {
        list->emplace_back();
        list->back().Set(name);
    }
}

std::string SlotPath(std::string_view slotFile) {
    return std::string(kProfileFolder) + std::string(slotFile);
}

// Empties the list and reads names up to its "End"; false at the end of the text.
bool ReadNames(TokenReader& reader, std::vector<Name64>* list) {
    list->clear();
    std::string_view token;
    for (;;) {
        const TokenReader::ListStep step = reader.NextListItem(&token);
        if (step == TokenReader::ListStep::kEnd) return true;
        if (step == TokenReader::ListStep::kEndOfFile) return false;
        // Past kMaxListEntries, tokens are still taken but not stored. The reader keeps going
        // until "End", so the lists after this one stay in step.
        if (list->size() < kMaxListEntries) {
            list->emplace_back();
            reader.StoreText(token, &list->back(), "name");
        }
    }
}

// Stops only when the text ends. A token that is not a number leaves its field unchanged and still
// uses up its position.
bool ReadInts(TokenReader& reader, int* const* fields, int count) {
    for (int i = 0; i < count; ++i) {
        if (!reader.ReadDecimal(fields[i])) return false;
    }
    return true;
}

bool ReadArray(TokenReader& reader, int* fields, int count) {
    for (int i = 0; i < count; ++i) {
        if (!reader.ReadDecimal(&fields[i])) return false;
    }
    return true;
}

// Reads in the file's order, which differs from the record's (quick car and
// tournament index move); false when the text ends before the last list.
bool ReadProfileTokens(TokenReader& reader, Profile* profile) {
    // File order is: name, these 8 settings, tournament name, hard mode, 10 race flags, 4 points,
    // 3 opponent names, quick and tournament car, 3 opponent cars. That makes 33 tokens before the
    // three lists.
    int* const settings[] = {&profile->cameraMode, &profile->quickTrack,     &profile->difficulty,
                             &profile->reserved,   &profile->laps,           &profile->direction,
                             &profile->opponents,  &profile->tournamentIndex};
    int* const cars[] = {&profile->quickCar, &profile->tournamentCar};
    // The || chain stops at the first field that hits the end of the text. Every later field keeps
    // what it held before; LoadProfile has reset those fields to defaults.
    if (!reader.ReadBare(&profile->name) || !ReadInts(reader, settings, 8) ||
        !reader.ReadBare(&profile->tournamentName) || !reader.ReadDecimal(&profile->hardMode) ||
        !ReadArray(reader, profile->raceDone, kTourRaceFlags) ||
        !ReadArray(reader, profile->points, kTourPoints)) {
        return false;
    }
    for (Name64& opponent : profile->opponentNames) {
        if (!reader.ReadBare(&opponent)) return false;
    }
    return ReadInts(reader, cars, 2) && ReadArray(reader, profile->opponentCars, kTourOpponents) &&
           ReadNames(reader, &profile->unlockedCars) &&
           ReadNames(reader, &profile->unlockedTracks) &&
           ReadNames(reader, &profile->unlockedTours);
}

void KeepInRange(const char* source, const char* what, int low, int high, int fallback,
                 int* value) {
    // Both bounds are inclusive. For example, a difficulty of 3 against 0..2 is warned about and
    // becomes the fallback 1.
    if (*value >= low && *value <= high) return;
    DataWarning(source, "%s %d is outside %d..%d; using %d", what, *value, low, high, fallback);
    *value = fallback;
}

// An index the front end would use into a list that is loaded; lists not loaded
// yet (empty) cannot be checked.
void KeepIndex(const char* source, const char* what, size_t listSize, int* value, int none = 0) {
    if (listSize == 0) return;
    // The range is none..size-1, but the fallback is always 0. With 5 cars, an opponent car may be
    // -1..4, and 7 becomes 0.
    KeepInRange(source, what, none, static_cast<int>(listSize) - 1, 0, value);
}

void CheckRanges(const char* source, Profile* profile) {
    KeepInRange(source, "difficulty", 0, 2, 1, &profile->difficulty);
    KeepInRange(source, "direction", 0, 1, 0, &profile->direction);
    KeepInRange(source, "opponents", 0, 3, 3, &profile->opponents);
    KeepInRange(source, "hard mode", 0, 1, 1, &profile->hardMode);
    // As many as a race can take (--race allows 1 to 99); more would never end.
    KeepInRange(source, "laps", 1, 99, 4, &profile->laps);
    // These checks apply only if the lists were loaded before the profile was parsed; an empty
    // list leaves the index as read.
    KeepIndex(source, "quick car", CarList.size(), &profile->quickCar);
    KeepIndex(source, "tournament car", CarList.size(), &profile->tournamentCar);
    for (int& car : profile->opponentCars) {
        KeepIndex(source, "opponent car", CarList.size(), &car, -1);
    }
    KeepIndex(source, "quick track", TrackList.size(), &profile->quickTrack);
    KeepIndex(source, "tournament index", TourList.size(), &profile->tournamentIndex);
}

void AppendLine(std::string* text, std::string_view token) {
    text->append(token);
    text->push_back('\n');
}

void AppendInt(std::string* text, int value) {
    AppendLine(text, std::to_string(value));
}

void AppendNames(std::string* text, const std::vector<Name64>& names, const char* what) {
    for (const Name64& name : names) {
        // "End" inside a list would close it early and shift the rest of the file.
        if (name == "End") {
            DataWarning("profile", "an unlocked %s named \"End\" cannot be saved", what);
            continue;
        }
        // AsFileToken turns blanks into 0xE0 and an empty name into one 0xE0 byte, so each name
        // stays exactly one token.
        AppendLine(text, AsFileToken(name.View()));
    }
    // Every list is closed, even an empty one, because ReadNames reads up to its "End".
    AppendLine(text, "End");
}

}  // namespace

void ResetProfile(Profile* profile, std::string_view name) {
    // Blanks become 0xE0, and Set cuts the name at 255 characters without a warning. slotFile is
    // left as it is, which NewProfile relies on.
    profile->name.Set(BlanksToBlankByte(name));
    profile->cameraMode = 1;
    profile->quickCar = 0;
    profile->quickTrack = 0;
    profile->difficulty = 1;
    profile->reserved = 0;
    profile->laps = 4;
    profile->direction = 0;
    profile->opponents = 3;
    profile->tournamentName.Set("-1");
    profile->hardMode = 1;
    for (int& done : profile->raceDone) done = -1;
    for (int& points : profile->points) points = 0;
    for (Name64& opponent : profile->opponentNames) opponent.Set("-1");
    for (int& car : profile->opponentCars) car = 0;
    profile->tournamentCar = 0;
    profile->tournamentIndex = 0;
    FillNames(&profile->unlockedCars, kDefaultCars);
    FillNames(&profile->unlockedTracks, kDefaultTracks);
    FillNames(&profile->unlockedTours, kDefaultTours);
}

void ParseProfile(std::string_view text, const char* source, Profile* profile) {
    TokenReader reader(text, source);
    // Line() is the line of the last token read, so the warning shows where reading stopped.
    if (!ReadProfileTokens(reader, profile)) {
        DataWarning(source, "the profile ends early; the values after line %d are defaults",
                    reader.Line());
    }
    // Ranges are checked even after an early end, covering defaults and read values alike.
    CheckRanges(source, profile);
}

std::string FormatProfile(const Profile& profile) {
    std::string text;
    AppendLine(&text, AsFileToken(profile.name.View()));
    for (int value :
         {profile.cameraMode, profile.quickTrack, profile.difficulty, profile.reserved,
          profile.laps, profile.direction, profile.opponents, profile.tournamentIndex}) {
        AppendInt(&text, value);
    }
    AppendLine(&text, AsFileToken(profile.tournamentName.View()));
    AppendInt(&text, profile.hardMode);
    for (int done : profile.raceDone) AppendInt(&text, done);
    for (int points : profile.points) AppendInt(&text, points);
    for (const Name64& opponent : profile.opponentNames) {
        AppendLine(&text, AsFileToken(opponent.View()));
    }
    AppendInt(&text, profile.quickCar);
    AppendInt(&text, profile.tournamentCar);
    for (int car : profile.opponentCars) AppendInt(&text, car);
    AppendNames(&text, profile.unlockedCars, "car");
    AppendNames(&text, profile.unlockedTracks, "track");
    AppendNames(&text, profile.unlockedTours, "tournament");
    return text;
}

void ResetProfile(std::string_view name) {
    ResetProfile(&CurrentProfile, name);
}

void LoadProfile(std::string_view slotFile) {
    // Resetting first means a missing, empty or short file still yields a complete profile. The
    // reset does not touch slotFile, so the slot set next survives.
    ResetProfile("Player");
    CurrentProfile.slotFile.Set(slotFile);
    const std::string path = SlotPath(CurrentProfile.slotFile.View());
    std::string text;
    if (!ReadGameFile(path, &text)) return;  // an empty slot keeps the defaults, silently
    ParseProfile(text, path.c_str(), &CurrentProfile);
}

bool SaveProfile() {
    if (CurrentProfile.slotFile.Empty()) {
        DataWarning("profile", "no save slot chosen; the profile is not saved");
        return false;
    }
    const std::string path = SlotPath(CurrentProfile.slotFile.View());
    // A failure is reported to the player by the writer.
    return WriteDataFileAtomically(path, FormatProfile(CurrentProfile));
}

bool NewProfile(std::string_view slotFile, std::string_view name) {
    // ResetProfile leaves this slot file in place, so SaveProfile writes the new profile to it.
    CurrentProfile.slotFile.Set(slotFile);
    ResetProfile(name);
    return SaveProfile();
}

std::string PeekProfileName(std::string_view slotFile) {
    std::string text;
    // Returns "-1" when there is no file, or when the file holds no token.
    if (!ReadGameFile(SlotPath(slotFile), &text)) return "-1";
    TokenReader reader(text, "profile");
    std::string_view first;
    if (!reader.Next(&first)) return "-1";
    // The token goes through a 256-byte field, so it is cut at 255 characters like a loaded name,
    // here without a warning.
    FixedString<256> name;
    name.Set(first);
    return std::string(name.View());
}

bool DeleteProfileFile(std::string_view slotFile) {
    return RemoveGameFile(SlotPath(slotFile));
}
