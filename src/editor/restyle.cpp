#include "restyle.h"

#include "model/note_line.h"

namespace sonorak {

void RestyleSelectedNote(Document& doc)
{
    const int active = ActiveVoice(doc);
    if (active < 0)
        return;
    LineList& voice = doc.voices[static_cast<std::size_t>(active)];
    if (voice.selected() < 0)
        return;
    const std::string& line = voice.selectedText();
    if (line == "-" || line == "*")
        return;
    const std::string duration = ParseDuration(line);
    std::string name = ParseNoteName(line);
    if (name == "##" || name == "#=")
        return;
    if (name.size() == 2 || name.size() == 3)
        name.append(4 - name.size(), ' ');
    std::string restyled = "O" + std::to_string(doc.octave) + ":" + duration + ":" + name + "-" +
                           UpperHex(static_cast<unsigned long>(doc.volume) & 0xF, 1);
    voice.replace(voice.selected(), std::move(restyled));
}

} // namespace sonorak
