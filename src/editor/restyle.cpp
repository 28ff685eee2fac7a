#include "restyle.h"

#include "model/note_line.h"

namespace sonorak {

void RestyleSelectedNote(Document& doc)
{
    LineList* voice = ActiveVoiceList(doc);
    if (!voice || voice->selected() < 0)
        return;
    if (auto restyled = RestyledNoteLine(voice->selectedText(), doc.octave, doc.volume))
        voice->replace(voice->selected(), std::move(*restyled));
}

} // namespace sonorak
