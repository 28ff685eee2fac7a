#pragma once
// Bringing a Standard MIDI File into the three voice lists, as note entry would have typed it.
//
// One line is a sixteenth of the file's quarter note. Note starts and ends go to the nearest
// sixteenth; a length is written as "BL", "NO", "CR" and "DC" notes from the longest down, the
// same pitch repeated, each with its continuation lines; silences as rests the same way, up to
// the end of the last note of any voice.
#include "midi_notes.h"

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
};

struct VoiceReport {
    std::vector<int> channels; // the channels (1..16) whose notes the voice plays
    int written = 0;           // notes written
    int movedToGrid = 0;       // written notes whose start or end was off the grid
    int movedByOctaves = 0;    // written notes moved into the chip's range
};

struct DroppedNotes {
    int inChords = 0; // no voice was free, or a higher note covered the whole note
    int tooShort = 0; // shorter than half a sixteenth, with no free sixteenth for it
};

struct ImportReport {
    int bpm = 120;        // the file's first tempo, rounded; 120 when it sets none
    int tempoChanges = 0; // later tempo changes, not followed
    int pitchBends = 0;   // pitch bend events, ignored
    bool reduced = true;
    std::array<VoiceReport, 3> voices;
    std::array<DroppedNotes, 3> dropped; // by channel: per voice; reduced: all in the first
};

struct ImportResult {
    std::array<std::vector<std::string>, 3> voices; // each ends with "-"
    ImportReport report;
};

// The lines beyond which a voice is refused: over three hours at 120 BPM, as long as the longest
// voices the editor is measured with.
inline constexpr std::int64_t kMaxImportLines = 100000;

// Each channel's note count and range. Throws MidiFileError like ImportMidi.
std::vector<ChannelSummary> SummariseMidi(std::string_view bytes);

// The three voice lists of the file. Throws MidiFileError (French text) when the file cannot be
// read or the chosen parts hold no note.
ImportResult ImportMidi(std::string_view bytes, const ImportOptions& options);

// The report as French lines: the tempo, then one line per voice.
std::vector<std::string> ImportReportLines(const ImportReport& report);

// A MIDI note as the editor names it: "LA 3" for note 69.
std::string MidiNoteName(int pitch);

// The chip's volume step for a note: (velocity x volume x expression / 127^3)^2 in 2 dB steps.
int ChipVolume(int velocity, int volume, int expression);

} // namespace sonorak
