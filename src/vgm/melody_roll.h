#pragma once
// The arranged melody on the piano roll's grid: the rows of the melody lists one after another,
// each row's slots laid side by side from the row's first step, as the flattening expands them
// ("-" lines of a slot take no step, a row lasts its longest slot). Read only; made again when a
// slot or a melody list changes.
#include "editor/piano_roll.h"

#include <vector>

namespace sonorak {

class MelodyRoll {
public:
    MelodyRoll() = default;
    // The layout of `doc`'s melody, with glides sloped for its tempo.
    explicit MelodyRoll(const Document& doc);

    // Steps of the whole melody.
    long steps() const { return m_steps; }
    // The first step of each row that takes time, in row order, with its row.
    struct RowStart {
        long step;
        int row;
    };
    const std::vector<RowStart>& rows() const { return m_rows; }

    // Appends the notes of voice `voice` (0..2, kNoiseVoice) that sound within [first, last).
    // A note's `line` is its line in its slot.
    void notes(int voice, long first, long last, std::vector<RollNote>& out) const;
    // The step at which voice `voice` plays line `line` of its slot in melody row `row`; -1 when
    // that row does not play it.
    long stepOf(int voice, int row, int line) const;

private:
    // A slot a voice plays in a row.
    struct Placed {
        int row;
        int slot;
        long start; // the step of its first line
        long steps; // the steps its lines take
    };
    long m_steps = 0;
    std::vector<RowStart> m_rows;
    std::vector<Placed> m_placed[kVoiceLists];    // each voice's, by row
    // Each slot's notes, once however many rows play it, their steps counted from the slot's
    // first; and each slot line's step in its slot, -1 for "-".
    std::vector<RollNote> m_slotNotes[kAllSlots];
    std::vector<int> m_lineSteps[kAllSlots];
};

} // namespace sonorak
