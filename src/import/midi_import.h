#pragma once
// Bringing a Standard MIDI File into a song: the three voices reduced from its notes on a grid of
// lines at the file's speed, then arranged into pattern slots and melody rows.
//
// Note starts and ends go to the nearest line; a length is written as "BL", "NO", "CR" and "DC"
// notes from the longest down, the same pitch repeated, each with its continuation lines;
// silences as rests the same way, up to the end of the last note of any voice.
#include "midi_notes.h"
#include "midi_report.h"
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

struct ImportResult {
    TuneVoices voices;        // the whole tune, each ending with "-"; the noise's last
    Arrangement arrangement;                        // the same in slots and melody rows
    ImportReport report;
};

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
// The same, the arrangement let go of list by list as it goes into the document.
void ApplyMidiImport(Document& doc, ImportResult&& result, bool pal);

// A MIDI note as the editor names it: "LA 3" for note 69.
std::string MidiNoteName(int pitch);

} // namespace sonorak
