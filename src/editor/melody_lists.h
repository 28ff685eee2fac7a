#pragma once
// The melody composer: the three melody lists that name, row by row, the slots each voice plays.
#include "document.h"

namespace sonorak {

// "Ajouter à la Melodie" under slot `slot` (0..14): its name goes before the selected row
// of its voice's melody list, or at the end when none is selected.
void AddSlotToMelody(Document& doc, int slot);
// A press on melody list `melody` (0..2) makes it the active one.
void MelodyMouseDown(Document& doc, int melody);
// "Inserer Ligne blanche": a "-" row before the selected row of the active melody list.
void InsertBlankMelodyRow(Document& doc);
// "Supprimer": removes the selected row of the active melody list.
void DeleteMelodyRow(Document& doc);

} // namespace sonorak
