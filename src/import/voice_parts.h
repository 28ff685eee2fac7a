#pragma once
// Choosing which notes the three voices play, on the grid of sixteenths (one line each).
#include <array>
#include <cstdint>
#include <vector>

namespace sonorak {

// A note moved to the grid: start and end in sixteenths.
struct GridNote {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool tooShort = false; // shrank to nothing on the grid: plays one sixteenth if there is room
    int pitch = 0;         // MIDI note number, before any octave move
    int id = 0;            // the caller's index of the note
};

// A stretch of one voice: the note `id` sounds from `start` for `length` sixteenths.
struct Segment {
    std::int64_t start = 0;
    std::int64_t length = 0;
    int id = 0;
};

using VoiceSegments = std::vector<Segment>; // by start, never overlapping

// One channel in one voice: at each moment the highest of the notes sounding. A note covered by
// a higher one for a while sounds again after it, as a new attack.
VoiceSegments HighestAtEachMoment(const std::vector<GridNote>& notes);

// Every note into three voices. A sounding note keeps its voice; notes that start together take
// the free voices by pitch, the highest the lowest-numbered; when more start than voices are
// free, the highest and the lowest are kept first, then the others from the top down.
std::array<VoiceSegments, 3> ReduceToThreeVoices(const std::vector<GridNote>& notes);

} // namespace sonorak
