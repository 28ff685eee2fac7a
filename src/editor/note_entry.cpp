#include "note_entry.h"

#include "model/instrument.h"
#include "model/noise_line.h"
#include "model/note_line.h"

#include <algorithm>
#include <iterator>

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
    // The noise's list takes drum pads; a tone note takes the chosen instrument.
    std::vector<std::string> lines = doc.voix == kNoiseVoice ? DrumLines(entryCode, octave, doc.note, doc.volume)
                                                             : NoteLines(entryCode, octave, doc.note, doc.volume);
    if (doc.voix != kNoiseVoice && entryCode <= 12)
        lines.front() = WithInstrument(lines.front(), kInstruments[doc.instrument]);
    if (doc.overwrite)
        WriteOver(voice, selected, std::move(lines), octave);
    else
        voice.insert(selected, std::move(lines));
}

void WriteOver(LineList& voice, int first, std::vector<std::string> lines, int octave)
{
    const int count = voice.count();
    const int end = count > 0 && ReadsAsEmptyLine(voice.at(count - 1)) ? count - 1 : count; // the closing "-"
    const int written = static_cast<int>(lines.size());
    const int replaced = std::clamp(end - first, 0, written);
    for (int i = 0; i < replaced; ++i)
        voice.replace(first + i, std::move(lines[static_cast<std::size_t>(i)]));
    if (replaced < written)
        voice.insert(first + replaced, std::vector<std::string>(std::make_move_iterator(lines.begin() + replaced),
                                                                std::make_move_iterator(lines.end())));
    // The continuation lines of a note the new one cut now follow nothing of theirs: one-step
    // rests, so the old note stops at the cut and the lines below stay where they were.
    const std::string rest = BuildNoteLine(EntryRest, octave, 3, 15); // 3: "Double Croche", one line
    for (int i = first + written; i < voice.count() && ReadsAsContinuationLine(voice.at(i)); ++i)
        voice.replace(i, rest);
    voice.select(first + written);
}

} // namespace sonorak
