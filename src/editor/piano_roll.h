#pragma once
// The notes of the voices on a pitch × time grid, as the piano roll draws them, and the roll's
// own edits. Line i of a voice list is time step i; a note is its note line and the continuation
// lines after it. Only the steps asked for are read, so a view of a long voice reads what it shows.
#include "document.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sonorak {

// Rows of the noise's lane: one per sound of the drum pads. Pads of one kind, rate and instrument
// write the same line ("Coup de baguette" and "Charleston fermée", "Charleston ouverte" and
// "Cymbale ride") and share a row, the first pad's.
inline constexpr int kDrumRows = 10;
// The pads (0..11) of lane row `row`, first the one the row enters.
std::vector<int> DrumRowPads(int row);
// The lane row of pad `pad`.
int DrumRowOf(int pad);

// How a note's sound moves while it lasts: the instruments' sweeps.
enum class RollShape : std::uint8_t { Flat, Decay, Swell, Glide };

struct RollNote {
    int voice = 0;        // 0..2 the tone voices, kNoiseVoice the noise
    int line = 0;         // its note line in its list
    int slot = -1;        // in the melody, the slot that list is (0..19); -1 for a voice list
    long start = 0;       // its first step
    long length = 1;      // its steps
    int row = 0;          // the pitch (0..95, note_pitch.h), or the lane row of the noise
    int volume = 0;       // the chip's attenuation, 0 loudest .. 15 silent
    RollShape shape = RollShape::Flat;
    float glide = 0;      // a glide's semitones at its end: + higher, - lower
    bool unplayable = false; // a period the tone register does not hold (drawn red, as the lists)
};

// The note that `line` starts in voice `voice`, `length` steps long; nothing for rests,
// separators, "-", "*" and lines of no pitch. `stepFrames`, the frames of one step, gives a glide
// its slope (0: none drawn).
std::optional<RollNote> RollNoteOf(std::string_view line, int voice, long length, long stepFrames);

// Appends the notes of `list` (voice `voice`) that sound within steps [first, last), first to
// last; a note that began before `first` is found by walking back over its continuation lines.
// A note's length is read at most kLengthReach steps past `last`.
void PatternNotes(const LineList& list, int voice, long first, long last, long stepFrames,
                  std::vector<RollNote>& out);
inline constexpr long kLengthReach = 64;

// The note of `notes` that sounds at step `step` on row `row`, or nothing.
std::optional<RollNote> NoteAt(const std::vector<RollNote>& notes, long step, int row);

// A note dragged to another row: the note line `line` of voice `voice` takes the pitch `row`
// (the lane row for the noise), its duration, volume and instrument kept; then the groups show it
// as a click on the line does. Rests, separators and rows outside the grid change nothing.
void MoveNote(Document& doc, int voice, int line, int row);

// A click past the end of voice `voice`: the voice becomes the active one and the note of `row`
// goes in before its closing "-", as note entry does with that line selected (the length of
// "Type de note", the volume of "Volume"). A voice without a closing "-" takes nothing.
void EnterNoteAtEnd(Document& doc, int voice, int row, Messenger& messages);

} // namespace sonorak
