#pragma once
// How far the console's timing strays from the editor's without the exact tempo: the BIOS times
// each note by its own rounded frame count, while the editor moves one line every step.
#include "editor/document.h"
#include "editor/unplayable_notes.h"

#include <string>

namespace sonorak {

struct ConsoleDrift {
    long frames = 0; // how many frames the voices of the row drift apart; 0 for none
    long cut = 0;    // how many frames of its longest voice the row's length cuts; 0 for none
    int row = -1;    // that melody row (from 0), or -1 for the voice lists
};

// Each voice's drift is the frames its notes last on the console, up to the end byte, less the
// frames the editor gives the same lines; a row's voices drift apart by their largest drift less
// their smallest (voices without a line left out). A melody row lasts its table's frames: the
// console starts the next row then, and a voice that lasts longer plays on until a row starts a
// sound of that voice again, which cuts its notes (after the last row, the first row or the loop
// row; a tune that ends cuts nothing). The worst row (the largest of the two figures, the cut
// told of the row whose notes it cuts; the voice lists as one row, which nothing cuts). Nothing when
// the tempo is exact, or when a line or the tempo cannot be rendered (the command tells that
// itself).
ConsoleDrift WorstConsoleDrift(const Document& doc, NoteScope scope);

// The warning for the status bar and standard error, empty when nothing drifts or is cut: "Sur
// la console, les voix de la ligne 3 de la mélodie se décalent de 8 trames ; « Tempo précis »
// supprime ce décalage", or "Sur la console, la ligne 1 de la mélodie coupe ses notes 121 trames
// avant leur fin ; « Tempo précis » les garde entières", or both in one sentence.
std::string ConsoleDriftWarning(const Document& doc, NoteScope scope);

} // namespace sonorak
