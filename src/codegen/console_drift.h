#pragma once
// How far the console's timing strays from the editor's without the exact tempo: the BIOS times
// each note by its own rounded frame count, while the editor moves one line every step.
#include "editor/document.h"
#include "editor/unplayable_notes.h"

#include <string>

namespace sonorak {

struct ConsoleDrift {
    long frames = 0; // how many frames the voices of the worst row drift apart; 0 for none
    int row = -1;    // that melody row (from 0), or -1 for the voice lists
};

// For each row (the melody rows for the slots, the voice lists as one row), each voice's drift is
// the frames its notes last on the console, up to the end byte, less the frames the editor gives
// the same lines; a row drifts by its largest drift less its smallest, the editor's row clock
// (a drift of 0) included. Nothing when the tempo is exact, or when a line or the tempo cannot
// be rendered (the command tells that itself).
ConsoleDrift WorstConsoleDrift(const Document& doc, NoteScope scope);

// The warning for the status bar and standard error, empty when nothing drifts: "Sur la
// console, les voix de la ligne 3 de la mélodie se décalent de 8 images ; « Tempo précis »
// supprime ce décalage".
std::string ConsoleDriftWarning(const Document& doc, NoteScope scope);

} // namespace sonorak
