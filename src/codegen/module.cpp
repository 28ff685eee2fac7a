#include "module.h"

#include "editor/melody_rows.h"
#include "model/errors.h"
#include "model/note_line.h"

#include <algorithm>

namespace sonorak {

MelodyRowTooLongError::MelodyRowTooLongError(long row, long frames)
    : Error("La ligne " + std::to_string(row + 1) + " de la mélodie dure " + std::to_string(frames) +
            " trames : sa longueur (.dw) en tient au plus " + std::to_string(kLongestMelodyRowFrames)) {}

namespace {

const std::string kSilentEntry = ".dw #vide," + AddressText(kDefaultRamBase);

// Sound number of a slot in _snd_table: 1 is "vide", then V1P1 .. V3P5 as 2 .. 16.
int soundNumber(int slot)
{
    return slot + 2;
}

std::string lowerHexDigit(int value)
{
    return std::string(1, "0123456789abcdef"[value & 0xF]);
}

} // namespace

std::string LowerHexByte(int value)
{
    return lowerHexDigit(value >> 4) + lowerHexDigit(value);
}

std::string AddressText(unsigned address)
{
    return "0x" + LowerHexByte(static_cast<int>(address >> 8)) + LowerHexByte(static_cast<int>(address));
}

std::string SoundArea(int area)
{
    return SoundArea(area, kDefaultRamBase);
}

std::string SoundArea(int area, unsigned ramBase)
{
    const std::string base = AddressText(ramBase);
    return area == 0 ? base : base + "+" + std::to_string(kSoundAreaBytes * area);
}

void AppendSoundBlock(const std::string& name, const LineList& list, int voice, const Tempo& tempo, TextLines& memo,
                      const HandOver& handOver)
{
    // Every sound ends, once: without its end byte the BIOS would play on into the next
    // slot. A "-" followed only by continuation lines has ended it already, though the line may
    // have been handed over since.
    const char* end = EndByteLine(voice);
    bool handedEnd = false; // the last line handed over is the end byte
    HandOver watched;
    if (handOver)
        watched = [&](TextLines& lines) {
            const bool last = lines.back() == end;
            handOver(lines);
            if (lines.empty())
                handedEnd = last;
        };
    AppendSlotSoundData(name, list, voice, tempo, memo, watched);
    if (memo.empty() ? !handedEnd : memo.back() != end)
        memo.emplace_back(end);
}

namespace {

// The loop row of an ending, as far as a table of `rows` rows goes: past the last row it loops
// to nothing. -1 when the ending does not loop.
int loopRow(const MelodyEnding& ending, int rows)
{
    return ending.kind == MelodyEnding::Kind::Loop ? std::min(ending.row, rows) : -1;
}

} // namespace

void AppendMelodyLoopLabel(const std::string& label, const MelodyEnding& ending, int row, int rows, TextLines& memo)
{
    if (row == loopRow(ending, rows))
        memo.push_back(label + "_boucle:");
}

void AppendMelodyTableEnd(const std::string& label, const MelodyEnding& ending, int rows, TextLines& memo)
{
    switch (ending.kind) {
    case MelodyEnding::Kind::Restart:
        memo.push_back(".dw " + label);
        break;
    case MelodyEnding::Kind::Loop:
        if (loopRow(ending, rows) == rows)
            memo.push_back(label + "_boucle:");
        memo.push_back(".dw " + label + "_boucle");
        break;
    case MelodyEnding::Kind::Stop:
        memo.push_back(label + "_fin:");
        memo.push_back(".dw " + label + "_fin");
        break;
    }
}

void CheckMelodyRowFrames(int row, long frames)
{
    // The console reads the length as a 16-bit word: a longer row would play a wrong length.
    if (frames > kLongestMelodyRowFrames)
        throw MelodyRowTooLongError(row, frames);
}

namespace {

// Appends the two lines of melody row `row`; a row without any voice is left out, since a
// length of 0 ends the tune for the program that reads the table.
void appendMelodyRow(const MelodyRows& rows, int row, long stepFrames, TextLines& memo)
{
    if (!rows.listed(row))
        return;
    const auto counts = [&](int v) { return rows.counts(row, v); };
    int present = 0;
    for (int v = 0; v < kVoiceLists; ++v)
        present += counts(v);
    // A noise sound number does not fit the first byte's four bits: a row that plays only the
    // noise opens with the silent sound "vide".
    const bool noiseFirst = present == 1 && counts(kNoiseVoice);
    std::string bytes = ".db 0x" + lowerHexDigit((present + noiseFirst - 1) << 2) + (noiseFirst ? "1" : "");
    bool first = !noiseFirst;
    for (int v = 0; v < kVoiceLists; ++v) {
        if (!counts(v))
            continue;
        // The fifth slot of voice 3 has no form in the table: sound 16 does not fit four bits.
        if (const int slot = rows.sound(row, v); slot >= 0) {
            const int sound = soundNumber(slot);
            bytes += first ? lowerHexDigit(sound) : ",0x" + LowerHexByte(sound);
        }
        first = false;
    }
    const long longest = rows.frames(row, stepFrames);
    CheckMelodyRowFrames(row, longest);
    memo.push_back(".dw 0x" + UpperHex(static_cast<unsigned long>(longest), 4));
    memo.push_back(std::move(bytes));
}

// The slots' sound data and the sound table.
void appendSlots(const Document& doc, TextLines& memo, const HandOver& handOver)
{
    memo = {".module sounds", ".globl  _snd_table", ".globl  _Melodie", ".area _CODE"};
    TextLines table = {"_snd_table:", kSilentEntry};
    // The noise's slots follow the tone voices' (sounds 17 to 21) in a song that has noise.
    const int slots = UsesNoise(doc) ? kAllSlots : kSlots;
    for (int slot = 0; slot < slots; ++slot) {
        const LineList& list = doc.slotList(slot);
        if (list.empty()) {
            table.emplace_back(kSilentEntry);
            continue;
        }
        const std::string name = SlotName(slot);
        table.push_back(".dw #" + name + "," + SoundArea(SlotVoice(slot) + 1)); // area 0 is "vide"'s
        AppendSoundBlock(name, list, SlotVoice(slot) + 1, doc.tempo, memo, handOver);
    }
    memo.emplace_back("vide:");
    memo.emplace_back(".db 0x50");
    memo.insert(memo.end(), table.begin(), table.end());
}

// The _Melodie table.
void appendMelody(const Document& doc, TextLines& memo, const HandOver& handOver)
{
    const MelodyRows rows(doc);
    const long stepFrames = doc.tempo.exact ? 0 : StepFrames(doc.tempo);
    if (!handOver)
        memo.reserve(memo.size() + 2 * static_cast<std::size_t>(rows.count()) + 4); // two lines a row
    memo.emplace_back("_Melodie:");
    for (int row = 0; row < rows.count(); ++row) {
        AppendMelodyLoopLabel("_Melodie", doc.ending, row, rows.count(), memo);
        appendMelodyRow(rows, row, stepFrames, memo);
        OfferLines(memo, handOver);
    }
    AppendMelodyTableEnd("_Melodie", doc.ending, rows.count(), memo);
}

} // namespace

void GeneratePatternCode(const Document& doc, TextLines& memo, const HandOver& handOver)
{
    GuardMemory([&] {
        memo.clear();
        for (int v = 0; v < (UsesNoise(doc) ? kVoiceLists : kVoices); ++v)
            AppendVoiceSoundData(doc.voiceList(v), v + 1, doc.tempo, memo, handOver);
    });
}

void GenerateModule(Document& doc, TextLines& memo)
{
    GuardMemory([&] {
        appendSlots(doc, memo, {});
        EqualiseMelody(doc);
        appendMelody(doc, memo, {});
    });
}

void WriteModule(const Document& doc, TextLines& memo, const HandOver& handOver)
{
    GuardMemory([&] {
        appendSlots(doc, memo, handOver);
        appendMelody(doc, memo, handOver);
    });
}

} // namespace sonorak
