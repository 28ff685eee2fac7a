#pragma once
// A sound of any number of lines written as notes: the lengths of the Note radio group ("BL",
// "NO", "CR", "DC") from the longest down, each note line followed by its continuation lines.
#include "model/duration.h"
#include "model/note_line.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sonorak {

// The lines of a sound of `lines` lines, longest lengths first, each handed to `emit` as it is
// made: the note line `noteLine(duration, offset)` gives, then its continuation lines.
template <class NoteLine, class Emit>
void EmitLength(std::int64_t lines, const NoteLine& noteLine, const Emit& emit)
{
    std::int64_t offset = 0;
    for (int duration = 0; duration <= 3 && lines > 0; ++duration) {
        const auto length = static_cast<std::int64_t>(kDurations[duration].continuations) + 1;
        for (; lines >= length; lines -= length, offset += length) {
            emit(noteLine(duration, offset));
            for (std::int64_t line = 1; line < length; ++line)
                emit(std::string(kContinuationLine));
        }
    }
}

// Writes a sound of `lines` lines as notes of the longest lengths first ("BL", "NO", "CR", "DC"),
// each the note line `noteLine` gives for its duration index and the lines written before it
// (0 for the first), and its continuation lines.
void AppendLength(std::vector<std::string>& out, std::int64_t lines,
                  const std::function<std::string(int duration, std::int64_t offset)>& noteLine);

// Writes `lines` lines of one note or rest (entry code, octave, volume), longest lengths first.
void AppendNoteLength(std::vector<std::string>& out, int entryCode, int octave, int volume, std::int64_t lines);

} // namespace sonorak
