#pragma once
// The clipboard list and the copies of a voice list into its pattern slots.
#include "document.h"

namespace sonorak {

// "Copier vers Press Papier": the marked lines of the active voice list replace the clipboard.
void CopyMarkedToClipboard(Document& doc);
// "Coller le contenu du presse papier": the clipboard lines go in before the selected line.
void PasteClipboard(Document& doc, Messenger& messages);
// "Decocher tout": empties the clipboard and unmarks every line of the active voice list.
void UncheckAll(Document& doc);
// "Copie vers la Pattern n" (n 1..5): the active voice list replaces its voice's slot n.
void CopyToPattern(Document& doc, int pattern);

// Replaces every line of `target` with the lines of `source`.
void CopyLinesToList(const LineList& source, LineList& target);

} // namespace sonorak
