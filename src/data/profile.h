#pragma once
// The current player's profile and its five save slots, "Data//Profiles//Slot1"
// to "Slot5". Every name in it is one token of the file: a blank is held as byte
// 0xE0 (the font draws it as a blank), so what is saved reads back unchanged.

#include <string>
#include <string_view>
#include <vector>

#include "data/fixed_string.h"

constexpr int kProfileSlots = 5;
constexpr int kTourRaceFlags = 10;
constexpr int kTourPoints = 4;  // player, opponents 1..3
constexpr int kTourOpponents = 3;
extern const char* const kProfileFolder;  // "Data//Profiles//"

struct Profile {
    FixedString<256> name;
    int cameraMode = 1;
    int quickCar = 0;    // CarList index
    int quickTrack = 0;  // TrackList index
    int difficulty = 1;  // 0..2
    int reserved = 0;    // stored, never used
    int laps = 4;
    int direction = 0;      // 0 forward, 1 backward
    int opponents = 3;      // 0..3
    Name64 tournamentName;  // "-1" = no tournament in progress
    int hardMode = 1;
    int raceDone[kTourRaceFlags];
    int points[kTourPoints];
    Name64 opponentNames[kTourOpponents];
    int opponentCars[kTourOpponents];  // CarList indices
    int tournamentCar = 0;             // CarList index
    int tournamentIndex = 0;           // TourList index
    std::vector<Name64> unlockedCars;
    std::vector<Name64> unlockedTracks;
    std::vector<Name64> unlockedTours;
    FixedString<256> slotFile;  // "Slot1".."Slot5", set by the caller
};

extern Profile CurrentProfile;

// Every field but the slot file to its default, with this name (blanks become
// 0xE0, longer than 255 characters is cut); the unlocked lists hold the defaults.
void ResetProfile(std::string_view name);
// Defaults named "Player", then the slot's file read over them if it exists.
void LoadProfile(std::string_view slotFile);
// Writes the slot's file atomically (the folder is made when missing); false,
// with the old file untouched, when it cannot be written.
bool SaveProfile();
bool NewProfile(std::string_view slotFile, std::string_view name);
// The first token of the slot's file, or "-1" when there is none.
std::string PeekProfileName(std::string_view slotFile);
// Removes the slot's file; false when there was nothing to remove.
bool DeleteProfileFile(std::string_view slotFile);

// The same on any record, for the front end's tests and the fuzzer.
void ResetProfile(Profile* profile, std::string_view name);
// Reads the profile file's tokens over profile. Values out of their range (an
// index beyond a loaded list, a difficulty above 2) are reset to their default
// and warned; a file cut short keeps what it read and the defaults after it.
void ParseProfile(std::string_view text, const char* source, Profile* profile);
// The file text SaveProfile writes.
std::string FormatProfile(const Profile& profile);
