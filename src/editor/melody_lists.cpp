#include "melody_lists.h"

#include <algorithm>
#include <vector>

namespace sonorak {

void AddSlotToMelody(Document& doc, int slot)
{
    LineList& melody = doc.melody[static_cast<std::size_t>(SlotVoice(slot))];
    melody.insert(melody.selected(), SlotName(slot));
}

void MelodyMouseDown(Document& doc, int melody)
{
    for (int i = 0; i < kVoices; ++i)
        doc.melody[static_cast<std::size_t>(i)].setBackground(i == melody ? Background::Yellow
                                                                           : Background::White);
}

void InsertBlankMelodyRow(Document& doc)
{
    const int active = ActiveMelody(doc);
    if (active < 0)
        return;
    LineList& melody = doc.melody[static_cast<std::size_t>(active)];
    melody.insert(melody.selected(), "-");
}

void DeleteMelodyRow(Document& doc)
{
    const int active = ActiveMelody(doc);
    if (active < 0)
        return;
    LineList& melody = doc.melody[static_cast<std::size_t>(active)];
    if (melody.selected() >= 0)
        melody.remove(melody.selected());
}

int MelodySlot(const std::string& name, int voice)
{
    for (int p = 0; p < kSlotsPerVoice; ++p)
        if (name == SlotName(voice * kSlotsPerVoice + p))
            return voice * kSlotsPerVoice + p;
    return -1;
}

int EqualiseLists(std::array<LineList, kVoices>& lists)
{
    int longest = 0;
    for (const LineList& list : lists)
        longest = std::max(longest, list.count());
    for (LineList& list : lists)
        if (list.count() < longest)
            list.insert(-1, std::vector<std::string>(
                                static_cast<std::size_t>(longest - list.count()), "-"));
    return longest;
}

} // namespace sonorak
