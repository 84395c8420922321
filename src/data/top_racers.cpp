#include "data/top_racers.h"

#include <cstdio>
#include <cstdlib>

#include "core/random.h"
#include "data/ai_names.h"
#include "data/data_file.h"
#include "data/data_warning.h"
#include "data/token_reader.h"
#include "platform/files.h"

std::vector<ForeignTopRacers> ForeignTopRacerTables;

namespace {

constexpr int kTokensPerTable = 2 * kTopRacersPerTrack;

bool NameUsed(const RacerTime* table, int count, const Name64& name) {
    for (int i = 0; i < count; ++i) {
        if (table[i].name == name) return true;
    }
    return false;
}

// A random AiNameList entry unlike the table's first `filled` names. Picking
// among the unused names is the same draw as drawing again until one differs,
// and it ends even when the list has fewer than ten different names.
const Name64* DrawDefaultName(const RacerTime* table, int filled) {
    if (AiNameList.empty()) return nullptr;
    std::vector<const Name64*> unused;
    for (const Name64& name : AiNameList) {
        if (!NameUsed(table, filled, name)) unused.push_back(&name);
    }
    if (unused.empty()) return &AiNameList[std::rand() % AiNameList.size()];
    return unused[std::rand() % unused.size()];
}

int FindTrackIn(const std::vector<TrackRecord>& tracks, std::string_view name) {
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Ten (name, time) pairs into table; false when the text ends first.
bool ReadTable(TokenReader& reader, RacerTime* table) {
    for (int i = 0; i < kTopRacersPerTrack; ++i) {
        if (!reader.ReadBare(&table[i].name) || !reader.ReadFloat("", &table[i].time)) {
            return false;
        }
    }
    return true;
}

// The next count tokens into kept (when given); false when the text ends first.
bool TakeTokens(TokenReader& reader, int count, std::vector<std::string>* kept) {
    std::string_view token;
    for (int i = 0; i < count; ++i) {
        if (!reader.Next(&token)) return false;
        if (kept) kept->emplace_back(token);
    }
    return true;
}

}  // namespace

void ResetTopRacers() {
    for (TrackRecord& track : TrackList) {
        RacerTime* table = track.topRacers;
        for (int i = 0; i < kTopRacersPerTrack; ++i) {
            const Name64* name = DrawDefaultName(table, i);
            if (name) {
                table[i].name = *name;
            } else {
                table[i].name.Clear();
            }
            const float r = RandomFraction();
            table[i].time = 20.0f + 1.5f * static_cast<float>(i) - 1.4f * r;
        }
    }
}

void ParseTopRacers(std::string_view text, const char* source, std::vector<TrackRecord>* tracks,
                    std::vector<ForeignTopRacers>* foreign) {
    TokenReader reader(text, source);
    std::string_view token;
    while (reader.NextListItem(&token) == TokenReader::ListStep::kItem) {
        const int index = FindTrackIn(*tracks, token);
        if (index < 0) {
            if (!foreign) {
                DataWarning(source, "line %d: no track named \"%s\"; its times are skipped",
                            reader.Line(), PrintableToken(token));
                if (!TakeTokens(reader, kTokensPerTable, nullptr)) break;
                continue;
            }
            // A track that left the list keeps its times for when it comes back.
            ForeignTopRacers table;
            table.track.assign(token);
            if (!TakeTokens(reader, kTokensPerTable, &table.tokens)) {
                DataWarning(source, "the file ends inside the times of \"%s\"; they are ignored",
                            PrintableToken(table.track));
                break;
            }
            if (foreign->size() < kMaxListEntries) foreign->push_back(std::move(table));
            continue;
        }
        RacerTime table[kTopRacersPerTrack];
        for (int i = 0; i < kTopRacersPerTrack; ++i) table[i] = (*tracks)[index].topRacers[i];
        if (!ReadTable(reader, table)) {
            DataWarning(source, "the file ends inside the times of \"%s\"; they are ignored",
                        PrintableToken((*tracks)[index].name.View()));
            break;
        }
        for (int i = 0; i < kTopRacersPerTrack; ++i) (*tracks)[index].topRacers[i] = table[i];
    }
}

std::string FormatTopRacers(const std::vector<TrackRecord>& tracks,
                            const std::vector<ForeignTopRacers>& foreign) {
    std::string text;
    char number[32];
    for (size_t t = 0; t < tracks.size(); ++t) {
        const TrackRecord& track = tracks[t];
        // On reading, a name's times always go to its first track, and "End"
        // would close the file: writing such a table would only lose others.
        if (track.name == "End" || FindTrackIn(tracks, track.name.View()) != static_cast<int>(t)) {
            continue;
        }
        text += AsFileToken(track.name.View());
        text += '\n';
        for (const RacerTime& entry : track.topRacers) {
            text += AsFileToken(entry.name.View());
            text += '\n';
            std::snprintf(number, sizeof number, "%g\n", static_cast<double>(entry.time));
            text += number;
        }
    }
    for (const ForeignTopRacers& table : foreign) {
        if (FindTrackIn(tracks, table.track) >= 0 || table.track == "End") continue;
        text += table.track;
        text += '\n';
        for (const std::string& token : table.tokens) {
            text += token;
            text += '\n';
        }
    }
    text += "End\n";
    return text;
}

void LoadTopRacers(const std::string& path) {
    std::string text;
    ForeignTopRacerTables.clear();
    if (!ReadGameFile(path, &text)) return;  // every table keeps its defaults
    ParseTopRacers(text, path.c_str(), &TrackList, &ForeignTopRacerTables);
}

bool SaveTopRacers(const std::string& path) {
    // A failure is reported to the player by the writer.
    return WriteDataFileAtomically(path, FormatTopRacers(TrackList, ForeignTopRacerTables));
}

bool InsertRacerTime(int track, std::string_view name, float time) {
    if (track < 0 || track >= static_cast<int>(TrackList.size())) return false;
    RacerTime* table = TrackList[track].topRacers;
    for (int i = 0; i < kTopRacersPerTrack; ++i) {
        if (table[i].time > time) {
            for (int k = kTopRacersPerTrack - 1; k > i; --k) table[k] = table[k - 1];
            table[i].name.Set(BlanksToBlankByte(name));
            table[i].time = time;
            return true;
        }
    }
    return false;
}
