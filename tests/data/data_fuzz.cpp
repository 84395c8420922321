// libFuzzer entry for every game data reader: the first byte picks the reader,
// the rest is the file. Each run also writes what it read and reads it back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/data_warning.h"
#include "data/playlist.h"
#include "data/profile.h"
#include "data/top_racers.h"
#include "data/tour_list.h"
#include "data/track_list.h"

namespace {

// Fuzz entry that sends each input to one game data reader, picked by its first byte modulo 8, and
// parses the remaining bytes, with warnings sent to the no-op Quiet sink. Cases 0 to 5 parse into
// fresh locals, and the playlist case also advances the result. Case 6 and the default case
// (selector 7) go through FuzzProfile and FuzzTopRacers, which parse over prepared records and
// then parse their own formatted output again. FuzzTopRacers names two tracks alike, so duplicate
// track names reach the reader.
void Quiet(const char*) {}

void FuzzProfile(std::string_view text) {
    Profile profile;
    ResetProfile(&profile, "Player");
    ParseProfile(text, "fuzz", &profile);
    Profile back;
    ResetProfile(&back, "x");
    ParseProfile(FormatProfile(profile), "fuzz", &back);
}

void FuzzTopRacers(std::string_view text) {
    std::vector<TrackRecord> tracks(3);
    tracks[0].name.Set("A");
    tracks[1].name.Set("B");
    tracks[2].name.Set("A");
    ParseTopRacers(text, "fuzz", &tracks);
    ParseTopRacers(FormatTopRacers(tracks), "fuzz", &tracks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetDataWarningSink(Quiet);
    // An empty input has no selector byte; returning here keeps size - 1 below from wrapping to a
    // huge length.
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8) {
        case 0: {
            std::vector<TrackRecord> tracks;
            ParseTrackList(text, "fuzz", &tracks);
            break;
        }
        case 1: {
            std::vector<TourRecord> tours;
            ParseTourList(text, "fuzz", &tours);
            break;
        }
        case 2: {
            std::vector<Name64> files;
            ParseCarList(text, "fuzz", &files);
            break;
        }
        case 3: {
            CarRecord car;
            ParseCarFile(text, "fuzz", &car);
            break;
        }
        case 4: {
            std::vector<Name64> names;
            ParseAiNames(text, "fuzz", &names);
            break;
        }
        case 5: {
            Playlist list;
            ParsePlaylist(text, "fuzz", &list);
            AdvancePlaylist(&list);
            break;
        }
        case 6:
            FuzzProfile(text);
            break;
        default:
            FuzzTopRacers(text);
            break;
    }
    return 0;
}
