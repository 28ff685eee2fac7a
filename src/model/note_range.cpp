/*
 * Finds notes whose period exceeds what the tone register holds and words the messages about them.
 * Everything rests on unplayablePeriod, which answers 0 for lines that are playable, silent or no
 * notes, so the test, the tip and the count agree.
 */
#include "note_range.h"

#include "errors.h"
#include "note_line.h"
#include "tone_table.h"

namespace sonorak {

namespace {

// The period of a sounding note line above the register's range, or 0.
int unplayablePeriod(const std::string& line)
{
    const std::string_view trimmed = TrimControl(line);
    if (trimmed.empty() || trimmed == kEmptyLine || trimmed == kContinuationLine)
        return 0;
    int octave = 0;
    try {
        octave = ParseOctave(line);
    } catch (const ConversionError&) {
        return 0; // not a note line: rendering reports it on its own
    }
    const std::string name = ParseNoteName(line);
    // Silent names are sorted out before the period is looked up.
    if (IsSilentNoteName(name))
        return 0;
    const int period = TonePeriod(name, octave);
    return period > kMaxTonePeriod ? period : 0;
}

} // namespace

bool IsUnplayableNote(const std::string& line)
{
    return unplayablePeriod(line) != 0;
}

std::string UnplayableNoteTip(const std::string& line)
{
    const int period = unplayablePeriod(line);
    if (period == 0)
        return std::string();
    // The mask keeps the low bits: with a limit of 1023, period 1710 is played as 687. Adding half
    // the divisor rounds the ratio below to the nearest whole number, here (1710 + 343) / 687 = 2.
    const int played = period & kMaxTonePeriod; // no period of the table is a multiple of 1024
    return "Période " + std::to_string(period) + ", au-delà de " + std::to_string(kMaxTonePeriod) +
           " : la puce joue la période " + std::to_string(played) + ", " +
           std::to_string((period + played / 2) / played) + " fois trop haut";
}

UnplayableNoteCount UnplayableNotes(const LineList& list)
{
    UnplayableNoteCount notes;
    // lines() leaves no gap, so the position in the vector is the line index.
    const std::vector<std::string>& lines = list.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsUnplayableNote(lines[i]))
            continue;
        // The count is compared before it grows, so `first` is set by the first hit only.
        if (notes.count++ == 0)
            notes.first = static_cast<int>(i);
    }
    return notes;
}

std::string TooLowNotes(int count)
{
    return std::to_string(count) + (count == 1 ? " note trop grave" : " notes trop graves") +
           " pour la puce (période au-delà de " + std::to_string(kMaxTonePeriod) + ")";
}

std::string UnplayableNotesWarning(const std::string& listName, const UnplayableNoteCount& notes)
{
    if (notes.count == 0)
        return std::string();
    return "Attention, " + listName + " : " + TooLowNotes(notes.count) +
           (notes.count == 1 ? ", à la ligne " : ", la première à la ligne ") + std::to_string(notes.first + 1);
}

} // namespace sonorak
