#pragma once
// The two music playlists: "Data//MenuSoundTrack.txt" for the front end and
// "Data//SoundTrack.txt" for races. Entries are music file paths from the game
// folder; the sound system opens the entry at `current` as a stream.

#include <string>
#include <string_view>
#include <vector>

#include "data/fixed_string.h"

struct Playlist {
    std::vector<Name64> entries;
    int current = 0;
};

extern Playlist MenuPlaylist;
extern Playlist RacePlaylist;

// Appends the file's entries to list; a missing file leaves it as it was.
// LoadPlaylist appends, as every list does: a caller that re-reads a playlist
// (the race controller does at each race) empties it first.
void LoadPlaylist(const std::string& path, Playlist* list);

// The reader behind LoadPlaylist, on the file's bytes (also the fuzzing entry).
void ParsePlaylist(std::string_view text, const char* source, Playlist* list);

// 50 exchanges of two entries picked independently with rand (a pick may hit
// the same entry twice). Does nothing to an empty list.
void ShufflePlaylist(Playlist* list);

// When a stream ends: the next entry; past the last one, back to 0 and, with
// more than one entry, shuffled. Returns the new current index, -1 when empty.
int AdvancePlaylist(Playlist* list);

// The entry to open now, or nullptr for an empty list (nothing is played).
const char* CurrentPlaylistEntry(const Playlist& list);
