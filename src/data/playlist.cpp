/*
 * Reads a playlist file's Name="..." tokens into a Playlist's entries until "End". It also steps
 * the shared MenuPlaylist or RacePlaylist through those entries and reshuffles each time it wraps
 * round.
 */
#include "data/playlist.h"

#include <cstdlib>
#include <utility>

#include "data/token_reader.h"
#include "platform/files.h"

Playlist MenuPlaylist;
Playlist RacePlaylist;

void ParsePlaylist(std::string_view text, const char* source, Playlist* list) {
    TokenReader reader(text, source);
    std::string_view token;
    while (reader.NextListItem(&token) == TokenReader::ListStep::kItem) {
        if (!reader.RoomForMore(list->entries.size())) break;
        // The entry is added before the pattern is matched, so a token that does not match still
        // leaves an empty entry in the list.
        list->entries.emplace_back();
        reader.ApplyQuoted(token, "Name", &list->entries.back());
    }
}

void LoadPlaylist(const std::string& path, Playlist* list) {
    std::string text;
    if (!ReadGameFile(path, &text)) return;
    ParsePlaylist(text, path.c_str(), list);
}

void ShufflePlaylist(Playlist* list) {
    const int count = static_cast<int>(list->entries.size());
    if (count == 0) return;
    for (int round = 0; round < 50; ++round) {
        const int a = std::rand() % count;
        const int b = std::rand() % count;
        std::swap(list->entries[a], list->entries[b]);
    }
}

int AdvancePlaylist(Playlist* list) {
    const int count = static_cast<int>(list->entries.size());
    if (count == 0) {
        list->current = 0;
        return -1;
    }
    ++list->current;
    // With 3 entries, a current of 2 becomes 3, wraps to 0 and the list is shuffled. A negative
    // current set elsewhere also wraps to 0.
    if (list->current >= count || list->current < 0) {
        list->current = 0;
        if (count > 1) ShufflePlaylist(list);
    }
    return list->current;
}

const char* CurrentPlaylistEntry(const Playlist& list) {
    if (list.current < 0 || list.current >= static_cast<int>(list.entries.size())) return nullptr;
    return list.entries[list.current].c_str();
}
