#pragma once
// What a MIDI import tells of itself: the tempo and grid chosen, what became of each voice's
// notes and of the percussion, the arrangement, the file's loop; and the French lines that say it.
#include "song_arrangement.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sonorak {

// What became of the percussion of channel 10.
struct DrumReport {
    int placed = 0; // hits written on the noise's voice as drum pads
    int merged = 0; // hits on a line another hit already took: the more telling one is kept
    int unknown = 0; // of those placed, keys without a pad of their own: played as a closed hat
};

struct VoiceReport {
    std::vector<int> channels; // the channels (1..16) whose notes the voice plays
    int placed = 0;            // notes the voice plays, whole or in part
    int offGrid = 0;           // of those, started or ended more than a tick off the grid
    int movedByOctaves = 0;    // of those, written an octave or more away from their pitch
    int phrasesMoved = 0;      // phrases moved by octaves as a whole
    int separated = 0;         // notes cut short by a line so the same pitch after them is heard
    int unseparated = 0;       // repeats after a note of a single line, heard as one note
};

struct DroppedNotes {
    int inChords = 0;  // no voice was free, or higher notes covered the whole note
    int ornaments = 0; // shorter than a line, on the line where the next note starts
    int tooShort = 0;  // shorter than a line, under a note of its channel still sounding
};

// A tempo of the file the song does not follow: from which line, and how fast.
struct TempoElsewhere {
    std::int64_t line = 0;
    double bpm = 0; // quarter notes a minute
};

struct ImportReport {
    int bpm = 120;            // the exact tempo of the song: four lines a beat
    int linesPerQuarter = 4;  // the grid: 2 (eighths), 4 (sixteenths) or 8 (thirty-seconds)
    double fileBpm = 120;     // the file's main tempo, in quarter notes a minute
    double speedError = 0;    // (speed heard - file's speed) / file's speed
    std::vector<TempoElsewhere> otherTempos; // the tempos not followed, in file order
    int pitchBends = 0;       // pitch bend events, ignored
    bool reduced = true;
    std::array<VoiceReport, 3> voices;
    std::array<DroppedNotes, 3> dropped; // by channel: per voice; reduced: all in the first
    // Of the lines where a note sounds, the share where voice 1 sounds the highest, and where
    // some voice does.
    double topInVoice1 = 0;
    double topInAnyVoice = 0;
    ArrangementReport arrangement;
    DrumReport drums;
    // The file's loop: the line it starts on, -1 when the file marks none; how it was marked;
    // the melody row the song loops to, the row start nearest it, -1 when the module holds none.
    std::int64_t loopLine = -1;
    bool loopByController = false;
    int loopRow = -1;
};

// The report as French lines: the tempo, one line per voice, the notes dropped, the module.
std::vector<std::string> ImportReportLines(const ImportReport& report);

// The report in one short line, for a status bar.
std::string ImportSummary(const ImportReport& report);

} // namespace sonorak
