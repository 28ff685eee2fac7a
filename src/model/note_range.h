#pragma once
// Notes whose tone period does not fit the SN76489's 10-bit tone register. The tone table keeps
// them as they are; the editor's renderings play them at the period modulo 1024, 2 to 20 times
// too high. On the console, DO to SOL# of octave 0 (periods above 2047) do worse: the BIOS puts
// period bits 8-11 in bits 4-7 of the data byte, so its bit 7 is set and the chip takes it as a
// latch byte for another register. Nothing here changes a line or an output: it only tells.
#include "model/line_list.h"

#include <optional>
#include <string>

namespace sonorak {

// The largest period the tone register holds.
inline constexpr int kMaxTonePeriod = 1023;

// The largest period whose data byte the console sends as a data byte.
inline constexpr int kMaxDataBytePeriod = 2047;

// How many note lines of a list the chip cannot play, and the index of the first (-1 when none);
// among them, those that disturb another register on the console, and the voices they disturb.
struct UnplayableNoteCount {
    int count = 0;
    int first = -1;
    int latching = 0;
    int firstLatching = -1;
    unsigned disturbed = 0; // bit v: voice v + 1
};

// What the console's data byte of a period above 2047 does, as a latch byte: it sets the
// attenuation of tone channel `channel` (0..2) to `value`, or the low four bits of its period.
struct StrayLatch {
    int channel = 0;
    bool attenuation = false;
    int value = 0;
};
// Nothing for a period up to 2047.
std::optional<StrayLatch> StrayLatchOf(int period);

// True for a note line whose period is above the tone register's range. Rests and separators,
// which are silent, and lines that are no note line or that have no period are never such.
bool IsUnplayableNote(std::string_view line);

// The tool tip of such a line, with its period and the period the chip plays instead (the low
// ten bits): "Période 1077, au-delà de 1023 : la puce joue la période 53, 20 fois trop haut".
// Above 2047 it says the editor plays that, and what the console does instead ("..., sur la
// console, l'octet haut de la période est lu comme une commande : le volume de la voix 3 passe
// à 5, et la note garde le haut de la période d'avant"). Empty for any other line.
std::string UnplayableNoteTip(std::string_view line);

// The note lines of `list` that the chip cannot play.
UnplayableNoteCount UnplayableNotes(const LineList& list);

// "1 note trop grave pour la puce (période au-delà de 1023)", or "N notes trop graves ...":
// what the warnings and the status bar say of `count` such notes.
std::string TooLowNotes(int count);

// One French sentence for a list named `listName` ("VOIX1", "V1P2"), its first line counted
// from 1: "Attention, VOIX1 : 2 notes trop graves pour la puce ...", and for the notes above
// 2047 "; sur la console, 1 note de DO à SOL# de l'octave 0 dérègle la voix 3, à la ligne 7".
// Empty when the count is 0.
std::string UnplayableNotesWarning(const std::string& listName, const UnplayableNoteCount& notes);

// What the warnings say of `count` notes above 2047 that disturb the voices whose bit is set in
// `disturbed`: "sur la console, 2 notes de DO à SOL# de l'octave 0 dérèglent les voix 1 et 3".
std::string StrayLatchNotes(int count, unsigned disturbed);

} // namespace sonorak
