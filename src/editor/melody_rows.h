#pragma once
// The melody rows, read from a document as it stands: a row for every index below the longest
// melody list, a list shorter than that reading as "-" rows past its end, as the padding would
// make it. What a row names, which voices the module's _Melodie table counts in it, which slot
// each one sounds, and how long the row lasts on the console; each slot's length is worked out
// once, however many rows name it.
#include "document.h"

#include <array>
#include <cstdint>

namespace sonorak {

class MelodyRows {
public:
    explicit MelodyRows(const Document& doc);

    int count() const { return m_rows; }
    // The slot the line of `voice` names in row `row`, -1 for none (a "-" row, a name that is not
    // one of the voice's slots, a row past the list's end).
    int slot(int row, int voice) const;
    // Whether the table counts the voice in the row. A tone voice counts when its line is not
    // "-"; with an exact tempo only the voices the row names a sound for count, so that the
    // console routine, which trusts the count, never reads the next row as a sound ("V3P5" and
    // lines naming no slot of their voice have none). The noise counts when it names one of its
    // slots.
    bool counts(int row, int voice) const;
    // Whether the module's table holds the row: a voice counts in it.
    bool listed(int row) const;
    // The slot the console plays for the voice in the row, -1 for none: "V3P5" has no sound
    // number in a row (16 does not fit the row's four bits). A voice with a sound counts.
    int sound(int row, int voice) const;
    // The frames the row lasts on the console (its .dw): its longest sound, a slot's lines at
    // `stepFrames` frames a line, or with an exact tempo the frames of the slot's lines that take
    // time. 0 for a row the table leaves out, since no voice counts.
    long frames(int row, long stepFrames) const;
    // The frames slot `slot` lasts in a row: its lines at `stepFrames` frames a line, or with an
    // exact tempo the frames of its lines that take time.
    long slotFrames(int slot, long stepFrames) const;

private:
    const Document& m_doc;
    int m_rows = 0;
    // With an exact tempo, the lines of each slot that take time.
    std::array<std::uint64_t, kAllSlots> m_timedLines{};
};

} // namespace sonorak
