#include "score.h"

#include "editor/melody_lists.h"
#include "editor/melody_rows.h"
#include "model/note_line.h"

#include <algorithm>

namespace sonorak {
namespace {

// Whether a step line writes a note event: anything but blanks, "-" and "*".
bool soundsNote(std::string_view line)
{
    const std::string_view trimmed = TrimControl(line);
    return !trimmed.empty() && trimmed != kEmptyLine && trimmed != kContinuationLine;
}

} // namespace

int Score::addTrack(LineRange lines, int list, std::uint32_t steps, Dashes dashes)
{
    Track track{lines, list, 0, {}, {}, {}};
    std::uint32_t step = 0;
    for (std::size_t i = 0; i < lines.size() && step < steps; ++i) {
        // The flattening leaves out a slot's lines that are exactly "-"; with an exact tempo no
        // line that reads as "-" takes time.
        if ((dashes == Dashes::SkipExact && IsEmptyLine(lines[i])) ||
            (dashes == Dashes::SkipReadAs && ReadsAsEmptyLine(lines[i]))) {
            track.skipped.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        // With an exact tempo, continuation lines before the first note are a rest, as the sound
        // data writes them: the chip hears the rests' period (which the noise may follow).
        const bool leadingRest = dashes == Dashes::SkipReadAs && step == 0 && !soundsNote(lines[i]);
        if (soundsNote(lines[i]) || leadingRest) {
            track.eventSteps.push_back(step);
            if (leadingRest) {
                track.eventLines.push_back(kLeadingRest);
                ++step;
                continue;
            }
            track.eventLines.push_back(static_cast<std::uint32_t>(i));
        }
        ++step;
    }
    track.steps = step;
    m_tracks.push_back(std::move(track));
    return static_cast<int>(m_tracks.size()) - 1;
}

Score::Score(const LineList& voice1, const LineList& voice2, const LineList& voice3, bool exact,
             const LineList* noise)
{
    // In steps, the first list's line count caps the tracks. Keep drops no line, so the segment
    // gets exactly that length: with lists of 16, 20 and 8 lines it lasts 16 steps.
    const auto steps = exact ? UINT32_MAX : static_cast<std::uint32_t>(voice1.count());
    Segment segment;
    const LineList* voices[] = {&voice1, &voice2, &voice3, noise};
    for (int v = 0; v < kVoiceLists; ++v) {
        if (!voices[v])
            continue;
        const int track = addTrack(voices[v]->lines(), v, steps, exact ? Dashes::SkipReadAs : Dashes::Keep);
        segment.tracks[static_cast<std::size_t>(v)] = track;
        segment.steps = std::max<std::uint64_t>(segment.steps, m_tracks[static_cast<std::size_t>(track)].steps);
    }
    m_segments.push_back(segment);
}

Score::Score(const Document& doc, bool exact)
{
    std::array<int, kAllSlots> trackOfSlot;
    trackOfSlot.fill(-1);
    const MelodyRows rows(doc);
    for (int row = 0; row < rows.count(); ++row) {
        Segment segment;
        segment.row = row;
        for (int v = 0; v < kVoiceLists; ++v) {
            // With an exact tempo the rows play as the console plays them, "V3P5" left out.
            const int slot = exact ? rows.sound(row, v) : rows.slot(row, v);
            if (slot < 0)
                continue;
            int& track = trackOfSlot[static_cast<std::size_t>(slot)];
            if (track < 0)
                track = addTrack(doc.slotList(slot).lines(), kVoiceLists + slot,
                                 UINT32_MAX, exact ? Dashes::SkipReadAs : Dashes::SkipExact);
            segment.tracks[static_cast<std::size_t>(v)] = track;
            segment.steps = std::max<std::uint64_t>(segment.steps, m_tracks[static_cast<std::size_t>(track)].steps);
        }
        if (segment.steps > 0) {
            if (m_loopSegment < 0 && doc.ending.kind == MelodyEnding::Kind::Loop && row >= doc.ending.row)
                m_loopSegment = static_cast<int>(m_segments.size());
            m_segments.push_back(segment);
        }
    }
}

Score PatternScore(const Document& doc)
{
    return Score(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo.exact, UsesNoise(doc) ? &doc.noise : nullptr);
}

Score MelodyScore(const Document& doc)
{
    return Score(doc, doc.tempo.exact);
}

} // namespace sonorak
