#pragma once
// Notes whose tone period does not fit the SN76489's 10-bit tone register. The tone table keeps
// them as they are; the chip, and any faithful decoder, plays them at the period modulo 1024,
// 2 to 20 times too high. Nothing here changes a line or an output: it only tells.
#include "model/line_list.h"

#include <string>

namespace sonorak {

// The largest period the tone register holds.
inline constexpr int kMaxTonePeriod = 1023;

// How many note lines of a list the chip cannot play, and the index of the first (-1 when none).
struct UnplayableNoteCount {
    int count = 0;
    int first = -1;
};

// True for a note line whose period is above the tone register's range. Rests and separators,
// which are silent, and lines that are no note line or that have no period are never such.
bool IsUnplayableNote(const std::string& line);

// The tool tip of such a line, with its period and the period the chip plays instead (the low
// ten bits): "Période 1077, au-delà de 1023 : la puce joue la période 53, 20 fois trop haut".
// Empty for any other line.
std::string UnplayableNoteTip(const std::string& line);

// The note lines of `list` that the chip cannot play.
UnplayableNoteCount UnplayableNotes(const LineList& list);

// "1 note trop grave pour la puce (période au-delà de 1023)", or "N notes trop graves ...":
// what the warnings and the status bar say of `count` such notes.
std::string TooLowNotes(int count);

// One French sentence for a list named `listName` ("VOIX1", "V1P2"), its first line counted
// from 1: "Attention, VOIX1 : 2 notes trop graves pour la puce ...". Empty when the count is 0.
std::string UnplayableNotesWarning(const std::string& listName, const UnplayableNoteCount& notes);

} // namespace sonorak
