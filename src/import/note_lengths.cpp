/*
 * Gathers the lines EmitLength makes at the end of a list, keeping what it already holds; a length
 * of zero or less adds nothing.
 */
#include "note_lengths.h"

#include "model/note_line.h"

namespace sonorak {

void AppendLength(std::vector<std::string>& out, std::int64_t lines,
                  const std::function<std::string(int duration, std::int64_t offset)>& noteLine)
{
    EmitLength(lines, noteLine, [&](std::string line) { out.push_back(std::move(line)); });
}

void AppendNoteLength(std::vector<std::string>& out, int entryCode, int octave, int volume, std::int64_t lines)
{
    // The offset is ignored, as the pieces share one pitch and volume.
    AppendLength(out, lines, [&](int duration, std::int64_t) { return BuildNoteLine(entryCode, octave, duration, volume); });
}

} // namespace sonorak
