#pragma once
#include "document.h"

namespace sonorak {

// Removes the note that starts at the selected line of voice list `voice`, with the continuation
// lines its duration code gives it. All or nothing: a note cut short by the end of the list
// throws ListIndexError before any line is removed.
void DeleteNote(Document& doc, int voice, Messenger& messages);

} // namespace sonorak
