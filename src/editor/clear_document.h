#pragma once
#include "document.h"

namespace sonorak {

// "Tout Effacer": each voice back to the single line "-", slots and melody lists emptied.
// The clipboard, code texts, colours and settings stay.
void ClearDocument(Document& doc);

} // namespace sonorak
