#include "note_range.h"

#include "errors.h"
#include "note_line.h"
#include "tone_table.h"

namespace sonorak {

bool IsUnplayableNote(const std::string& line)
{
    const std::string_view trimmed = TrimControl(line);
    if (trimmed.empty() || trimmed == "-" || trimmed == "*")
        return false;
    int octave = 0;
    try {
        octave = ParseOctave(line);
    } catch (const ConversionError&) {
        return false; // not a note line: rendering reports it on its own
    }
    const std::string name = ParseNoteName(line);
    if (IsSilentNoteName(name))
        return false;
    return TonePeriod(name, octave) > kMaxTonePeriod;
}

UnplayableNoteCount UnplayableNotes(const LineList& list)
{
    UnplayableNoteCount notes;
    const std::vector<std::string>& lines = list.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsUnplayableNote(lines[i]))
            continue;
        if (notes.count++ == 0)
            notes.first = static_cast<int>(i);
    }
    return notes;
}

std::string UnplayableNotesWarning(const std::string& listName, const UnplayableNoteCount& notes)
{
    if (notes.count == 0)
        return std::string();
    const std::string line = std::to_string(notes.first + 1);
    if (notes.count == 1)
        return "Attention, " + listName + " : 1 note trop grave pour la puce (période au-delà de " +
               std::to_string(kMaxTonePeriod) + "), à la ligne " + line;
    return "Attention, " + listName + " : " + std::to_string(notes.count) +
           " notes trop graves pour la puce (période au-delà de " + std::to_string(kMaxTonePeriod) +
           "), la première à la ligne " + line;
}

} // namespace sonorak
