#pragma once
// Choosing which notes the three voices play, on the grid of lines.
#include <array>
#include <cstdint>
#include <vector>

namespace sonorak {

// A note moved to the grid: start and end in lines. Sixteen bytes: the lines of an import are
// bounded long before 2^31.
struct GridNote {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t id = 0;     // the caller's index of the note
    std::uint8_t pitch = 0;  // MIDI note number, before any octave move
    std::uint8_t channel = 0;
    bool tooShort = false;   // shrank to nothing on the grid
};

// A stretch of one voice: note `id` sounds at `pitch` from line `start` for `length` lines.
struct Segment {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int32_t id = 0;
    std::uint8_t pitch = 0;  // the pitch written: the note's, or moved by octaves
    std::uint8_t channel = 0; // the note's channel, 0..15
    bool separated = false;  // its last line is the separator, so the next note is heard again
};

using VoiceSegments = std::vector<Segment>; // by start, never overlapping

// What became of the notes shorter than a line.
struct GraceNotes {
    int ornaments = 0; // a note of the same channel starts on their line: dropped
    int covered = 0;   // a note of the same channel already sounds on their line: dropped
};

// Gives each note that shrank to nothing one line where its channel is silent, and drops it
// where its channel sounds another note on that line: an ornament before the note it leads to,
// or a short note under a longer one. Keeps the order of `notes`, which must be by start.
GraceNotes PlaceShortNotes(std::vector<GridNote>& notes);

// The highest note at each moment: a note covered by a higher one sounds again after it, as a
// new attack. `notes` by start.
VoiceSegments HighestAtEachMoment(const std::vector<GridNote>& notes);

// Every note into three voices, the top line first: voice 1 always sounds the highest note, a
// new highest note taking it from the note there; voices 3 and 2 sound the lowest note and the
// highest of the others, each note staying in its voice while it keeps its place. A note that
// lost its voice sounds again when one frees, if it is still held. `notes` by start.
std::array<VoiceSegments, 3> ReduceToThreeVoices(const std::vector<GridNote>& notes);

// Moves the phrases of a voice by whole octaves into `lowest`..`highest`: a phrase is a run of
// notes of one channel with rests shorter than `gap` lines between them (a reduced voice takes
// notes of several channels in turn: a bass note in voice 1 moves the melody no octave), moved
// as a whole so its contour stays, by the fewest octaves that bring the most of it into range; a note still outside moves
// alone. Returns the phrases moved.
int MovePhrasesIntoRange(VoiceSegments& voice, int lowest, int highest, std::int64_t gap);

// Where a note follows the same pitch without a break, cuts the first short by a line for the
// separator so the chip attacks the second. Returns the notes separated; `unseparated` counts
// the repeats after a note of one line, which has no line to spare.
int SeparateRepeatedNotes(VoiceSegments& voice, int& unseparated);

} // namespace sonorak
