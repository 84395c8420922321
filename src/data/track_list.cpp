/*
 * Reads the track file into TrackRecords. Each list item is a track name followed by three quoted
 * fields, read in this order: forward scene, backward scene and map texture. A record cut off by
 * the end of the text is dropped with a warning and ends parsing, and the earlier tracks stay.
 * FindTrack looks up TrackList by exact name and returns the first match.
 */
#include "data/track_list.h"

#include "data/data_warning.h"
#include "data/token_reader.h"
#include "platform/files.h"

std::vector<TrackRecord> TrackList;

void ParseTrackList(std::string_view text, const char* source, std::vector<TrackRecord>* list) {
    TokenReader reader(text, source);
    std::string_view token;
    size_t added = 0;
    for (;;) {
        const TokenReader::ListStep step = reader.NextListItem(&token);
        if (step != TokenReader::ListStep::kItem) break;
        // The cap is checked before a record is read, so tracks past the limit are left unread.
        if (!reader.RoomForMore(added)) break;

        TrackRecord track;
        reader.ApplyQuoted(token, "Name", &track.name);
        if (!reader.ReadQuoted("Track_Fwd", &track.forwardScene) ||
            !reader.ReadQuoted("Track_Bck", &track.backwardScene) ||
            !reader.ReadQuoted("MapTexture", &track.mapTextureName)) {
            DataWarning(source, "the file ends inside the track \"%s\"; track dropped",
                        PrintableToken(track.name.View()));
            break;
        }
        list->push_back(track);
        ++added;
    }
}

void LoadTrackList(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) return;  // a missing list is silently empty
    ParseTrackList(text, path.c_str(), &TrackList);
}

int FindTrack(std::string_view name) {
    for (size_t i = 0; i < TrackList.size(); ++i) {
        if (TrackList[i].name == name) return static_cast<int>(i);
    }
    return -1;
}
