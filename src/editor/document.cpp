#include "document.h"

namespace sonorak {

Document::Document()
    : voices{LineList(true), LineList(true), LineList(true)}
{
    for (LineList& voice : voices)
        voice.append("-");
}

std::string SlotName(int slot)
{
    return "V" + std::to_string(SlotVoice(slot) + 1) + "P" + std::to_string(slot % kSlotsPerVoice + 1);
}

static int firstYellow(const std::array<LineList, kVoices>& lists)
{
    for (int i = 0; i < kVoices; ++i)
        if (lists[i].background() == Background::Yellow)
            return i;
    return -1;
}

int ActiveVoice(const Document& doc)
{
    return firstYellow(doc.voices);
}

int ActiveMelody(const Document& doc)
{
    return firstYellow(doc.melody);
}

std::string LineCountTip(const LineList& list)
{
    return std::to_string(list.count());
}

} // namespace sonorak
