#include "clipboard.h"

#include "model/note_line.h"

#include <vector>

namespace sonorak {

void CopyMarkedToClipboard(Document& doc)
{
    std::vector<std::string> marked;
    for (const LineList& voice : doc.voices) {
        if (voice.background() != Background::Yellow)
            continue;
        for (int i = 0; i < voice.count(); ++i)
            if (voice.mark(i))
                marked.push_back(voice.at(i));
    }
    doc.clipboard.assign(std::move(marked));
}

void PasteClipboard(Document& doc, Messenger& messages)
{
    const int active = ActiveVoice(doc);
    if (active < 0)
        return;
    LineList& voice = doc.voices[static_cast<std::size_t>(active)];
    if (TrimControl(voice.selectedText()) == "*") {
        messages.showMessage("Vous devez selectionner la note de depart");
        return;
    }
    voice.insert(voice.selected(), doc.clipboard.lines());
}

void UncheckAll(Document& doc)
{
    doc.clipboard.clear();
    for (LineList& voice : doc.voices) {
        if (voice.background() != Background::Yellow)
            continue;
        for (int i = 0; i < voice.count(); ++i)
            voice.setMark(i, false);
    }
}

void CopyToPattern(Document& doc, int pattern)
{
    for (int v = 0; v < kVoices; ++v)
        if (doc.voices[static_cast<std::size_t>(v)].background() == Background::Yellow)
            CopyLinesToList(doc.voices[static_cast<std::size_t>(v)],
                            doc.patterns[static_cast<std::size_t>(v * kSlotsPerVoice + pattern - 1)]);
}

void CopyLinesToList(const LineList& source, LineList& target)
{
    target.assign(source.lines());
}

} // namespace sonorak
