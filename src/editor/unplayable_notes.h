#pragma once
// Which lists of the document hold notes the chip cannot play, told per list (the exporter) or
// in one sentence (the window's status bar). Nothing of the document changes.
#include "editor/document.h"
#include "model/note_range.h"

#include <string>
#include <vector>

namespace sonorak {

// The lists a command renders: the voice lists ("Generer Code", "Jouer la Pattern", the
// exporter's code and pattern) or the pattern slots ("Generer le code", "Jouer la Melodie",
// the exporter's module and melody).
enum class NoteScope { Voices, Slots };

// A list with the name the song file gives it: "VOIX1" .. "VOIX3", "V1P1" .. "V3P5".
struct NamedList {
    std::string name;
    const LineList* list;
};

// The lists of a scope, in the song file's order.
std::vector<NamedList> ScopeLists(const Document& doc, NoteScope scope);

// One warning (UnplayableNotesWarning) for each list of the scope that holds such notes.
std::vector<std::string> UnplayableNotesWarnings(const Document& doc, NoteScope scope);

// One sentence for the whole scope, its count and where the first note is: "Attention : 3 notes
// trop graves pour la puce (période au-delà de 1023), la première dans VOIX1 à la ligne 5", and
// for octave 0's DO to SOL# " ; sur la console, 1 note de DO à SOL# de l'octave 0 dérègle la
// voix 3". Empty when there is none.
std::string UnplayableNotesStatus(const Document& doc, NoteScope scope);

} // namespace sonorak
