/*
 * Lists the six pieces, renders them on two threads, then writes the menu and race playlists and a
 * list of AI names. Worker 0 renders styles 0, 2 and 4 while the second thread renders 1, 3 and 5.
 * Both share only the constant style list, the options and out, so out.Write is called from both
 * threads at once.
 */
#include "music/music.h"

#include <thread>

#include "formats/text_formats.h"
#include "generator.h"
#include "rng.h"

namespace content {

std::vector<PieceStyle> PieceStyles() {
    const std::vector<int> minor = {0, 2, 3, 5, 7, 8, 10}, major = {0, 2, 4, 5, 7, 9, 11};
    const std::vector<int> dorian = {0, 2, 3, 5, 7, 9, 10}, mixolydian = {0, 2, 4, 5, 7, 9, 10};
    const std::vector<int> phrygian = {0, 1, 3, 5, 7, 8, 10};
    // Fields in order: file, bpm, root note, scale, chord degrees per bar, bars, drive, lead
    // oscillator, race. For example, menu_dawn's 32 bars at 84 bpm last about 91 s.
    return {
        {"Music/menu_dawn.ogg", 84, 57, minor, {0, 5, 2, 6}, 32, 0.2f, 3, false},
        {"Music/menu_harbour.ogg", 96, 60, major, {0, 4, 5, 3}, 36, 0.35f, 0, false},
        {"Music/menu_hills.ogg", 72, 62, dorian, {0, 3, 0, 4}, 28, 0.15f, 3, false},
        {"Music/race_dust.ogg", 140, 52, minor, {0, 0, 5, 6, 0, 0, 3, 4}, 52, 0.95f, 2, true},
        {"Music/race_canyon.ogg", 128, 55, mixolydian, {0, 6, 3, 0}, 48, 0.8f, 1, true},
        {"Music/race_storm.ogg", 152, 50, phrygian, {0, 1, 0, 6}, 56, 1.0f, 2, true},
    };
}

void GenerateMusic(const ContentOptions& options, ContentOutput& out) {
    const std::vector<PieceStyle> styles = PieceStyles();
    // Two workers; each piece depends only on the seed and its own style.
    auto work = [&](size_t first) {
        for (size_t i = first; i < styles.size(); i += 2) {
            formats::Sound piece = ComposePiece(styles[i], options.seed, options.musicSeconds);
            out.Write(styles[i].file,
                      formats::WriteOgg(
                          piece, 0.1f, int(Rng(options.seed, styles[i].file).Next() & 0x3FFFFFFF)));
        }
    };
    std::thread second(work, 1);
    work(0);
    // Joined before the playlists are written, so both workers have finished writing their files.
    second.join();
    std::vector<std::string> menu, race;
    // Sorts files by the race flag, keeping the order of PieceStyles within each list.
    for (const PieceStyle& s : styles) (s.race ? race : menu).push_back(s.file);
    out.WriteText("Data/MenuSoundTrack.txt", formats::WriteNameList(menu));
    out.WriteText("Data/SoundTrack.txt", formats::WriteNameList(race));
    out.WriteText("Data/AI Names.txt",
                  formats::WriteWordList({"Rusty", "Mae", "Dusty", "Kestrel", "Bramble", "Ferro",
                                          "Juno", "Hollis", "Tamsin", "Oskar", "Piper", "Viggo",
                                          "Marlow", "Nell", "Quill", "Sable"}));
}

}  // namespace content
