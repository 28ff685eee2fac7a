#pragma once
// A sound of any number of lines written as notes: the lengths of the Note radio group ("BL",
// "NO", "CR", "DC") from the longest down, each note line followed by its continuation lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sonorak {

// Writes a sound of `lines` lines as notes of the longest lengths first ("BL", "NO", "CR", "DC"),
// each the note line `noteLine` gives for its duration index and the lines written before it
// (0 for the first), and its continuation lines.
void AppendLength(std::vector<std::string>& out, std::int64_t lines,
                  const std::function<std::string(int duration, std::int64_t offset)>& noteLine);

// Writes `lines` lines of one note or rest (entry code, octave, volume), longest lengths first.
void AppendNoteLength(std::vector<std::string>& out, int entryCode, int octave, int volume, std::int64_t lines);

} // namespace sonorak
