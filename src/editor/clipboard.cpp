/*
 * Moves lines between the active voice list, the clipboard and the pattern slots, always as
 * whole-list replacements except for pasting, which inserts.
 */
#include "clipboard.h"

#include "model/note_line.h"

#include <vector>

namespace sonorak {

void CopyMarkedToClipboard(Document& doc)
{
    std::vector<std::string_view> marked;
    if (const LineList* voice = ActiveVoiceList(doc))
        for (const int i : voice->markedLines())
            marked.push_back(voice->at(i));
    // With no active voice or no marked line, this empties the clipboard.
    doc.clipboard.assign(LineRange(marked));
}

void PasteClipboard(Document& doc, Messenger& messages)
{
    LineList* voice = ActiveVoiceList(doc);
    if (!voice)
        return;
    // Inserting before a "*" line would split a note from its continuation lines, so the paste is
    // refused.
    if (ReadsAsContinuationLine(voice->selectedText())) {
        messages.showMessage("Vous devez selectionner la note de depart");
        return;
    }
    voice->insert(voice->selected(), doc.clipboard.lines());
}

void UncheckAll(Document& doc)
{
    doc.clipboard.clear();
    if (LineList* voice = ActiveVoiceList(doc))
        for (const int i : voice->markedLines())
            voice->setMark(i, false);
}

void CopyToPattern(Document& doc, int pattern)
{
    // The active voice picks the slot's voice and `pattern` the slot within it. Without an active
    // voice nothing is copied.
    const int active = ActiveVoice(doc);
    if (active >= 0)
        CopyLinesToList(doc.voiceList(active), doc.slotList(SlotOf(active, pattern)));
}

void CopyLinesToList(const LineList& source, LineList& target)
{
    target.assign(source.lines());
}

} // namespace sonorak
