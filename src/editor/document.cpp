/*
 * Sets up a new document and answers questions about its lists: which voice is active, which slot
 * a name stands for, and whether the noise is in use. The active list is not stored apart but read
 * from the yellow background. Slots are numbered voice by voice with the noise last, and the
 * naming and parsing functions here both follow that numbering.
 */
#include "document.h"

#include "model/note_line.h"

#include <algorithm>
#include <vector>

namespace sonorak {

Document::Document()
    : voices{LineList(true), LineList(true), LineList(true)}, noise(true)
{
    for (LineList& voice : voices)
        voice.append(std::string(kEmptyLine));
    noise.append(std::string(kEmptyLine));
}

std::string SlotName(int slot)
{
    // Slots from kSlots on are the noise's, numbered again from 1: slot kSlots is "BP1".
    if (slot >= kSlots)
        return "BP" + std::to_string(slot - kSlots + 1);
    return "V" + std::to_string(SlotVoice(slot) + 1) + "P" + std::to_string(slot % kSlotsPerVoice + 1);
}

bool UsesNoise(const Document& doc)
{
    // A lone "-" line is how an unused noise list looks, so it does not count. An empty list does
    // not either.
    if (doc.noise.count() > 1 || (doc.noise.count() == 1 && !IsEmptyLine(doc.noise.at(0))) || !doc.noiseMelody.empty())
        return true;
    for (const LineList& slot : doc.noisePatterns)
        if (!slot.empty())
            return true;
    return false;
}

int EqualiseMelody(Document& doc)
{
    int longest = EqualiseLists(doc.melody);
    // An empty noise melody stays empty, so padding does not make UsesNoise true for a song
    // without noise.
    if (doc.noiseMelody.empty())
        return longest;
    longest = std::max(longest, doc.noiseMelody.count());
    // The noise melody may be longer or shorter than the tone melodies, so all of them are checked
    // again against the new longest.
    for (int v = 0; v < kVoiceLists; ++v) {
        LineList& list = doc.melodyList(v);
        if (list.count() < longest)
            list.insert(-1, std::vector<std::string>(longest - list.count(), std::string(kEmptyLine)));
    }
    return longest;
}

// Gives -1 for a name of another voice as well as for a malformed one: "V2P3" matches only voice
// 1, counted from 0, and gives its third slot.
int MelodySlot(std::string_view name, int voice)
{
    // "V1P1" .. "V3P5", "BP1" .. "BP5": read in place, since every melody row asks.
    const bool noise = voice == kNoiseVoice;
    if (name.size() != (noise ? 3u : 4u))
        return -1;
    const bool prefix = noise ? name[0] == 'B' && name[1] == 'P'
                              : name[0] == 'V' && name[1] == static_cast<char>('1' + voice) && name[2] == 'P';
    const char pattern = name.back();
    return prefix && pattern >= '1' && pattern <= '0' + kSlotsPerVoice ? SlotOf(voice, pattern - '0') : -1;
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

// The lowest index wins if several lists are yellow, and -1 means none is.
static int firstYellow(const std::array<LineList, kVoices>& lists)
{
    for (int i = 0; i < kVoices; ++i)
        if (lists[i].background() == Background::Yellow)
            return i;
    return -1;
}

int ActiveVoice(const Document& doc)
{
    const int tone = firstYellow(doc.voices);
    // The noise counts as active only when no tone voice is yellow.
    return tone < 0 && doc.noise.background() == Background::Yellow ? kNoiseVoice : tone;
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
    const int tone = firstYellow(doc.melody);
    return tone < 0 && doc.noiseMelody.background() == Background::Yellow ? kNoiseVoice : tone;
}

} // namespace sonorak
