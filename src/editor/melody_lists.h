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

// The steps a slot takes in a row: its lines but "-", four to a beat.
int SlotSteps(const LineList& slot);

// The loop row stays with the line it marks in a melody list of `rows` rows that a command edits:
// a row inserted before `index` (-1 appends) at or above it pushes it down, a row removed at
// `index` above it pulls it up. A list shorter than the loop row moves nothing.
void MoveLoopRowForInsert(MelodyEnding& ending, int rows, int index);
void MoveLoopRowForRemove(MelodyEnding& ending, int rows, int index);

// The tune plays its rows up to the end, then goes back to `row` (0 and up).
void SetLoopRow(Document& doc, int row);
// "Boucler ici": the loop row is the selected row of the active melody list; nothing happens
// without an active list or a selected row.
void LoopAtSelectedRow(Document& doc);
// "Jouer une fois": the tune ends after its last row.
void SetPlayOnce(Document& doc);
// "Reprendre au début": the tune goes back to its first row, as a song without a mark.
void ClearMelodyEnding(Document& doc);

} // namespace sonorak
