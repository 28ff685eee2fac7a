/*
 * Answers questions about melody rows without keeping a copy of them. The constructor settles the
 * row count and the timed line totals; slot() then names what a row holds, sound() filters it, and
 * counts(), listed() and frames() build on that. Names are read from the document at each call but
 * the totals are not, so the document must outlive the object and an edit calls for a new one.
 */
#include "melody_rows.h"

#include "model/note_line.h"

#include <algorithm>

namespace sonorak {

namespace {

// The slot whose console sound is left out of a row.
constexpr int kUnnumberedSlot = kSlots - 1;

} // namespace

MelodyRows::MelodyRows(const Document& doc) : m_doc(doc)
{
    for (int v = 0; v < kVoiceLists; ++v)
        m_rows = std::max(m_rows, doc.melodyList(v).count());
    // Without an exact tempo these totals stay 0, and slotFrames() does not read them.
    if (doc.tempo.exact)
        for (int s = 0; s < kAllSlots; ++s)
            for (const std::string_view line : doc.slotList(s).lines())
                m_timedLines[static_cast<std::size_t>(s)] += !ReadsAsEmptyLine(line);
}

int MelodyRows::slot(int row, int voice) const
{
    const LineList& melody = m_doc.melodyList(voice);
    return row < melody.count() ? MelodySlot(melody.at(row), voice) : -1;
}

bool MelodyRows::counts(int row, int voice) const
{
    if (voice == kNoiseVoice || m_doc.tempo.exact)
        return sound(row, voice) >= 0;
    const LineList& melody = m_doc.melodyList(voice);
    return row < melody.count() && !IsEmptyLine(melody.at(row));
}

bool MelodyRows::listed(int row) const
{
    for (int v = 0; v < kVoiceLists; ++v)
        if (counts(row, v))
            return true;
    return false;
}

int MelodyRows::sound(int row, int voice) const
{
    const int s = slot(row, voice);
    return s == kUnnumberedSlot ? -1 : s;
}

long MelodyRows::frames(int row, long stepFrames) const
{
    // Slots of 16 and 12 lines at 6 frames a line give 96 and 72, so the row lasts 96.
    long longest = 0;
    for (int v = 0; v < kVoiceLists; ++v) {
        if (const int s = sound(row, v); s >= 0)
            longest = std::max(longest, slotFrames(s, stepFrames));
    }
    return longest;
}

long MelodyRows::slotFrames(int slot, long stepFrames) const
{
    return m_doc.tempo.exact ? static_cast<long>(LineStartFrame(m_timedLines[static_cast<std::size_t>(slot)], m_doc.tempo))
                             : m_doc.slotList(slot).count() * stepFrames;
}

} // namespace sonorak
