/*
 * Turns an entry code and the current settings into lines placed before the selected row of voice
 * `voix`. The short form only supplies the document's octave.
 */
#include "note_entry.h"

#include "model/instrument.h"
#include "model/noise_line.h"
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
    // Inserting before a "*" would separate it from the note it continues.
    if (ReadsAsContinuationLine(voice.at(selected))) {
        messages.showMessage("Vous devez selectionner le debut d'une note ou la derniere ligne");
        return;
    }
    // The noise's list takes drum pads; a tone note takes the chosen instrument.
    std::vector<std::string> lines = doc.voix == kNoiseVoice ? DrumLines(entryCode, octave, doc.note, doc.volume)
                                                             : NoteLines(entryCode, octave, doc.note, doc.volume);
    // Codes 1 to 12 are the note names, and only they take an instrument. It is written into the
    // first line; the continuation lines stay as built.
    if (doc.voix != kNoiseVoice && entryCode <= 12)
        lines.front() = WithInstrument(lines.front(), kInstruments[doc.instrument]);
    voice.insert(selected, std::move(lines));
}

} // namespace sonorak
