#pragma once
#include <string>
#include <vector>

#include "content_output.h"
#include "formats/audio.h"

namespace content {

struct ContentOptions;

// One piece: tempo, mode and instrumentation; the composer turns it into audio.
struct PieceStyle {
    std::string file;  // path from the game folder
    float bpm;
    int rootMidi;                  // key
    std::vector<int> scale;        // semitone steps of the mode
    std::vector<int> progression;  // scale degrees of the chords, one per bar
    int bars;                      // length; sets 60..120 s at the tempo
    float drive;                   // 0 calm .. 1 driving drums
    int leadShape;                 // oscillator of the melody
    bool race;
};

std::vector<PieceStyle> PieceStyles();
// Renders a piece (mono, kSampleRate); maxSeconds > 0 cuts it short.
formats::Sound ComposePiece(const PieceStyle& style, uint64_t seed, double maxSeconds);
double PieceSeconds(const PieceStyle& style);

// The music files, "Data//MenuSoundTrack.txt" and "Data//SoundTrack.txt".
void GenerateMusic(const ContentOptions& options, ContentOutput& out);

}  // namespace content
