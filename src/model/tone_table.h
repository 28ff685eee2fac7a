#pragma once
// Tone periods of the SN76489 for the twelve notes of eight octaves.
#include <string>
#include <string_view>

namespace sonorak {

// The period of a note name and octave as upper-case hex of 2 or 3 digits; "" when unknown.
// Rests ("##") and separators ("#=") take 0x714 in every octave.
std::string TonePeriodHex(std::string_view name, int octave);

// True for the rest ("##") and separator ("#=") names: silent lines that still load a period.
bool IsSilentNoteName(std::string_view name);

// The same period as a number; -1 when unknown.
int TonePeriod(std::string_view name, int octave);

// The note of the table nearest in pitch to a tone period the chip can play (1 to 1024), among
// the notes it can play: "LA" of octave 1 to "SI" of octave 7.
struct NearestNote {
    int entryCode = 0; // 1 (DO) .. 12 (SI)
    int octave = 0;
    int period = 0;    // the table's
    double cents = 0;  // how far `period` plays from it: + higher, - lower
};
NearestNote NearestTone(int period);

} // namespace sonorak
