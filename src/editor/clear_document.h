#pragma once
#include "document.h"

namespace sonorak {

// "Tout Effacer": each voice back to the single line "-", slots and melody lists emptied, the
// melody's ending back to its first row.
// The clipboard, code texts, colours and settings stay.
void ClearDocument(Document& doc);

} // namespace sonorak
