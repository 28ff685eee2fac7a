#include "note_lengths.h"

#include "model/note_line.h"

namespace sonorak {

void AppendLength(std::vector<std::string>& out, std::int64_t lines,
                  const std::function<std::string(int duration, std::int64_t offset)>& noteLine)
{
    std::int64_t offset = 0;
    for (int duration = 0; duration <= 3 && lines > 0; ++duration) {
        const auto length = static_cast<std::int64_t>(kDurations[duration].continuations) + 1;
        for (; lines >= length; lines -= length, offset += length) {
            out.push_back(noteLine(duration, offset));
            out.insert(out.end(), static_cast<std::size_t>(length - 1), std::string(kContinuationLine));
        }
    }
}

void AppendNoteLength(std::vector<std::string>& out, int entryCode, int octave, int volume, std::int64_t lines)
{
    AppendLength(out, lines, [&](int duration, std::int64_t) { return BuildNoteLine(entryCode, octave, duration, volume); });
}

} // namespace sonorak
