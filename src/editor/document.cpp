#include "document.h"

#include "model/note_line.h"

#include <algorithm>
#include <vector>

namespace sonorak {

Document::Document()
    : voices{LineList(true), LineList(true), LineList(true)}
{
    for (LineList& voice : voices)
        voice.append(std::string(kEmptyLine));
}

std::string SlotName(int slot)
{
    return "V" + std::to_string(SlotVoice(slot) + 1) + "P" + std::to_string(slot % kSlotsPerVoice + 1);
}

int MelodySlot(const std::string& name, int voice)
{
    for (int pattern = 1; pattern <= kSlotsPerVoice; ++pattern)
        if (name == SlotName(SlotOf(voice, pattern)))
            return SlotOf(voice, pattern);
    return -1;
}

int EqualiseLists(std::array<LineList, kVoices>& lists)
{
    int longest = 0;
    for (const LineList& list : lists)
        longest = std::max(longest, list.count());
    for (LineList& list : lists)
        if (list.count() < longest)
            list.insert(-1, std::vector<std::string>(longest - list.count(), std::string(kEmptyLine)));
    return longest;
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

LineList* ActiveVoiceList(Document& doc)
{
    const int active = ActiveVoice(doc);
    return active < 0 ? nullptr : &doc.voiceList(active);
}

const LineList* ActiveVoiceList(const Document& doc)
{
    const int active = ActiveVoice(doc);
    return active < 0 ? nullptr : &doc.voiceList(active);
}

int ActiveMelody(const Document& doc)
{
    return firstYellow(doc.melody);
}

} // namespace sonorak
