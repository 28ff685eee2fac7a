/*
 * Gathers the lists of a scope and reports their unplayable notes, either as one warning per list
 * or as one sentence for all. Both reports go through ScopeLists, so they cover the same lists in
 * the same order.
 */
#include "unplayable_notes.h"

namespace sonorak {

// The entries point into `doc` and own only their names, so they must not outlive it.
std::vector<NamedList> ScopeLists(const Document& doc, NoteScope scope)
{
    std::vector<NamedList> lists;
    if (scope == NoteScope::Voices) {
        for (int v = 0; v < kVoices; ++v)
            lists.push_back({"VOIX" + std::to_string(v + 1), &doc.voices[static_cast<std::size_t>(v)]});
    } else {
        for (int slot = 0; slot < kSlots; ++slot)
            lists.push_back({SlotName(slot), &doc.patterns[static_cast<std::size_t>(slot)]});
    }
    return lists;
}

std::vector<std::string> UnplayableNotesWarnings(const Document& doc, NoteScope scope)
{
    std::vector<std::string> warnings;
    for (const NamedList& named : ScopeLists(doc, scope)) {
        std::string warning = UnplayableNotesWarning(named.name, UnplayableNotes(*named.list));
        if (!warning.empty())
            warnings.push_back(std::move(warning));
    }
    return warnings;
}

std::string UnplayableNotesStatus(const Document& doc, NoteScope scope)
{
    int total = 0, latching = 0;
    unsigned disturbed = 0;
    std::string first;
    for (const NamedList& named : ScopeLists(doc, scope)) {
        const UnplayableNoteCount notes = UnplayableNotes(*named.list);
        // `total` is still 0 only until a list with such notes is met, so the place kept is the
        // first in scope order. If VOIX1 has none and VOIX2 has its first at index 4, it reads
        // "dans VOIX2 à la ligne 5".
        if (notes.count > 0 && total == 0)
            first = "dans " + named.name + " à la ligne " + std::to_string(notes.first + 1);
        total += notes.count;
        latching += notes.latching;
        disturbed |= notes.disturbed;
    }
    if (total == 0)
        return std::string();
    return "Attention : " + TooLowNotes(total) + (total == 1 ? ", " : ", la première ") + first +
           (latching > 0 ? " ; " + StrayLatchNotes(latching, disturbed) : std::string());
}

} // namespace sonorak
