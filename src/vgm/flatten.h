#pragma once
// The melody as three aligned step lists, ready for the VGM writer.
#include "editor/document.h"

namespace sonorak {

// Appends every line of `source` that is not exactly "-" to `target`.
void AppendNonEmptyLines(const LineList& source, LineList& target);

// "Transfert Melodie": rebuilds the flattened voice lists from the melody lists, row by row,
// each row padded with "-" to its longest expansion. Pads the melody lists to equal length.
void FlattenMelody(Document& doc);

} // namespace sonorak
