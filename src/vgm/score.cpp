#include "score.h"

#include "editor/melody_lists.h"
#include "model/note_line.h"

#include <algorithm>

namespace sonorak {
namespace {

// Whether a step line writes a note event: anything but blanks, "-" and "*".
bool soundsNote(const std::string& line)
{
    const std::string_view trimmed = TrimControl(line);
    return !trimmed.empty() && trimmed != "-" && trimmed != "*";
}

} // namespace

int Score::addTrack(const std::vector<std::string>& lines, int list, std::uint32_t steps, bool skipDashes)
{
    Track track{&lines, list, 0, {}, {}};
    std::uint32_t step = 0;
    for (std::size_t i = 0; i < lines.size() && step < steps; ++i) {
        // The flattening leaves out a slot's lines that are exactly "-".
        if (skipDashes && lines[i] == "-")
            continue;
        if (soundsNote(lines[i])) {
            track.eventSteps.push_back(step);
            track.eventLines.push_back(static_cast<std::uint32_t>(i));
        }
        ++step;
    }
    track.steps = step;
    m_tracks.push_back(std::move(track));
    return static_cast<int>(m_tracks.size()) - 1;
}

Score::Score(const LineList& voice1, const LineList& voice2, const LineList& voice3)
{
    const auto steps = static_cast<std::uint32_t>(voice1.count());
    Segment segment;
    segment.steps = steps;
    const LineList* voices[] = {&voice1, &voice2, &voice3};
    for (int v = 0; v < kVoices; ++v)
        segment.tracks[static_cast<std::size_t>(v)] = addTrack(voices[v]->lines(), v, steps, false);
    m_segments.push_back(segment);
}

Score::Score(Document& doc)
{
    const int rows = EqualiseLists(doc.melody);
    std::array<int, kSlots> trackOfSlot;
    trackOfSlot.fill(-1);
    for (int row = 0; row < rows; ++row) {
        Segment segment;
        segment.row = row;
        for (int v = 0; v < kVoices; ++v) {
            const int slot = MelodySlot(doc.melody[static_cast<std::size_t>(v)].at(row), v);
            if (slot < 0)
                continue;
            int& track = trackOfSlot[static_cast<std::size_t>(slot)];
            if (track < 0)
                track = addTrack(doc.patterns[static_cast<std::size_t>(slot)].lines(), kVoices + slot,
                                 UINT32_MAX, true);
            segment.tracks[static_cast<std::size_t>(v)] = track;
            segment.steps = std::max<std::uint64_t>(segment.steps, m_tracks[static_cast<std::size_t>(track)].steps);
        }
        if (segment.steps > 0)
            m_segments.push_back(segment);
    }
}

} // namespace sonorak
