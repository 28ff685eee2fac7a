#pragma once
#include "document.h"

#include <string>
#include <vector>

namespace sonorak {

// Inserts the note of this entry code (1..14) and its continuation lines before the selected
// line of the voice that `Voix` names; refuses with a message when no line or a "*" is selected.
// With the overwrite mode on, the note is written over the lines it covers instead (WriteOver).
void InsertNote(Document& doc, int entryCode, Messenger& messages);
// The same in `octave` (0..7) instead of the Octave group's: the computer keyboard's upper row.
void InsertNote(Document& doc, int entryCode, int octave, Messenger& messages);

// Writes a note's `lines` over those of `voice` from line `first` on, so the voice keeps its
// length and stays aligned with the others: the closing "-" is never written over (what goes past
// the end is inserted in front of it), continuation lines left after the note by one it cut become
// one-step rests in `octave`, and the line after the note is selected, for the next note.
void WriteOver(LineList& voice, int first, std::vector<std::string> lines, int octave);

} // namespace sonorak
