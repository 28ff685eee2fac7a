#pragma once
#include "document.h"

namespace sonorak {

// Rewrites the selected note line of the active voice list with the current octave and volume,
// keeping its duration code and note name. Rests, separators, "-" and "*" stay as they are.
void RestyleSelectedNote(Document& doc);

// A new instrument for the notes entered (an index of kInstruments); the selected note of the
// active voice list, when it is a note, takes it too, as the Octave and Volume groups restyle it.
void SelectInstrument(Document& doc, int instrument);

} // namespace sonorak
