#pragma once
// The steps a rendering plays, for the pattern and for the melody.
#include "editor/document.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sonorak {

// What a rendering plays, read from the lists in place: no line is copied. A track is the steps
// one list gives a voice; a segment is a run of steps in which each voice plays one track or
// nothing, and reads as "-" past the end of its track.
class Score {
public:
    // The event line of a rest the track opens with, in place of an index into its lines.
    static constexpr std::uint32_t kLeadingRest = UINT32_MAX;
    struct Track {
        LineRange lines;
        int list;                              // 0..3 the voice lists (3 the noise's), 4.. the slots
        std::uint32_t steps = 0;               // steps the track plays
        std::vector<std::uint32_t> eventSteps; // the steps that sound a note line ...
        std::vector<std::uint32_t> eventLines; // ... and that line's index in `lines`
        std::vector<std::uint32_t> skipped;    // the lines that take no step, in order
    };
    struct Segment {
        std::uint64_t steps = 0;
        std::array<int, kVoiceLists> tracks{{-1, -1, -1, -1}}; // index into tracks(), -1 for none; the noise last
        int row = -1;                                          // the melody row, -1 for the pattern
    };

    // Three step lists, as "Jouer la Pattern" renders the voice lists: the first list sets the
    // number of steps. With `exact` (the exact tempo), the lines that read as "-" take no time
    // and the longest list sets the number of steps.
    // The noise's voice list, when given, is the fourth voice.
    Score(const LineList& voice1, const LineList& voice2, const LineList& voice3, bool exact = false,
          const LineList* noise = nullptr);
    // The melody, row by row as the flattening expands it from the slots, without building
    // the flattened lists; a melody list shorter than the others reads as "-" rows, as it would
    // once padded. With `exact`, as the console's melody routine plays the module: lines that
    // read as "-" take no time, and "V3P5", which the melody table cannot name, is not played.
    explicit Score(const Document& doc, bool exact = false);

    const std::vector<Track>& tracks() const { return m_tracks; }
    const std::vector<Segment>& segments() const { return m_segments; }
    // The segment the melody loops back to after its last, -1 when it does not: the first from
    // the document's loop row on. A loop row past every segment leaves nothing to loop.
    int loopSegment() const { return m_loopSegment; }

private:
    enum class Dashes { Keep, SkipExact, SkipReadAs };
    int addTrack(LineRange lines, int list, std::uint32_t steps, Dashes dashes);

    std::vector<Track> m_tracks;
    std::vector<Segment> m_segments;
    int m_loopSegment = -1;
};

// The lines the steps of a track play, one step after another.
class StepLines {
public:
    explicit StepLines(const Score::Track& track) : m_track(&track) {}
    // The line of the next step, -1 past the track's last.
    std::int32_t next()
    {
        if (m_step >= m_track->steps)
            return -1;
        ++m_step;
        while (m_skip < m_track->skipped.size() && m_track->skipped[m_skip] == m_line) {
            ++m_skip;
            ++m_line;
        }
        return static_cast<std::int32_t>(m_line++);
    }

private:
    const Score::Track* m_track;
    std::uint32_t m_step = 0, m_line = 0;
    std::size_t m_skip = 0;
};

// The pattern and the melody as "Jouer la Pattern" and "Jouer la Melodie" render them at the
// document's tempo: with the exact tempo as the console plays them, with the noise's voice
// when the song has noise.
Score PatternScore(const Document& doc);
Score MelodyScore(const Document& doc);

} // namespace sonorak
