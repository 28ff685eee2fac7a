#pragma once
#include "document.h"

namespace sonorak {

// Rewrites the selected note line of the active voice list with the current octave and volume,
// keeping its duration code and note name. Rests, separators, "-" and "*" stay as they are.
void RestyleSelectedNote(Document& doc);

} // namespace sonorak
