/*
 * Finds sounding notes whose period exceeds the ten-bit tone register and words the French
 * messages about them. One helper decides for both single lines and whole lists, returning the
 * period or 0 when there is nothing to report. Periods above 2047 also go through StrayLatchOf,
 * which works out the register their data byte hits. UnplayableNotes gathers both groups in one
 * pass, and the warning functions turn its counts into text.
 */
#include "note_range.h"

#include "errors.h"
#include "note_line.h"
#include "tone_table.h"
#include "chip/sn76489.h"

namespace sonorak {

namespace {

// The period of a sounding note line above the register's range, or 0.
int unplayablePeriod(std::string_view line)
{
    const std::string_view trimmed = TrimControl(line);
    // ParseOctave would refuse these lines anyway; testing them first spares an exception for each
    // one in a long list.
    if (trimmed.empty() || trimmed == kEmptyLine || trimmed == kContinuationLine)
        return 0;
    int octave = 0;
    try {
        octave = ParseOctave(line);
    } catch (const ConversionError&) {
        return 0; // not a note line: rendering reports it on its own
    }
    const std::string name = ParseNoteName(line);
    // Rests and separators are dropped before the period is looked up, since their period is never
    // heard.
    if (IsSilentNoteName(name))
        return 0;
    const int period = TonePeriod(name, octave);
    return period > kMaxTonePeriod ? period : 0;
}

} // namespace

std::optional<StrayLatch> StrayLatchOf(int period)
{
    if (period <= kMaxDataBytePeriod)
        return std::nullopt;
    // The data byte the BIOS sends: period bits 8-11, then bits 4-7.
    const auto byte = static_cast<std::uint8_t>((period >> 8 & 0x0F) << 4 | (period >> 4 & 0x0F));
    // Period 3408 is D50 in hexadecimal, so the byte is D5: bit 7 marks a latch, bits 6-4 select
    // the attenuation of channel 2, and the value is 5. The tip then names voice 3.
    const int reg = chip::LatchedRegister(byte);
    return StrayLatch{chip::ChannelOf(reg), chip::IsAttenuationRegister(reg), byte & 0x0F};
}

bool IsUnplayableNote(std::string_view line)
{
    return unplayablePeriod(line) != 0;
}

std::string UnplayableNoteTip(std::string_view line)
{
    const int period = unplayablePeriod(line);
    if (period == 0)
        return std::string();
    // Period 1077 keeps its low ten bits, 53. Half the divisor is added below to round the ratio
    // to the nearest whole number: (1077 + 26) / 53 gives 20.
    const int played = period & kMaxTonePeriod; // no period of the table is a multiple of 1024
    const std::string wrapped = "la période " + std::to_string(played) + ", " +
                                std::to_string((period + played / 2) / played) + " fois trop haut";
    const std::string head = "Période " + std::to_string(period) + ", au-delà de " + std::to_string(kMaxTonePeriod) + " : ";
    const std::optional<StrayLatch> stray = StrayLatchOf(period);
    // From 1024 to 2047 the data byte is still taken as data, so the wrapped period is the whole
    // story.
    if (!stray)
        return head + "la puce joue " + wrapped;
    const std::string voice = "la voix " + std::to_string(stray->channel + 1);
    return head + "l'éditeur joue " + wrapped +
           " ; sur la console, l'octet haut de la période est lu comme une commande : " +
           (stray->attenuation ? "le volume de " + voice + " passe à " + std::to_string(stray->value)
                               : "la période de " + voice + " prend " + std::to_string(stray->value) + " dans ses 4 bits bas") +
           ", et la note garde le haut de la période d'avant";
}

UnplayableNoteCount UnplayableNotes(const LineList& list)
{
    UnplayableNoteCount notes;
    const LineRange lines = list.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsUnplayableNote(lines[i]))
            continue;
        // The count is tested before it goes up, so only the first hit stores its index. Indexes
        // start at 0 here, and the warning adds 1.
        if (notes.count++ == 0)
            notes.first = static_cast<int>(i);
        // Latching notes are a subset of those counted above, so `firstLatching` is never before
        // `first`.
        if (const std::optional<StrayLatch> stray = StrayLatchOf(unplayablePeriod(lines[i]))) {
            if (notes.latching++ == 0)
                notes.firstLatching = static_cast<int>(i);
            notes.disturbed |= 1u << stray->channel;
        }
    }
    return notes;
}

std::string TooLowNotes(int count)
{
    return std::to_string(count) + (count == 1 ? " note trop grave" : " notes trop graves") +
           " pour la puce (période au-delà de " + std::to_string(kMaxTonePeriod) + ")";
}

std::string UnplayableNotesWarning(const std::string& listName, const UnplayableNoteCount& notes)
{
    if (notes.count == 0)
        return std::string();
    std::string warning = "Attention, " + listName + " : " + TooLowNotes(notes.count) +
                          (notes.count == 1 ? ", à la ligne " : ", la première à la ligne ") + std::to_string(notes.first + 1);
    if (notes.latching == 0)
        return warning;
    // A latching count above 0 comes with at least one voice bit, as UnplayableNotes sets both
    // together, and StrayLatchNotes needs that bit.
    return warning + " ; " + StrayLatchNotes(notes.latching, notes.disturbed) +
           (notes.latching == 1 ? ", à la ligne " : ", la première à la ligne ") + std::to_string(notes.firstLatching + 1);
}

std::string StrayLatchNotes(int count, unsigned disturbed)
{
    // At least one of bits 0 to 2 must be set in `disturbed`, because the first voice is read
    // below without a test.
    std::vector<std::string> voices;
    for (int v = 0; v < chip::kToneChannels; ++v)
        if (disturbed >> v & 1)
            voices.push_back(std::to_string(v + 1));
    const bool one = count == 1;
    std::string text = "sur la console, " + std::to_string(count) + (one ? " note" : " notes") +
                       " de DO à SOL# de l'octave 0 " + (one ? "dérègle" : "dérèglent");
    if (voices.size() == 1)
        return text + " la voix " + voices[0];
    text += " les voix " + voices[0];
    // The last voice is joined with "et" and those before it with commas: bits 0, 1 and 2 give
    // "les voix 1, 2 et 3".
    for (std::size_t i = 1; i < voices.size(); ++i)
        text += (i + 1 == voices.size() ? " et " : ", ") + voices[i];
    return text;
}

} // namespace sonorak
