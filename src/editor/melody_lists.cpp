/*
 * Edits the rows of the melody lists. A slot's name goes to the melody of its own voice, whichever
 * list is active, while blank rows and deletions go to the yellow list.
 */
#include "melody_lists.h"

#include "model/note_line.h"

namespace sonorak {

void AddSlotToMelody(Document& doc, int slot)
{
    LineList& melody = doc.melodyList(SlotVoice(slot));
    melody.insert(melody.selected(), SlotName(slot));
}

void MelodyMouseDown(Document& doc, int melody)
{
    // All four lists are repainted, since ActiveMelody takes the first yellow one and would find
    // an older choice.
    for (int i = 0; i < kVoiceLists; ++i)
        doc.melodyList(i).setBackground(i == melody ? Background::Yellow : Background::White);
}

void InsertBlankMelodyRow(Document& doc)
{
    const int active = ActiveMelody(doc);
    if (active < 0)
        return;
    LineList& melody = doc.melodyList(active);
    melody.insert(melody.selected(), std::string(kEmptyLine));
}

void DeleteMelodyRow(Document& doc)
{
    const int active = ActiveMelody(doc);
    if (active < 0)
        return;
    LineList& melody = doc.melodyList(active);
    if (melody.selected() >= 0)
        melody.remove(melody.selected());
}

} // namespace sonorak
