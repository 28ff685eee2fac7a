#include "voice_selection.h"

#include "model/instrument.h"
#include "model/note_line.h"
#include "model/tone_table.h"
#include "restyle.h"

#include <algorithm>

namespace sonorak {

void VoiceMouseDown(Document& doc, int voice, MouseButton button, int rowUnderPointer)
{
    LineList& list = doc.voiceList(voice);
    // A right press does not select by itself; the pop-up menu acts on the line under the pointer.
    if (button == MouseButton::Right && rowUnderPointer >= 0 && rowUnderPointer < list.count())
        list.select(rowUnderPointer);
    for (int i = 0; i < kVoiceLists; ++i)
        doc.voiceList(i).setBackground(i == voice ? Background::Yellow : Background::White);
    doc.voix = voice;
    if (list.selected() < 0)
        list.select(0);
}

void VoiceSelectionChanged(Document& doc, int voice, int row)
{
    LineList& list = doc.voiceList(voice);
    list.select(row);
    if (list.selected() < 0)
        return;
    row = list.selected();
    for (int i = 0; i < kVoiceLists; ++i) {
        LineList& other = doc.voiceList(i);
        if (i != voice && row < other.count())
            other.select(row);
    }
    const bool restyle = ActiveVoice(doc) == voice;
    // Copied: the restyle after the volume may rewrite the line before the octave is read.
    const std::string line(list.at(row));
    ShowNoteVolume(doc, line, restyle);
    ShowNoteOctave(doc, line, restyle);
    ShowNoteInstrument(doc, line);
}

void ShowNoteInstrument(Document& doc, std::string_view line)
{
    if (IsEmptyLine(line) || IsContinuationLine(line))
        return;
    // InstrumentOf points into kInstruments, so the subtraction gives the index; null leaves the
    // current choice.
    if (const Instrument* instrument = InstrumentOf(line))
        doc.instrument = static_cast<int>(instrument - kInstruments);
}

void ShowSelectedNote(Document& doc, int voice)
{
    const LineList& list = doc.voiceList(voice);
    if (list.selected() < 0)
        return;
    const std::string_view line = list.selectedText();
    // A rest's or a separator's volume 15 would make the next note silent, and the separator's
    // octave 0 put it out of reach; the restyle leaves those lines alone anyway.
    if (ReadsAsEmptyLine(line) || ReadsAsContinuationLine(line) ||
        IsSilentNoteName(ParseNoteName(WithoutInstrument(line))))
        return;
    ShowNoteVolume(doc, line, false);
    ShowNoteOctave(doc, line, false);
}

void ShowNoteVolume(Document& doc, std::string_view line, bool restyle)
{
    if (IsEmptyLine(line) || IsContinuationLine(line))
        return;
    const std::string volume = ParseVolume(WithoutInstrument(line));
    if (volume.empty())
        return;
    // Anything above 15 is shown as 15: a hex value of 1F, 31, selects 15.
    SelectVolume(doc, static_cast<int>(std::min(HexToInt(volume), 15L)), restyle);
}

void ShowNoteOctave(Document& doc, std::string_view line, bool restyle)
{
    if (IsEmptyLine(line) || IsContinuationLine(line))
        return;
    SelectOctave(doc, std::min(ParseOctave(line), 7), restyle);
}

namespace {

// A radio group's click: only a change of item runs the restyle.
void selectItem(Document& doc, int& item, int value, bool restyle)
{
    if (value == item)
        return;
    // Stored before the restyle, which receives nothing but doc and so must find the new value
    // there.
    item = value;
    if (restyle)
        RestyleSelectedNote(doc);
}

} // namespace

void SelectOctave(Document& doc, int octave, bool restyle)
{
    selectItem(doc, doc.octave, octave, restyle);
}

void SelectVolume(Document& doc, int volume, bool restyle)
{
    selectItem(doc, doc.volume, volume, restyle);
}

} // namespace sonorak
