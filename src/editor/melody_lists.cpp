/*
 * Edits the melody lists and sets where the tune goes after its last row. Adding a slot picks the
 * list by the slot's voice, while the other row edits work on the yellow list. One loop row in
 * doc.ending serves all the lists, so each insert or removal adjusts it first.
 */
#include "melody_lists.h"

#include "model/note_line.h"

namespace sonorak {

namespace {

void insertRow(Document& doc, LineList& melody, std::string row)
{
    // Needs the count before the insert: with 4 rows and loop row 4, counting the new row would
    // wrongly shift the mark.
    MoveLoopRowForInsert(doc.ending, melody.count(), melody.selected());
    melody.insert(melody.selected(), std::move(row));
}

} // namespace

void MoveLoopRowForInsert(MelodyEnding& ending, int rows, int index)
{
    if (ending.kind == MelodyEnding::Kind::Loop && index >= 0 && index <= ending.row && ending.row < rows)
        ++ending.row;
}

void MoveLoopRowForRemove(MelodyEnding& ending, int rows, int index)
{
    // Removing the loop row itself keeps its number, so the mark passes to the row that moves up.
    if (ending.kind == MelodyEnding::Kind::Loop && index >= 0 && index < ending.row && ending.row < rows)
        --ending.row;
}

void SetLoopRow(Document& doc, int row)
{
    if (row >= 0)
        doc.ending = MelodyEnding::loopAt(row);
}

void LoopAtSelectedRow(Document& doc)
{
    if (const int active = ActiveMelody(doc); active >= 0)
        SetLoopRow(doc, doc.melodyList(active).selected());
}

void SetPlayOnce(Document& doc)
{
    doc.ending = MelodyEnding::stop();
}

void ClearMelodyEnding(Document& doc)
{
    doc.ending = MelodyEnding();
}

void AddSlotToMelody(Document& doc, int slot)
{
    // Slots 15 to 19 give voice 3, the noise's melody list.
    insertRow(doc, doc.melodyList(SlotVoice(slot)), SlotName(slot));
}

void MelodyMouseDown(Document& doc, int melody)
{
    for (int i = 0; i < kVoiceLists; ++i)
        doc.melodyList(i).setBackground(i == melody ? Background::Yellow : Background::White);
}

void InsertBlankMelodyRow(Document& doc)
{
    const int active = ActiveMelody(doc);
    if (active < 0)
        return;
    insertRow(doc, doc.melodyList(active), std::string(kEmptyLine));
}

void DeleteMelodyRow(Document& doc)
{
    const int active = ActiveMelody(doc);
    if (active < 0)
        return;
    LineList& melody = doc.melodyList(active);
    if (melody.selected() >= 0) {
        MoveLoopRowForRemove(doc.ending, melody.count(), melody.selected());
        melody.remove(melody.selected());
    }
}

int SlotSteps(const LineList& slot)
{
    int steps = 0;
    for (int i = 0; i < slot.count(); ++i)
        steps += !ReadsAsEmptyLine(slot.at(i));
    return steps;
}

} // namespace sonorak
