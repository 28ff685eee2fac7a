#pragma once
// Bringing a Standard MIDI File into a song: the three voices reduced from its notes on a grid of
// lines at the file's speed, then arranged into pattern slots and melody rows.
//
// Note starts and ends go to the nearest line; a length is written as "BL", "NO", "CR" and "DC"
// notes from the longest down, the same pitch repeated, each with its continuation lines;
// silences as rests the same way, up to the end of the last note of any voice.
#include "midi_notes.h"
#include "song_arrangement.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

struct ImportOptions {
    // true: every channel but 10 (drums) reduced to three voices; false: one channel per voice.
    bool reduce = true;
    std::array<int, 3> channels{}; // MIDI channel (1..16) of voice 1..3; 0 leaves the voice empty
    int volume = -1;               // 0..15 for every note; -1 from velocity, volume and expression
    bool pal = false;              // the tempo chosen stays within what PAL frames can play
    bool drums = true;             // channel 10 (General MIDI percussion) on the noise's voice
};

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

struct ImportResult {
    TuneVoices voices;        // the whole tune, each ending with "-"; the noise's last
    Arrangement arrangement;                        // the same in slots and melody rows
    ImportReport report;
};

// The drum pad (entry code 1 to 12 of the noise's voice) of a General MIDI percussion key;
// 0 for a key without a pad of its own.
int DrumPadOf(int key);

// The lines beyond which a voice is refused: over three hours at 120 BPM, as long as the longest
// voices the editor is measured with.
inline constexpr std::int64_t kMaxImportLines = 100000;

// Each channel's note count and range. Throws MidiFileError like ImportMidi.
std::vector<ChannelSummary> SummariseMidi(std::string_view bytes);

// The song of the file. Throws MidiFileError (French text) when the file cannot be read or the
// chosen parts hold no note.
ImportResult ImportMidi(std::string_view bytes, const ImportOptions& options);

// Puts an import into the document, for the editor and sonorak-import alike: the voice lists,
// the slots and the melody lists replaced by the arrangement, the tempo exact at the file's speed,
// and the melody looping to the file's loop when it marks one, else from its first row.
void ApplyMidiImport(Document& doc, const ImportResult& result, bool pal);

// The report as French lines: the tempo, one line per voice, the notes dropped, the module.
std::vector<std::string> ImportReportLines(const ImportReport& report);

// The report in one short line, for a status bar.
std::string ImportSummary(const ImportReport& report);

// A MIDI note as the editor names it: "LA 3" for note 69.
std::string MidiNoteName(int pitch);

// The chip's volume step for a note: (velocity x volume x expression / 127^3)^2 in 2 dB steps.
int ChipVolume(int velocity, int volume, int expression);

} // namespace sonorak
