/*
 * Turns the score of a melody into lookup tables: where each voice's slots are placed in time, and
 * each slot's notes and line steps counted from the slot's own first step. The constructor fills
 * them in one pass over the score's segments; the queries search them and add a placement's start
 * to a slot-relative step. The searches rely on placements being stored in row order, hence also
 * in time order.
 */
#include "melody_roll.h"

#include "score.h"
#include "model/note_line.h"
#include "model/tempo.h"

#include <algorithm>

namespace sonorak {

MelodyRoll::MelodyRoll(const Document& doc)
{
    long stepFrames = 0;
    try {
        stepFrames = StepFrames(doc.tempo);
    } catch (const std::exception&) {
        // No tempo plays a line: the glides are drawn flat.
    }
    // The inexact score is used whatever the document's tempo, so that the lines skipped are those
    // that are exactly "-", matching the IsEmptyLine test that numbers the lines below.
    const Score score(doc, false);
    std::vector<char> seen(kAllSlots, 0);
    long start = 0;
    for (const Score::Segment& segment : score.segments()) {
        m_rows.push_back({start, segment.row});
        for (int v = 0; v < kVoiceLists; ++v) {
            const int t = segment.tracks[static_cast<std::size_t>(v)];
            if (t < 0)
                continue;
            const Score::Track& track = score.tracks()[static_cast<std::size_t>(t)];
            const int slot = track.list - kVoiceLists;
            m_placed[v].push_back({segment.row, slot, start, static_cast<long>(track.steps)});
            // A slot already met needs only its new placement; going on would append its notes and
            // line steps a second time.
            if (seen[static_cast<std::size_t>(slot)])
                continue;
            seen[static_cast<std::size_t>(slot)] = 1;
            const std::size_t events = track.eventSteps.size();
            for (std::size_t e = 0; e < events; ++e) {
                if (track.eventLines[e] == Score::kLeadingRest)
                    continue;
                const long from = track.eventSteps[e];
                // A note lasts until the next event, or to the end of the track: events at steps 0
                // and 4 of a 10-step track get lengths 4 and 6.
                const long to = e + 1 < events ? track.eventSteps[e + 1] : track.steps;
                if (auto note = RollNoteOf(track.lines[track.eventLines[e]], v, to - from, stepFrames)) {
                    note->line = static_cast<int>(track.eventLines[e]);
                    note->slot = slot;
                    note->start = from;
                    m_slotNotes[slot].push_back(*note);
                }
            }
            std::vector<int>& steps = m_lineSteps[slot];
            int step = 0;
            for (const std::string_view line : track.lines)
                steps.push_back(IsEmptyLine(line) ? -1 : step++);
        }
        // The segment lasts as long as its longest track, so a shorter slot leaves a gap before
        // its voice's next one.
        start += static_cast<long>(segment.steps);
    }
    m_steps = start;
}

void MelodyRoll::notes(int voice, long first, long last, std::vector<RollNote>& out) const
{
    // A voice's slots follow one another, and so do a slot's notes: their ends grow with their
    // starts, so the first of each that reaches past `first` is found by halving.
    const std::vector<Placed>& placed = m_placed[voice];
    auto slot = std::upper_bound(placed.begin(), placed.end(), first, [](long step, const Placed& p) { return step < p.start + p.steps; });
    for (; slot != placed.end() && slot->start < last; ++slot) {
        const std::vector<RollNote>& notes = m_slotNotes[slot->slot];
        // The searched step is relative to the slot, and negative when the slot starts after
        // `first`; the search then begins at the slot's first note.
        auto note = std::upper_bound(notes.begin(), notes.end(), first - slot->start,
                                     [](long step, const RollNote& n) { return step < n.start + n.length; });
        for (; note != notes.end() && note->start + slot->start < last; ++note) {
            // The copy keeps its full length, so a note already sounding at `first` is given a
            // start before it.
            out.push_back(*note);
            out.back().start += slot->start;
        }
    }
}

long MelodyRoll::stepOf(int voice, int row, int line) const
{
    const std::vector<Placed>& placed = m_placed[voice];
    const auto it = std::lower_bound(placed.begin(), placed.end(), row,
                                     [](const Placed& p, int r) { return p.row < r; });
    // When the voice has nothing in `row`, the search lands on a later row or the end.
    if (it == placed.end() || it->row != row)
        return -1;
    const std::vector<int>& steps = m_lineSteps[it->slot];
    if (line < 0 || line >= static_cast<int>(steps.size()) || steps[static_cast<std::size_t>(line)] < 0)
        return -1;
    return it->start + steps[static_cast<std::size_t>(line)];
}

} // namespace sonorak
