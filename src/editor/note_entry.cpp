#include "note_entry.h"

#include "model/note_line.h"

namespace sonorak {

void InsertNote(Document& doc, int entryCode, Messenger& messages)
{
    LineList& voice = doc.voices[static_cast<std::size_t>(doc.voix)];
    const int selected = voice.selected();
    if (selected < 0) {
        messages.showMessage("Vous devez selectionner un ligne dans la liste");
        return;
    }
    if (TrimControl(voice.at(selected)) == "*") {
        messages.showMessage("Vous devez selectionner le debut d'une note ou la derniere ligne");
        return;
    }
    voice.insert(selected, NoteLines(entryCode, doc.octave, doc.note, doc.volume));
}

} // namespace sonorak
