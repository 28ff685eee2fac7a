/*
 * Applies a change of octave, volume or instrument to the selected line of the active voice list.
 * The line is replaced in place, so the list keeps its length and the steps below do not move.
 */
#include "restyle.h"

#include "model/instrument.h"
#include "model/note_line.h"
#include "model/tone_table.h"

namespace sonorak {

void RestyleSelectedNote(Document& doc)
{
    LineList* voice = ActiveVoiceList(doc);
    if (!voice || voice->selected() < 0)
        return;
    if (auto restyled = RestyledNoteLine(voice->selectedText(), doc.octave, doc.volume))
        voice->replace(voice->selected(), std::move(*restyled));
}

void SelectInstrument(Document& doc, int instrument)
{
    if (instrument < 0 || instrument >= kInstrumentCount || instrument == doc.instrument)
        return;
    // Stored before the selection is looked at, so notes entered later take the instrument even
    // when no line is selected.
    doc.instrument = instrument;
    LineList* voice = ActiveVoiceList(doc);
    if (!voice || voice->selected() < 0)
        return;
    const std::string_view line = voice->selectedText();
    if (ReadsAsEmptyLine(line) || ReadsAsContinuationLine(line) || IsSilentNoteName(ParseNoteName(WithoutInstrument(line))))
        return;
    std::string restyled = WithInstrument(line, kInstruments[instrument]);
    if (restyled != line)
        voice->replace(voice->selected(), std::move(restyled));
}

} // namespace sonorak
