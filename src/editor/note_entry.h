#pragma once
#include "document.h"

namespace sonorak {

// Inserts the note of this entry code (1..14) and its continuation lines before the selected
// line of the voice that `Voix` names; refuses with a message when no line or a "*" is selected.
void InsertNote(Document& doc, int entryCode, Messenger& messages);
// The same in `octave` (0..7) instead of the Octave group's: the computer keyboard's upper row.
void InsertNote(Document& doc, int entryCode, int octave, Messenger& messages);

} // namespace sonorak
