#include "note_entry.h"

#include "model/note_line.h"

namespace sonorak {

void InsertNote(Document& doc, int entryCode, Messenger& messages)
{
    InsertNote(doc, entryCode, doc.octave, messages);
}

void InsertNote(Document& doc, int entryCode, int octave, Messenger& messages)
{
    LineList& voice = doc.voiceList(doc.voix);
    const int selected = voice.selected();
    if (selected < 0) {
        messages.showMessage("Vous devez selectionner un ligne dans la liste");
        return;
    }
    if (ReadsAsContinuationLine(voice.at(selected))) {
        messages.showMessage("Vous devez selectionner le debut d'une note ou la derniere ligne");
        return;
    }
    voice.insert(selected, NoteLines(entryCode, octave, doc.note, doc.volume));
}

} // namespace sonorak
