/*
 * Deletes a whole note from its note line, and refuses to start from a "*" line.
 */
#include "delete_note.h"

#include "model/note_line.h"

namespace sonorak {

void DeleteNote(Document& doc, int voice, Messenger& messages)
{
    LineList& list = doc.voiceList(voice);
    const int index = list.selected();
    if (index < 0)
        return;
    const std::string_view line = list.at(index);
    if (ReadsAsEmptyLine(line))
        return;
    if (ReadsAsContinuationLine(line)) {
        messages.showMessage("Vous devez selectionner la note de depart");
        return;
    }
    const int continuations = ContinuationCount(ParseDuration(line));
    list.at(index + continuations); // the last line of the note must exist
    list.removeRange(index, continuations + 1);
    list.select(index);
}

} // namespace sonorak
