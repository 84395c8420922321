#pragma once
// The Top Racers list: the ten best lap times of every track, kept in the track
// records and stored for all tracks together in "Data/TopTen.txt".

#include <string>
#include <string_view>
#include <vector>

#include "data/track_list.h"

// Every track's table to its defaults: ten different names drawn from
// AiNameList (repeats only when it holds fewer than ten different names) with
// times 20 + 1.5 i - 1.4 r seconds, r a random fraction.
void ResetTopRacers();

// Reads the file over the tables; a missing file leaves them as they are.
// Tables of tracks not in TrackList go to ForeignTopRacerTables.
void LoadTopRacers(const std::string& path);
// Writes every track's table atomically; false, with the old file untouched,
// when it cannot be written.
bool SaveTopRacers(const std::string& path);

// Offers a lap time to a track's table: it goes in above the first entry that is
// strictly slower, the entries below move down and the tenth is dropped.
// Returns whether it entered the table. The name is stored as one token (blanks
// become 0xE0).
bool InsertRacerTime(int track, std::string_view name, float time);

// The table of a track the game does not know (its track left TrackList.txt,
// perhaps only for a while): kept token for token and written back unchanged.
struct ForeignTopRacers {
    std::string track;
    std::vector<std::string> tokens;  // the ten (name, time) pairs as they stood
};
// What LoadTopRacers read for tracks not in TrackList; SaveTopRacers writes it back.
extern std::vector<ForeignTopRacers> ForeignTopRacerTables;

// The readers and writer on any track list (also the fuzzing entry). A table is
// applied only when all its ten pairs are present. Tables of unknown tracks go
// to foreign when it is given (else they are skipped) and FormatTopRacers writes
// them after the known ones, unless a known track has taken the name.
void ParseTopRacers(std::string_view text, const char* source, std::vector<TrackRecord>* tracks,
                    std::vector<ForeignTopRacers>* foreign = nullptr);
std::string FormatTopRacers(const std::vector<TrackRecord>& tracks,
                            const std::vector<ForeignTopRacers>& foreign = {});
