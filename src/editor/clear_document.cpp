#include "clear_document.h"

namespace sonorak {

void ClearDocument(Document& doc)
{
    for (LineList& voice : doc.voices)
        voice.assign({"-"});
    for (LineList& slot : doc.patterns)
        slot.clear();
    for (LineList& melody : doc.melody)
        melody.clear();
}

} // namespace sonorak
